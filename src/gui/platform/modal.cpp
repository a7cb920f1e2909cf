// SPDX-License-Identifier: MIT
#include "platform/modal.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "platform/recovery_dialog.h"

namespace platform {

// Puts each modal question either to an installed hook or to the real Qt dialog, and returns the
// answer in the same form from both. The hooks are one set shared by the whole process, and each
// call looks at its own member at the moment it runs, so a hook takes effect as soon as it is set.
// ScopedModalHooks swaps the whole set and puts the old one back. Message boxes and input dialogs
// take the active window as parent.
ModalHooks& Hooks() {
    static ModalHooks hooks;
    return hooks;
}

// The copy in saved_ is taken before the reset, so nested scopes must end in reverse order for
// each to restore the set it found.
ScopedModalHooks::ScopedModalHooks() : saved_(Hooks()) { Hooks() = ModalHooks{}; }
ScopedModalHooks::~ScopedModalHooks() { Hooks() = saved_; }

void ShowMessage(const QString& text, MessageIcon icon) {
    MessageBoxRequest request{text, kApplicationTitle, icon};
    if (Hooks().messageBox) {
        Hooks().messageBox(request);
        return;
    }
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Information,
                    request.caption, request.text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

QString FormatMessage(const QString& format, const QString& value) {
    QString result = format;
    // Only the first "%s" is replaced: "Cannot open %s" with "a.tkw" gives "Cannot open a.tkw". A
    // format without one comes back unchanged, and the value is dropped.
    const qsizetype at = result.indexOf(QLatin1String("%s"));
    if (at >= 0) result.replace(at, 2, value);
    return result;
}

SaveChangesAnswer AskSaveChanges(const QString& title) {
    if (Hooks().saveChanges) return Hooks().saveChanges(title);
    const auto answer = QMessageBox::question(
        QApplication::activeWindow(), kApplicationTitle,
        QStringLiteral("Save changes to %1?").arg(title),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) return SaveChangesAnswer::Save;
    if (answer == QMessageBox::No) return SaveChangesAnswer::Discard;
    // An answer that is neither Yes nor No lands here, so closing the box never counts as leave to
    // discard the changes.
    return SaveChangesAnswer::Cancel;
}

std::optional<QString> AskFileName(const FileDialogRequest& request) {
    if (Hooks().fileDialog) return Hooks().fileDialog(request);
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!request.caption.isEmpty()) dialog.setWindowTitle(request.caption);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(request.filters);
    if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
    // Qt's option is a negative one, hence the inversion: confirmOverwrite false switches the
    // toolkit's own question off.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.initialName.isEmpty()) dialog.selectFile(request.initialName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> AskSaveFileName(const QString& name, const QString& filter, const QString& suffix,
                                       const QString& caption) {
    FileDialogRequest request;
    request.caption = caption;
    request.save = true;
    request.initialName = name;
    request.filters = {filter};
    request.defaultSuffix = suffix;
    request.confirmOverwrite = true;
    return AskFileName(request);
}

bool AskYesNo(const QString& text) {
    if (Hooks().yesNo) return Hooks().yesNo(text);
    return QMessageBox::question(QApplication::activeWindow(), kApplicationTitle, text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> AskText(const TextRequest& request) {
    if (Hooks().textInput) return Hooks().textInput(request);
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), kApplicationTitle, request.label,
                                               request.secret ? QLineEdit::Password : QLineEdit::Normal,
                                               request.text, &ok);
    // ok tells Cancel from an empty entry confirmed with OK; the latter returns an empty string,
    // not nullopt.
    if (!ok) return std::nullopt;
    return text;
}

int AskQuestion(const QuestionRequest& request) {
    if (Hooks().question) return Hooks().question(request);
    QMessageBox box(QMessageBox::Warning, kApplicationTitle, request.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    QList<QPushButton*> buttons;
    for (const QString& text : request.buttons) buttons.append(box.addButton(text, QMessageBox::AcceptRole));
    // This must come before the next two lines, since constFirst and constLast need a list that is
    // not empty.
    if (buttons.isEmpty()) return 0;
    // Indexes outside the list fall back to the first button here and to the last one for Escape.
    // With three buttons, a defaultButton of 5 selects button 0 and an escapeButton of 5 selects
    // button 2.
    box.setDefaultButton(buttons.value(request.defaultButton, buttons.constFirst()));
    box.setEscapeButton(buttons.value(request.escapeButton, buttons.constLast()));
    box.exec();
    // The cast pointer is only compared, never used as a button. When it matches none of ours,
    // indexOf gives -1 and the requested escapeButton is returned as it stands.
    const qsizetype chosen = buttons.indexOf(static_cast<QPushButton*>(box.clickedButton()));
    return chosen >= 0 ? static_cast<int>(chosen) : request.escapeButton;
}

QList<RecoveryChoice> AskRecovery(const QList<RecoveryOffer>& offers) {
    // A hook may answer fewer offers than it was given: one choice for three offers is padded with
    // two Later, so callers can index the result by offer. Surplus choices are not cut off.
    QList<RecoveryChoice> choices = Hooks().recovery ? Hooks().recovery(offers) : RunRecoveryDialog(offers);
    while (choices.size() < offers.size()) choices.append(RecoveryChoice::Later);
    return choices;
}

int RunModal(QDialog& dialog) {
    if (!Hooks().dialog) return dialog.exec();
    // Clears the result of an earlier run, as exec() does itself. A hook that returns
    // dialog.result() without ending the dialog then yields 0 and not an old answer.
    dialog.setResult(0);
    dialog.show();
    const int result = Hooks().dialog(dialog);
    // A hook that pressed a closing button has hidden the dialog already; otherwise it is hidden
    // here.
    if (dialog.isVisible()) dialog.hide();
    return result;
}

int TrackPopupMenu(QMenu& menu, QPoint screenPos, QWidget* owner) {
    if (Hooks().popupMenu) return Hooks().popupMenu(PopupMenuRequest{&menu, screenPos, owner});
    // exec() gives null when the menu closes without a choice, which becomes command 0. The owner
    // matters only to the hook.
    QAction* chosen = menu.exec(screenPos);
    return chosen ? chosen->data().toInt() : 0;
}

}  // namespace platform

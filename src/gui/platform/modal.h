// SPDX-License-Identifier: MIT
#pragma once
// Every modal interaction of the application goes through one of these calls. With
// no hook installed each shows the real dialog; a test installs a hook and answers
// in code (see ScopedModalHooks). Hooks are plain std::function members:
//
//   platform::ScopedModalHooks hooks;                      // restores on scope exit
//   hooks->messageBox = [&](const platform::MessageBoxRequest& r) { seen << r.text; };
//   hooks->dialog = [&](QDialog& d) { ...fill controls...; return platform::kIdOk; };
//
// Message boxes have one OK button and the caption "Tarnwick"; use ShowMessage.
#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDialog;
class QMenu;
class QWidget;

namespace platform {

// The application's title: main window title and caption of every message box.
inline const QString kApplicationTitle = QStringLiteral("Tarnwick");

// Results of a modal dialog, as the numeric IDs of its OK and Cancel buttons.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

enum class MessageIcon { Warning, Information };

struct MessageBoxRequest {
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::Warning;
};

enum class SaveChangesAnswer { Save, Discard, Cancel };

struct FileDialogRequest {
    bool save = false;            // save dialog; otherwise open
    QString initialName;          // file name (or path) shown at first
    QStringList filters;          // Qt name filters, such as "Tarnwick  (*.tkw)"
    QString defaultSuffix;        // added to a name typed without extension ("tkw")
    bool confirmOverwrite = false;
    QString caption;              // what the dialog does; empty for the toolkit's own
};

// A question with buttons of its own, such as "Open Read-Only", "Open Anyway", "Cancel".
struct QuestionRequest {
    QString text;
    QStringList buttons;
    int defaultButton = 0;
    int escapeButton = 0;  // the answer when the box is closed without a button
};

// A plan whose unsaved edits a run left behind, offered when the application starts.
struct RecoveryOffer {
    QString planName;
    QString originalPath;  // empty for a plan never saved
    QDateTime changed;     // the last change recovered
};
enum class RecoveryChoice { Recover, Discard, Later };

struct PopupMenuRequest {
    QMenu* menu = nullptr;   // the popup as built, with command IDs in its actions' data()
    QPoint screenPos;
    QWidget* owner = nullptr;
};

struct TextRequest {
    QString label;  // what is asked, above the entry
    QString text;   // the entry's text at first
    bool secret = false;  // a password: the entry shows no characters
};

struct ModalHooks {
    std::function<void(const MessageBoxRequest&)> messageBox;
    // Asked when a modified document closes; `title` is the document's title.
    std::function<SaveChangesAnswer(const QString& title)> saveChanges;
    // Returns the chosen full path, or nothing on Cancel.
    std::function<std::optional<QString>(const FileDialogRequest&)> fileDialog;
    // Runs a modal dialog that is already built and initialised (it is shown while
    // the hook runs). Returns the result, usually kIdOk or kIdCancel; a hook may press
    // the dialog's buttons instead and return what dialog.result() then holds.
    std::function<int(QDialog& dialog)> dialog;
    // Tracks a popup menu; returns the chosen command ID, or 0 for none.
    std::function<int(const PopupMenuRequest&)> popupMenu;
    // A question with Yes and No buttons; true for Yes.
    std::function<bool(const QString& text)> yesNo;
    // One line of text; nothing on Cancel.
    std::function<std::optional<QString>(const TextRequest&)> textInput;
    // Returns the index of the chosen button.
    std::function<int(const QuestionRequest&)> question;
    // One choice per offer, in the same order.
    std::function<QList<RecoveryChoice>(const QList<RecoveryOffer>&)> recovery;
};

// The installed hooks; empty members mean the real dialogs.
ModalHooks& Hooks();

// Installs a fresh set of hooks for its lifetime and restores the previous set after.
class ScopedModalHooks {
public:
    ScopedModalHooks();
    ~ScopedModalHooks();
    ScopedModalHooks(const ScopedModalHooks&) = delete;
    ScopedModalHooks& operator=(const ScopedModalHooks&) = delete;
    ModalHooks* operator->() { return &Hooks(); }

private:
    ModalHooks saved_;
};

// A modal message box with an OK button, captioned kApplicationTitle, owned by the
// active window. Returns when the user has closed it.
void ShowMessage(const QString& text, MessageIcon icon = MessageIcon::Warning);

// `format` with its one "%s" replaced by `value`, as the system's messages are written.
QString FormatMessage(const QString& format, const QString& value);

SaveChangesAnswer AskSaveChanges(const QString& title);

std::optional<QString> AskFileName(const FileDialogRequest& request);

// A save dialog for one kind of file that asks before it overwrites one: `name` is
// shown at first, `filter` names the kind, `suffix` goes on a name typed without one.
// `caption` titles the dialog as what it does ("Export PDF").
std::optional<QString> AskSaveFileName(const QString& name, const QString& filter, const QString& suffix,
                                       const QString& caption = {});

// A question box with Yes and No (No is the default), captioned kApplicationTitle.
bool AskYesNo(const QString& text);

// Asks for one line of text; nothing on Cancel.
std::optional<QString> AskText(const TextRequest& request);
int AskQuestion(const QuestionRequest& request);

// Every offer in one dialog; offers the user left undecided count as Later.
QList<RecoveryChoice> AskRecovery(const QList<RecoveryOffer>& offers);

// Runs `dialog` modally and returns its result (see ModalHooks::dialog).
int RunModal(QDialog& dialog);

// Shows `menu` at `screenPos` and returns the chosen command ID, or 0.
int TrackPopupMenu(QMenu& menu, QPoint screenPos, QWidget* owner);

}  // namespace platform

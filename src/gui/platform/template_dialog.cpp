// SPDX-License-Identifier: MIT
#include "platform/template_dialog.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include "platform/dialog_builder.h"

namespace platform {

// Builds a dialog's controls from a template, routes button clicks to virtual handlers and lets
// callers reach controls by number. DoModal and Create both run BuildControls before OnInitDialog,
// so the controls exist there. Before either has run, Control gives null, the setters do nothing
// and the getters return empty text or false.
TemplateDialog::TemplateDialog(DialogTemplate dialogTemplate, QWidget* parent)
    : QDialog(parent), template_(std::move(dialogTemplate)) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void TemplateDialog::BuildControls() {
    // The map is emptied before the widgets are deleted, so it holds no dangling pointers
    // meanwhile. Pointers a subclass kept from an earlier run are dead after this.
    controls_.clear();
    // Labels and group boxes are not in the map; they go with the rest.
    const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Only direct children marked with controlId are deleted; widgets added by other means survive
    // a rebuild.
    for (QWidget* child : children)
        if (child->property("controlId").isValid()) delete child;
    controls_ = DialogBuilder(template_).Build(*this);
    for (auto it = controls_.cbegin(); it != controls_.cend(); ++it) {
        auto* button = qobject_cast<QAbstractButton*>(it.value());
        if (!button) continue;
        const int id = it.key();
        // The id is captured by value because the loop variable is gone by the time of a click.
        // The connection ends with its button, so rebuilding does not double the calls.
        connect(button, &QAbstractButton::clicked, this, [this, id] {
            if (id == kIdOk) OnOK();
            else if (id == kIdCancel) OnCancel();
            else OnCommand(id);
        });
    }
    built_ = true;
}

int TemplateDialog::DoModal() {
    // Every modal run starts from the template, as a freshly created window would.
    BuildControls();
    OnInitDialog();
    const int result = RunModal(*this);
    // A result of 0 means the dialog was rejected by Qt or never ended, and is reported as
    // kIdCancel. Other values pass through: EndDialog(5) returns 5.
    return result == kIdOk ? kIdOk : (result == 0 ? kIdCancel : result);
}

bool TemplateDialog::Create(QWidget* parent) {
    // DoModal sets built_ too, so Create also returns false after a modal run.
    if (built_) return false;
    // setParent without flags would turn the dialog into a child widget inside the parent, so
    // Qt::Dialog is passed along to keep it a window.
    if (parent) setParent(parent, windowFlags() | Qt::Dialog);
    BuildControls();
    OnInitDialog();
    return true;
}

QString TemplateDialog::ControlText(int id) const {
    QWidget* control = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    if (control) return control->windowTitle();
    return {};
}

void TemplateDialog::SetControlText(int id, const QString& text) {
    QWidget* control = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control)) label->setText(text);
    else if (control) control->setWindowTitle(text);
}

bool TemplateDialog::IsChecked(int id) const {
    auto* button = qobject_cast<QAbstractButton*>(Control(id));
    return button && button->isChecked();
}

void TemplateDialog::SetChecked(int id, bool checked) {
    if (auto* button = qobject_cast<QAbstractButton*>(Control(id))) button->setChecked(checked);
}

void TemplateDialog::EnableControl(int id, bool enable) {
    if (QWidget* control = Control(id)) control->setEnabled(enable);
}

// Qt's own ways of ending a dialog come through these two overrides, which pass them to the
// handlers. An OnOK that called accept() would therefore recurse without end; it must use
// EndDialog.
void TemplateDialog::accept() { OnOK(); }
void TemplateDialog::reject() { OnCancel(); }

// Goes straight to QDialog::done, which stores the result and hides the dialog without calling
// accept() or reject() again.
void TemplateDialog::EndDialog(int result) { QDialog::done(result); }

QWidget* FindControl(const QWidget* dialog, int id) {
    // The cast gives null for a null pointer or a dialog of another class, and the caller then
    // gets null as for an unknown id.
    auto* templateDialog = qobject_cast<const TemplateDialog*>(dialog);
    return templateDialog ? templateDialog->Control(id) : nullptr;
}

}  // namespace platform

// SPDX-License-Identifier: MIT
#pragma once
// Base class of the system's dialogs: a QDialog built from a DialogTemplate.
//
//   class CDLGExample : public platform::TemplateDialog {
//   public:
//       CDLGExample() : TemplateDialog(kExampleTemplate) {}
//   protected:
//       void OnInitDialog() override { SetChecked(1018, false); }   // controls exist here
//       void OnCommand(int id) override { if (id == 1034) ...; }      // button/check box clicked
//       void OnOK() override { ...read controls...; EndDialog(platform::kIdOk); }
//   };
//
// Modal use: DoModal() builds fresh controls, runs OnInitDialog and shows the dialog
// through platform::RunModal (so a test can answer it); it returns kIdOk or kIdCancel.
// Modeless use: Create(parent) builds the controls once and runs OnInitDialog; show()
// and hide() it after that; OnOK/OnCancel hide it by default.
// Controls are found by their numeric ID: Control(1010), ControlAs<QLineEdit>(1010), or
// from outside (tests) platform::FindControl(dialog, 1010).
// The OK (ID 1) and Cancel (ID 2) buttons, Enter, Escape and the title bar's close
// button all end in OnOK or OnCancel.
#include <QDialog>
#include <QHash>

#include "platform/dialog_template.h"
#include "platform/modal.h"

namespace platform {

class TemplateDialog : public QDialog {
    Q_OBJECT
public:
    explicit TemplateDialog(DialogTemplate dialogTemplate, QWidget* parent = nullptr);

    const DialogTemplate& Template() const { return template_; }

    int DoModal();
    // Creates the modeless window (once); false when it exists already.
    bool Create(QWidget* parent);
    bool HasWindow() const { return built_; }

    QWidget* Control(int id) const { return controls_.value(id); }
    template <typename T>
    T* ControlAs(int id) const { return qobject_cast<T*>(Control(id)); }

    // Text of an edit, label, button or check box; empty for other controls.
    QString ControlText(int id) const;
    void SetControlText(int id, const QString& text);
    bool IsChecked(int id) const;
    void SetChecked(int id, bool checked);
    void EnableControl(int id, bool enable);

    void accept() override;
    void reject() override;

protected:
    virtual void OnInitDialog() {}
    virtual void OnOK() { EndDialog(kIdOk); }
    virtual void OnCancel() { EndDialog(kIdCancel); }
    // A push button or check box other than OK and Cancel was clicked.
    virtual void OnCommand(int id) { (void)id; }
    void EndDialog(int result);

private:
    void BuildControls();

    DialogTemplate template_;
    QHash<int, QWidget*> controls_;
    bool built_ = false;
};

// The control with `id` in a dialog built from a template, or null.
QWidget* FindControl(const QWidget* dialog, int id);
template <typename T>
T* FindControlAs(const QWidget* dialog, int id) { return qobject_cast<T*>(FindControl(dialog, id)); }

}  // namespace platform

// SPDX-License-Identifier: MIT
#pragma once
// A dialog template as data: the dialog's size and caption and one row per control,
// all positions and sizes in dialog units, as the dialog's own Parts give them.
// DialogBuilder turns it into widgets; TemplateDialog is the base class of the
// system's dialogs. Example (template 322):
//
//   const platform::DialogTemplate kHistoryData{
//       322, "History Data", 237, 80, {
//           {platform::kStatic, platform::ControlKind::Label, "Production ID", 16, 6, 54, 12},
//           {1010, platform::ControlKind::Edit, "", 68, 4, 156, 14},
//           ...
//           {platform::kIdOk, platform::ControlKind::DefPushButton, "OK", 61, 55, 50, 14},
//       }};
#include <QString>
#include <vector>

namespace platform {

// The ID of controls that nothing refers to (labels, group boxes).
inline constexpr int kStatic = -1;

enum class ControlKind {
    Label,          // QLabel, left-aligned static text
    Edit,           // QLineEdit, one line, scrolls horizontally
    GroupBox,       // QGroupBox drawn behind the controls it frames (not their parent)
    PushButton,     // QPushButton
    DefPushButton,  // QPushButton, the default button (Enter presses it)
    AutoCheckBox,   // QCheckBox, toggles itself
    AutoRadioButton,  // QRadioButton; the dialog's radio buttons form one group
    ListView,       // QTreeWidget in report style: header, rows, no tree decoration
    DatePicker,     // QDateEdit, short date, calendar drop-down, today's date at start
    Icon,           // QLabel showing the application's icon
};

struct DialogControl {
    int id;
    ControlKind kind;
    QString caption;
    int x, y, width, height;  // dialog units
};

struct DialogTemplate {
    int id;
    QString caption;
    int width, height;  // client area, dialog units
    std::vector<DialogControl> controls;
    QString fontFace = QStringLiteral("MS Shell Dlg");
    int fontPoints = 8;
};

}  // namespace platform

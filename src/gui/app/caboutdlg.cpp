// SPDX-License-Identifier: MIT
#include "app/caboutdlg.h"

#include "build_config.h"
#include "gui_build_config.h"

namespace {

using platform::ControlKind;
using platform::kStatic;

// The four numbers closing each control are x, y, width and height. The OK button ends at 113 + 50
// = 163 and 41 + 14 = 55, which leaves 7 to the right and bottom edges of 170 by 62.
platform::DialogTemplate AboutTemplate() {
    return {CAboutDlg::IDD, QStringLiteral("About Tarnwick"), 170, 62,
            {
                {kStatic, ControlKind::Icon, QString(), 14, 14, 21, 20},
                {kStatic, ControlKind::Label, QStringLiteral("Tarnwick, Version " TARNWICK_VERSION), 42, 14, 114, 8},
                {kStatic, ControlKind::Label, QStringLiteral(TARNWICK_COPYRIGHT), 42, 26, 114, 8},
                {platform::kIdOk, ControlKind::DefPushButton, QStringLiteral("OK"), 113, 41, 50, 14},
            }};
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : TemplateDialog(AboutTemplate(), parent) {}

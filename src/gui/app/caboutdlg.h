// SPDX-License-Identifier: MIT
#pragma once
// The About box (template 100).
#include "platform/template_dialog.h"

class CAboutDlg : public platform::TemplateDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 100;
    explicit CAboutDlg(QWidget* parent = nullptr);
};

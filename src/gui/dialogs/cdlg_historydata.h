// SPDX-License-Identifier: MIT
#pragma once
// The History Data dialog (template 322): a production ID and a date range that
// nothing reads yet. Shown modally by the Add Production dialog.
#include "platform/template_dialog.h"

class CDLG_HISTORYDATA : public platform::TemplateDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 322;
    static constexpr int IDC_PRODUCTION_ID = 1010;
    static constexpr int IDC_FROM_DATE = 1005;
    static constexpr int IDC_TO_DATE = 1006;

    explicit CDLG_HISTORYDATA(QWidget* parent = nullptr);
};

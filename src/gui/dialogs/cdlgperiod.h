// SPDX-License-Identifier: MIT
#pragma once
// The plan settings dialog (template 310, "Select Period and Lines"): the name and
// starting date of a new plan and whether its data comes from the database (which
// only means demo data). The document owns one and runs it when New starts a plan.
#include <QString>

#include "platform/template_dialog.h"

class CDLGPERIOD : public platform::TemplateDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 310;
    static constexpr int IDC_PLAN_NAME = 1033;
    static constexpr int IDC_FROM_DATABASE = 1018;
    static constexpr int IDC_DATABASE_SETTINGS = 1034;
    static constexpr int IDC_START_DATE = 1005;
    static constexpr int IDC_END_DATE = 1006;

    explicit CDLGPERIOD(QWidget* parent = nullptr);

    QString planName = QStringLiteral("Untitled");
    bool fromDatabase = false;
    QString startDateText;

    // "Pleast contact the author(<contact>) to implement database part."
    static QString DatabaseNotice();

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnOK() override;
};

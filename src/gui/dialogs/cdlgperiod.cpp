// SPDX-License-Identifier: MIT
#include "dialogs/cdlgperiod.h"

#include <QDateEdit>

#include "gui_build_config.h"

namespace {

using platform::ControlKind;
using platform::kStatic;

const platform::DialogTemplate kPlanSettingsTemplate{
    CDLGPERIOD::IDD, QStringLiteral("Select Period and Lines"), 291, 164,
    {
        {kStatic, ControlKind::Label, QStringLiteral("Plan Name"), 15, 20, 46, 15},
        {CDLGPERIOD::IDC_PLAN_NAME, ControlKind::Edit, QString(), 65, 18, 203, 16},
        {CDLGPERIOD::IDC_FROM_DATABASE, ControlKind::AutoCheckBox, QStringLiteral("Get Data From Database"), 7, 54, 113, 12},
        {CDLGPERIOD::IDC_DATABASE_SETTINGS, ControlKind::PushButton, QStringLiteral("Database Settings"), 108, 54, 132, 14},
        {kStatic, ControlKind::Label, QStringLiteral("Starting Date"), 12, 90, 58, 16},
        {CDLGPERIOD::IDC_START_DATE, ControlKind::DatePicker, QString(), 85, 90, 124, 15},
        {kStatic, ControlKind::Label, QStringLiteral("Ending Date"), 15, 121, 45, 13},
        {CDLGPERIOD::IDC_END_DATE, ControlKind::DatePicker, QString(), 86, 117, 123, 15},
        {platform::kIdOk, ControlKind::DefPushButton, QStringLiteral("OK"), 61, 143, 50, 14},
        {platform::kIdCancel, ControlKind::PushButton, QStringLiteral("Cancel"), 169, 143, 50, 14},
    }};

}  // namespace

CDLGPERIOD::CDLGPERIOD(QWidget* parent) : TemplateDialog(kPlanSettingsTemplate, parent) {}

QString CDLGPERIOD::DatabaseNotice() {
    return QStringLiteral("Pleast contact the author(") + QStringLiteral(TARNWICK_CONTACT) +
           QStringLiteral(") to implement database part.");
}

void CDLGPERIOD::OnInitDialog() {
    SetChecked(IDC_FROM_DATABASE, false);
    fromDatabase = false;
    EnableControl(IDC_DATABASE_SETTINGS, false);
    // The name the plan would get is shown, not an empty field; the user may clear it.
    SetControlText(IDC_PLAN_NAME, planName);
}

void CDLGPERIOD::OnCommand(int id) {
    if (id == IDC_FROM_DATABASE) {
        fromDatabase = IsChecked(IDC_FROM_DATABASE);
        EnableControl(IDC_DATABASE_SETTINGS, fromDatabase);
    } else if (id == IDC_DATABASE_SETTINGS) {
        platform::ShowMessage(DatabaseNotice(), platform::MessageIcon::Information);
    }
}

void CDLGPERIOD::OnOK() {
    // Month/day/year without leading zeros; any date the picker offers, before 1970
    // included, is written the same way.
    const QDate start = ControlAs<QDateEdit>(IDC_START_DATE)->date();
    startDateText = QStringLiteral("%1/%2/%3").arg(start.month()).arg(start.day()).arg(start.year());
    planName = ControlText(IDC_PLAN_NAME);
    EndDialog(platform::kIdOk);
}

// SPDX-License-Identifier: MIT
#include "dialogs/cdlg_historydata.h"

namespace {

using platform::ControlKind;
using platform::kStatic;

const platform::DialogTemplate kHistoryDataTemplate{
    CDLG_HISTORYDATA::IDD, QStringLiteral("History Data"), 237, 80,
    {
        {kStatic, ControlKind::Label, QStringLiteral("Production ID"), 16, 6, 54, 12},
        {CDLG_HISTORYDATA::IDC_PRODUCTION_ID, ControlKind::Edit, QString(), 68, 4, 156, 14},
        {kStatic, ControlKind::Label, QStringLiteral("From"), 15, 33, 20, 13},
        {CDLG_HISTORYDATA::IDC_FROM_DATE, ControlKind::DatePicker, QString(), 37, 32, 71, 15},
        {kStatic, ControlKind::Label, QStringLiteral("To"), 135, 33, 10, 13},
        {CDLG_HISTORYDATA::IDC_TO_DATE, ControlKind::DatePicker, QString(), 149, 32, 71, 15},
        {platform::kIdOk, ControlKind::DefPushButton, QStringLiteral("OK"), 61, 55, 50, 14},
        {platform::kIdCancel, ControlKind::PushButton, QStringLiteral("Cancel"), 125, 55, 50, 14},
    }};

}  // namespace

CDLG_HISTORYDATA::CDLG_HISTORYDATA(QWidget* parent) : TemplateDialog(kHistoryDataTemplate, parent) {}

// SPDX-License-Identifier: MIT
#include "database/cdlgpublish.h"

#include <QDateEdit>
#include <QLabel>

#include "database/database_progress.h"
#include "platform/dialog_builder.h"

namespace {

using platform::ControlKind;
using platform::kStatic;

// Shows the publish dialog and runs one publish from it. OnInitDialog fills the controls from what
// the constructor was given; OnOK checks the name and hands the work to RunDatabaseWork on task_,
// whose signals drive the progress line. A failed answer leaves the dialog open with its message;
// a good one fills `written` and closes it. OnCancel closes the dialog only while nothing runs.
const platform::DialogTemplate kPublishTemplate{
    CDLGPublish::IDD, QStringLiteral("Publish to Database"), 260, 120,
    {
        {kStatic, ControlKind::Label, QStringLiteral("Plan Name"), 7, 9, 50, 12},
        {CDLGPublish::IDC_PLAN_NAME, ControlKind::Edit, QString(), 60, 7, 193, 14},
        {kStatic, ControlKind::Label, QStringLiteral("Period of"), 7, 29, 50, 12},
        {CDLGPublish::IDC_PERIOD, ControlKind::DatePicker, QString(), 60, 27, 90, 15},
        {CDLGPublish::IDC_SUMMARY, ControlKind::Label, QString(), 7, 48, 246, 20},
        {platform::kIdOk, ControlKind::DefPushButton, QStringLiteral("Publish"), 139, 100, 50, 14},
        {platform::kIdCancel, ControlKind::PushButton, QStringLiteral("Cancel"), 203, 100, 50, 14},
    }};

// In the template's units: the line reaches from 72 to 96, between the summary, which ends at 68,
// and the buttons at 100.
constexpr int kProgressX = 7, kProgressY = 72, kProgressWidth = 246, kProgressHeight = 24;

const QString kPublishing = QStringLiteral("Publishing %1 productions of plan \"%2\"...");
const QString kSummary =
    QStringLiteral("%1 productions with a total profit of %2 go to the period that this date falls in.");

}  // namespace

const QString CDLGPublish::kNoPlanName = QStringLiteral("Please input plan name.");

CDLGPublish::CDLGPublish(QString planName, QDate period, std::vector<PublishedRow> rows, QWidget* parent)
    : TemplateDialog(kPublishTemplate, parent), planName_(std::move(planName)), period_(period),
      rows_(std::move(rows)) {
    progress_ = new DatabaseProgressLine(this);
    // Connected before any work can start, so the line hears the first started signal.
    progress_->Watch(task_);
    // What was asked to stop may have been written all the same: the answer says.
    task_.SetCancelWaits(true);
}

void CDLGPublish::OnInitDialog() {
    const platform::DialogBuilder units(Template());
    progress_->setGeometry(units.ToPixels(kProgressX, kProgressY, kProgressWidth, kProgressHeight));
    progress_->ShowStatus(QString());
    if (auto* summary = ControlAs<QLabel>(IDC_SUMMARY)) summary->setWordWrap(true);
    SetControlText(IDC_PLAN_NAME, planName_);
    ControlAs<QDateEdit>(IDC_PERIOD)->setDate(period_);
    double profit = 0;
    for (const PublishedRow& row : rows_) profit += row.totalProfit;
    // Two rows with profits of 10.5 and 4.25 read as "2 productions with a total profit of 14.75".
    SetControlText(IDC_SUMMARY, kSummary.arg(rows_.size()).arg(QString::number(profit, 'f', 2)));
}

void CDLGPublish::OnOK() {
    // Starting again would move the task to a new generation and drop the running publish's
    // answer, even if its rows were written.
    if (task_.IsRunning()) return;
    const QString name = ControlText(IDC_PLAN_NAME).trimmed();
    if (name.isEmpty()) {
        platform::ShowMessage(kNoPlanName);
        return;
    }
    const QDate period = ControlAs<QDateEdit>(IDC_PERIOD)->date();
    EnableControl(platform::kIdOk, false);
    // The work captures copies and not `this`, because its thread may outlive the dialog.
    RunDatabaseWork<PublishReport>(
        task_, kPublishing.arg(rows_.size()).arg(name), plant::CurrentTarget(),
        [name, period, rows = rows_](const DatabaseTarget& target, const DatabaseTask::CancelFlag& cancel) {
            return plant::Publish(target, name, period, rows, cancel);
        },
        [this](PublishReport report) {
            EnableControl(platform::kIdOk, true);
            if (!report.Ok()) {
                // The task's ended signal has already cleared the line, so this text stays until
                // the next publish starts.
                progress_->ShowStatus(report.failure);
                return;
            }
            // Set before EndDialog, as the caller reads it once DoModal returns.
            written = report.written;
            EndDialog(platform::kIdOk);
        });
}

void CDLGPublish::OnCancel() {
    // Publishing: Cancel asks it to stop; the dialog closes once the answer says how it ended.
    if (task_.IsRunning()) {
        // A write that finished all the same still closes the dialog as published.
        task_.Cancel();
        return;
    }
    EndDialog(platform::kIdCancel);
}

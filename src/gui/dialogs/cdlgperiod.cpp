// SPDX-License-Identifier: MIT
#include "dialogs/cdlgperiod.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QTimer>
#include <QTreeWidget>

#include "database/database_progress.h"
#include "database/plant_access.h"
#include "database/cdlgdatabasesettings.h"
#include "model/plan.h"
#include "platform/dialog_builder.h"

namespace {

using platform::ControlKind;
using platform::kStatic;

// Describes the small form of the dialog, 164 units high. The lines area is not part of it;
// ShowLinesArea makes room for that by moving the two buttons and changing the height.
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

// The lines area, in dialog units: between the dates and the buttons, which move down.
constexpr int kLinesX = 7, kLinesY = 138, kLinesWidth = 277, kLinesHeight = 150;
// The grown form stacks up without overlap: the lines end at 138 + 150 = 288, the progress line
// runs from 292 to 310, the buttons from 314 to 328, and the dialog ends at 334. A change to one
// height has to be carried through the rest.
constexpr int kProgressY = 292, kProgressHeight = 18;
constexpr int kGrownHeight = 334;
// The first value repeats the y of OK and Cancel in the template; if they differed, unchecking the
// box would not put the buttons back where they started.
constexpr int kButtonsY = 143, kGrownButtonsY = 314;
// Typing a date passes through other dates; the list is read once it rests.
constexpr int kDateSettleMs = 350;

const QString kReadingLines = QStringLiteral("Reading the lines of the period of %1...");
const QString kLoadingPlan = QStringLiteral("Loading the plan of the period starting %1...");
const QString kPeriodLines = QStringLiteral("Period starting %1: %2 lines. Uncheck those the plan leaves out.");
// Must stand in the order of the column indexes LineId, LineName, LineMinimum and LineMaximum,
// which the rows are filled by.
const QStringList kLineColumns{QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Minimum"),
                               QStringLiteral("Maximum")};

}  // namespace

const QString CDLGPERIOD::kNoDatabaseNotice =
    QStringLiteral("No database is set up, so the new plan gets demo data. Choose a database with "
                   "\"Database Settings\" (also in Plan > Database Settings...).");
const QString CDLGPERIOD::kNoLineChecked = QStringLiteral("Please check at least one line.");

CDLGPERIOD::CDLGPERIOD(QWidget* parent) : TemplateDialog(kPlanSettingsTemplate, parent) {
    // Not template controls: made once and kept when DoModal rebuilds the template's.
    lines_ = new QTreeWidget(this);
    lines_->setRootIsDecorated(false);
    lines_->setUniformRowHeights(true);
    lines_->setColumnCount(static_cast<int>(kLineColumns.size()));
    lines_->setHeaderLabels(kLineColumns);
    // Otherwise Maximum, as the last column, would stretch too and share the spare width with the
    // name.
    lines_->header()->setStretchLastSection(false);
    lines_->header()->setSectionResizeMode(LineName, QHeaderView::Stretch);
    progress_ = new DatabaseProgressLine(this);
    progress_->Watch(task_);
    dateSettled_ = new QTimer(this);
    dateSettled_->setSingleShot(true);
    dateSettled_->setInterval(kDateSettleMs);
    // Each date change restarts the timer, so changes at 0, 200 and 400 ms lead to one read at 750
    // ms. By then the box may be unchecked, or the date may be back at the one last asked for;
    // neither needs a read.
    connect(dateSettled_, &QTimer::timeout, this, [this] {
        if (fromDatabase && StartDate() != linesDate_) ReadLines();
    });
}

CDLGPERIOD::~CDLGPERIOD() = default;

// Clears what an earlier showing left behind, so that OK cannot return its plan, period or
// warnings, and starts in the small form with the database box off.
void CDLGPERIOD::OnInitDialog() {
    SetChecked(IDC_FROM_DATABASE, false);
    fromDatabase = false;
    EnableControl(IDC_DATABASE_SETTINGS, false);
    // The name the plan would get is shown, not an empty field; the user may clear it.
    SetControlText(IDC_PLAN_NAME, planName);
    loadedPlan.reset();
    periodStart = QDate();
    loadWarnings.clear();
    lines_->clear();
    linesDate_ = QDate();
    linesRead_ = false;
    progress_->ShowStatus(QString());
    // Connected here and not in the constructor because the date picker belongs to the template
    // and is rebuilt by DoModal. The empty overload picks start() without an argument, which keeps
    // the interval set in the constructor.
    connect(ControlAs<QDateEdit>(IDC_START_DATE), &QDateEdit::dateChanged, dateSettled_,
            qOverload<>(&QTimer::start));
    ShowLinesArea(false);
}

// Empty on Cancel. After OK with the box checked but no database set up, fromDatabase is true and
// the loaded plan is null, so a caller has to test the plan and not just the flag.
std::optional<NewPlanSettings> CDLGPERIOD::Ask() {
    CDLGPERIOD dialog;
    if (dialog.DoModal() != platform::kIdOk) return std::nullopt;
    return NewPlanSettings{dialog.planName,          dialog.startDateText, dialog.fromDatabase,
                           std::move(dialog.loadedPlan), dialog.periodStart,   dialog.loadWarnings};
}

// Sets places computed from the constants rather than shifting by an offset, so calling it twice
// with the same value changes nothing. Only the top of each button moves; x and size stay as the
// template made them.
void CDLGPERIOD::ShowLinesArea(bool shown) {
    const platform::DialogBuilder units(Template());
    lines_->setGeometry(units.ToPixels(kLinesX, kLinesY, kLinesWidth, kLinesHeight));
    progress_->setGeometry(units.ToPixels(kLinesX, kProgressY, kLinesWidth, kProgressHeight));
    lines_->setVisible(shown);
    progress_->setVisible(shown);
    const int buttonsY = shown ? kGrownButtonsY : kButtonsY;
    for (int id : {platform::kIdOk, platform::kIdCancel}) {
        if (QWidget* button = Control(id)) {
            QRect place = button->geometry();
            place.moveTop(units.ToPixelsY(buttonsY));
            button->setGeometry(place);
        }
    }
    setFixedSize(units.ToPixelsX(Template().width), units.ToPixelsY(shown ? kGrownHeight : Template().height));
}

// Gives an invalid date when the picker does not exist.
QDate CDLGPERIOD::StartDate() const {
    auto* picker = ControlAs<QDateEdit>(IDC_START_DATE);
    return picker ? picker->date() : QDate();
}

void CDLGPERIOD::OnCommand(int id) {
    if (id == IDC_FROM_DATABASE) {
        fromDatabase = IsChecked(IDC_FROM_DATABASE);
        EnableControl(IDC_DATABASE_SETTINGS, fromDatabase);
        ShowLinesArea(fromDatabase);
        // Unchecking stops a read or load whose result is no longer wanted.
        if (fromDatabase) ReadLines();
        else task_.Cancel();
    } else if (id == IDC_DATABASE_SETTINGS) {
        CDLGDatabaseSettings settings(this);
        // The settings may now name another database, so the list is read again even though the
        // date is the same.
        if (settings.DoModal() == platform::kIdOk && fromDatabase) ReadLines();
    }
}

// Records the date before the answer is there, while linesRead_ stays false until rows have
// arrived. After a failed read the timer therefore does not ask again for the same date, but OK
// does, because LoadPlan looks at linesRead_ too.
void CDLGPERIOD::ReadLines() {
    lines_->clear();
    linesRead_ = false;
    linesDate_ = StartDate();
    const DatabaseTarget target = plant::CurrentTarget();
    if (target.target.isEmpty()) {
        // A read still running was started for an earlier choice of database, and its rows would
        // not belong under this notice.
        task_.Cancel();
        lines_->setEnabled(false);
        progress_->ShowStatus(kNoDatabaseNotice);
        return;
    }
    lines_->setEnabled(true);
    const QDate date = linesDate_;
    RunDatabaseWork<PeriodLines>(
        task_, kReadingLines.arg(date.toString(Qt::ISODate)), target,
        [date](const DatabaseTarget& to, const DatabaseTask::CancelFlag& cancel) {
            return plant::ReadPeriodLines(to, date, cancel);
        },
        [this](PeriodLines answer) {
            if (!answer.Ok()) {
                progress_->ShowStatus(answer.failure);
                return;
            }
            // Painting is held back and the rows go in with one call, so a long list is not laid
            // out and drawn row by row.
            lines_->setUpdatesEnabled(false);
            QList<QTreeWidgetItem*> items;
            items.reserve(static_cast<qsizetype>(answer.lines.size()));
            for (const PeriodLine& line : answer.lines) {
                auto* item = new QTreeWidgetItem;
                item->setText(LineId, line.id);
                item->setText(LineName, line.name);
                item->setText(LineMinimum, QString::number(line.minimum));
                item->setText(LineMaximum, QString::number(line.maximum));
                item->setTextAlignment(LineMinimum, Qt::AlignRight | Qt::AlignVCenter);
                item->setTextAlignment(LineMaximum, Qt::AlignRight | Qt::AlignVCenter);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                // Lines start checked, so pressing OK right away takes the whole period. The check
                // mark sits in the ID column, where CheckedLineIds looks for it.
                item->setCheckState(LineId, Qt::Checked);
                items.append(item);
            }
            lines_->addTopLevelItems(items);
            lines_->resizeColumnToContents(LineId);
            lines_->setUpdatesEnabled(true);
            linesRead_ = true;
            // The first arg fills %1 with the start of the period, which can lie before the date
            // picked; the second fills %2 with the number of lines.
            progress_->ShowStatus(
                kPeriodLines.arg(answer.periodStart.toString(Qt::ISODate)).arg(answer.lines.size()));
        });
}

QStringList CDLGPERIOD::CheckedLineIds() const {
    QStringList ids;
    for (int row = 0; row < lines_->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = lines_->topLevelItem(row);
        if (item->checkState(LineId) == Qt::Checked) ids.append(item->text(LineId));
    }
    return ids;
}

// Drops any earlier load first, so that a plan without a database never carries an old one. Month
// 3 and day 7 are written as 3/7/ and the year.
void CDLGPERIOD::OnOK() {
    // Month/day/year without leading zeros; any date the picker offers, before 1970
    // included, is written the same way.
    const QDate start = StartDate();
    startDateText = QStringLiteral("%1/%2/%3").arg(start.month()).arg(start.day()).arg(start.year());
    planName = ControlText(IDC_PLAN_NAME);
    loadedPlan.reset();
    periodStart = QDate();
    loadWarnings.clear();
    if (fromDatabase && !plant::CurrentTarget().target.isEmpty()) {
        // The dialog stays open until the load succeeds; the answer handler in LoadPlan then ends
        // it.
        LoadPlan();
        return;
    }
    EndDialog(platform::kIdOk);
}

void CDLGPERIOD::LoadPlan() {
    // Also true while the list is still being read, so OK has no effect until the lines are there.
    if (task_.IsRunning()) return;
    // A date changed since the list was read, or a list that could not be read: the
    // planner must see the lines before choosing them.
    if (!linesRead_ || StartDate() != linesDate_) {
        ReadLines();
        return;
    }
    const QStringList checked = CheckedLineIds();
    // Has to be refused here: plant::LoadPlan would get an empty list, which asks for the whole
    // period, the opposite of what is checked.
    if (checked.isEmpty()) {
        platform::ShowMessage(kNoLineChecked);
        return;
    }
    // All lines checked asks for the whole period, however many it has.
    const QStringList only = checked.size() == lines_->topLevelItemCount() ? QStringList() : checked;
    const QDate date = linesDate_;
    EnableControl(platform::kIdOk, false);
    RunDatabaseWork<LoadedPlan>(
        task_, kLoadingPlan.arg(date.toString(Qt::ISODate)), plant::CurrentTarget(),
        [date, only](const DatabaseTarget& to, const DatabaseTask::CancelFlag& cancel) {
            return plant::LoadPlan(to, date, only, cancel);
        },
        [this](LoadedPlan answer) {
            EnableControl(platform::kIdOk, true);
            // The lines and their check marks stay after a failure, so OK can try the same load
            // again.
            if (!answer.Ok()) {
                progress_->ShowStatus(answer.failure);
                return;
            }
            loadedPlan = std::move(answer.plan);
            periodStart = answer.periodStart;
            loadWarnings = answer.warnings;
            EndDialog(platform::kIdOk);
        });
    // Cancel of the load gives the OK button back.
    connect(&task_, &DatabaseTask::ended, this, [this] { EnableControl(platform::kIdOk, true); },
            Qt::SingleShotConnection);
}

// Cancels the work before the dialog ends, because the dialog made in Ask is destroyed soon after
// DoModal returns and the answer handlers use its members.
void CDLGPERIOD::OnCancel() {
    task_.Cancel();
    EndDialog(platform::kIdCancel);
}

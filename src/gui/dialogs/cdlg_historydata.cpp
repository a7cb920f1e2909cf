// SPDX-License-Identifier: MIT
#include "dialogs/cdlg_historydata.h"

#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineSeries>
#include <QTreeWidget>
#include <QValueAxis>
#include <algorithm>

#include "database/database_progress.h"
#include "platform/dialog_builder.h"

namespace {

using platform::ControlKind;
using platform::kStatic;

// The top rows stand where they always stood; the table, chart and Copy are below.
const platform::DialogTemplate kHistoryDataTemplate{
    CDLG_HISTORYDATA::IDD, QStringLiteral("History Data"), 480, 290,
    {
        {kStatic, ControlKind::Label, QStringLiteral("Production ID"), 16, 6, 54, 12},
        {CDLG_HISTORYDATA::IDC_PRODUCTION_ID, ControlKind::Edit, QString(), 68, 4, 156, 14},
        {kStatic, ControlKind::Label, QStringLiteral("From"), 15, 33, 20, 13},
        {CDLG_HISTORYDATA::IDC_FROM_DATE, ControlKind::DatePicker, QString(), 37, 32, 71, 15},
        {kStatic, ControlKind::Label, QStringLiteral("To"), 135, 33, 10, 13},
        {CDLG_HISTORYDATA::IDC_TO_DATE, ControlKind::DatePicker, QString(), 149, 32, 71, 15},
        {CDLG_HISTORYDATA::IDC_SHOW, ControlKind::PushButton, QStringLiteral("Show"), 232, 32, 50, 15},
        {CDLG_HISTORYDATA::IDC_HISTORY_LIST, ControlKind::ListView, QString(), 7, 56, 236, 186},
        {CDLG_HISTORYDATA::IDC_COPY, ControlKind::PushButton, QStringLiteral("Copy"), 7, 269, 50, 14},
        {platform::kIdOk, ControlKind::DefPushButton, QStringLiteral("OK"), 359, 269, 50, 14},
        {platform::kIdCancel, ControlKind::PushButton, QStringLiteral("Cancel"), 423, 269, 50, 14},
    }};

// The chart and the progress line, which the template has no kind for.
constexpr int kChartX = 249, kChartY = 56, kChartWidth = 224, kChartHeight = 186;
// In dialog units, like the template. The line runs from 247 to 263, between the table, which ends
// at 242, and the Copy button at 269. Its right edge, 7 + 466 = 473, is also that of the chart.
constexpr int kProgressX = 7, kProgressY = 247, kProgressWidth = 466, kProgressHeight = 16;

const QString kReading = QStringLiteral("Reading the history of %1...");
const QString kNoDatabase =
    QStringLiteral("No database is set up. Choose one in Plan > Database Settings... to see the history.");
const QString kNoId = QStringLiteral("Please input production id.");
// Filled by one arg call with three strings, which replaces all the places in one pass, so a
// percent sign in a typed ID is not taken for a place.
const QString kNoRows = QStringLiteral("The database holds no history of production %1 from %2 to %3.");
// Filled by two chained arg calls. Each replaces the lowest place left, so the count must go in
// before the ID.
const QString kRows = QStringLiteral("%1 periods of production %2.");
const QString kMadeAxis = QStringLiteral("Made");
// In the order of the Column enum, whose values index these columns. The size of this list also
// sets the table's column count.
const QStringList kColumns{QStringLiteral("Period"), QStringLiteral("Made"), QStringLiteral("Price"),
                           QStringLiteral("Cost"), QStringLiteral("Unit Profit")};

// Two decimals with a point and no grouping, whatever the locale: 1234.5 becomes 1234.50. Copied
// text has the same form.
QString Number(double value) { return QString::number(value, 'f', 2); }

}  // namespace

CDLG_HISTORYDATA::CDLG_HISTORYDATA(QWidget* parent) : TemplateDialog(kHistoryDataTemplate, parent) {
    // Not template controls: made once and kept when DoModal rebuilds the template's.
    progress_ = new DatabaseProgressLine(this);
    progress_->Watch(task_);
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    madeSeries_ = new QLineSeries;
    madeSeries_->setName(kMadeAxis);
    // With a single period the line has no length, and only its point marker can be seen.
    madeSeries_->setPointsVisible(true);
    chart->addSeries(madeSeries_);
    axisX_ = new QDateTimeAxis;
    axisX_->setFormat(QStringLiteral("MMM yyyy"));
    axisX_->setTickCount(4);
    axisY_ = new QValueAxis;
    axisY_->setTitleText(kMadeAxis);
    axisY_->setLabelFormat(QStringLiteral("%.0f"));
    // Both axes must belong to the chart before the series can be attached to them. Unattached,
    // the series would not follow the ranges that ShowHistory sets.
    chart->addAxis(axisX_, Qt::AlignBottom);
    chart->addAxis(axisY_, Qt::AlignLeft);
    madeSeries_->attachAxis(axisX_);
    madeSeries_->attachAxis(axisY_);
    chart->setMargins(QMargins(2, 2, 2, 2));
    // The view takes ownership of the chart, which owns the series and axes, so the raw pointers
    // kept here are good for as long as the view lives.
    chartView_ = new QChartView(chart, this);
    chartView_->setRenderHint(QPainter::Antialiasing);
}

// Fills the controls before the first read, because ReadHistory takes the ID and dates back out of
// them and not from the public fields.
void CDLG_HISTORYDATA::OnInitDialog() {
    const platform::DialogBuilder units(Template());
    chartView_->setGeometry(units.ToPixels(kChartX, kChartY, kChartWidth, kChartHeight));
    progress_->setGeometry(units.ToPixels(kProgressX, kProgressY, kProgressWidth, kProgressHeight));
    if (auto* list = ControlAs<QTreeWidget>(IDC_HISTORY_LIST)) {
        list->setColumnCount(static_cast<int>(kColumns.size()));
        list->setHeaderLabels(kColumns);
        // The numbers share what the period leaves: the table never scrolls sideways.
        list->setColumnWidth(PeriodColumn, units.ToPixelsX(50));
        for (int column = MadeColumn; column <= UnitProfitColumn; ++column)
            list->header()->setSectionResizeMode(column, QHeaderView::Stretch);
    }
    SetControlText(IDC_PRODUCTION_ID, productionId.trimmed());
    ControlAs<QDateEdit>(IDC_TO_DATE)->setDate(lastDay);
    // 364 days back, so both ends fall on the same weekday: 30 December 2024 gives 1 January 2024.
    ControlAs<QDateEdit>(IDC_FROM_DATE)->setDate(lastDay.addDays(-52 * 7));
    // The chart outlives one showing of the dialog, so points from an earlier one are cleared
    // here.
    ShowHistory({});
    progress_->ShowStatus(QString());
    // Without an ID nothing is read, and the planner is not met by the request to type one.
    if (!productionId.trimmed().isEmpty()) ReadHistory();
}

void CDLG_HISTORYDATA::OnCommand(int id) {
    if (id == IDC_SHOW) ReadHistory();
    else if (id == IDC_COPY) QGuiApplication::clipboard()->setText(TableText());
}

// Checks the database before the ID, so with both lacking the planner hears about the database
// first. The read itself only starts here; its rows arrive later in the last lambda.
void CDLG_HISTORYDATA::ReadHistory() {
    // The entries are copied into locals because the work runs on a worker thread, where no widget
    // may be touched.
    const QString id = ControlText(IDC_PRODUCTION_ID).trimmed();
    const QDate from = ControlAs<QDateEdit>(IDC_FROM_DATE)->date();
    const QDate to = ControlAs<QDateEdit>(IDC_TO_DATE)->date();
    const DatabaseTarget target = plant::CurrentTarget();
    if (target.target.isEmpty()) {
        progress_->ShowStatus(kNoDatabase);
        return;
    }
    if (id.isEmpty()) {
        progress_->ShowStatus(kNoId);
        return;
    }
    RunDatabaseWork<History>(
        task_, kReading.arg(id), target,
        [id, from, to](const DatabaseTarget& database, const DatabaseTask::CancelFlag& cancel) {
            return plant::ReadHistory(database, id, from, to, cancel);
        },
        [this, id, from, to](History history) {
            // Back on the window's thread. A failed read changes only the status line; the table
            // and chart keep the rows of the last read that worked.
            if (!history.Ok()) {
                progress_->ShowStatus(history.failure);
                return;
            }
            ShowHistory(history.rows);
            // The message uses the captured ID and dates, since the controls may have been edited
            // while the read ran.
            progress_->ShowStatus(history.rows.empty()
                                      ? kNoRows.arg(id, from.toString(Qt::ISODate), to.toString(Qt::ISODate))
                                      : kRows.arg(history.rows.size()).arg(id));
        });
}

// Replaces the contents of both table and chart. Rows are shown in the order given, and the time
// axis needs them oldest first.
void CDLG_HISTORYDATA::ShowHistory(const std::vector<HistoryRow>& rows) {
    if (auto* list = ControlAs<QTreeWidget>(IDC_HISTORY_LIST)) {
        list->clear();
        for (const HistoryRow& row : rows) {
            // Constructing the item with the list appends it and gives the list ownership, so the
            // next clear() deletes it.
            auto* item = new QTreeWidgetItem(list);
            item->setText(PeriodColumn, row.periodStart.toString(Qt::ISODate));
            item->setText(MadeColumn, Number(row.made));
            item->setText(PriceColumn, Number(row.price));
            item->setText(CostColumn, Number(row.cost));
            // Worked out here, not read: a price of 12.50 and a cost of 8.00 show 4.50. A cost
            // above the price shows as a negative number.
            item->setText(UnitProfitColumn, Number(row.price - row.cost));
            for (int column = MadeColumn; column <= UnitProfitColumn; ++column)
                item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    QList<QPointF> points;
    double highest = 0;
    for (const HistoryRow& row : rows) {
        // The time axis counts in milliseconds since the epoch. Taking the start of the day here
        // and in setRange puts the first and last points exactly on the chart's edges.
        points.append(QPointF(static_cast<qreal>(row.periodStart.startOfDay().toMSecsSinceEpoch()), row.made));
        highest = std::max(highest, row.made);
    }
    madeSeries_->replace(points);
    if (rows.empty()) {
        axisX_->setRange(lastDay.addDays(-52 * 7).startOfDay(), lastDay.startOfDay());
    } else {
        // The first and last rows are taken as the ends of the range without a search for the
        // earliest and latest.
        axisX_->setRange(rows.front().periodStart.startOfDay(), rows.back().periodStart.startOfDay());
    }
    // An empty chart still shows a readable scale.
    axisY_->setRange(0, highest > 0 ? highest * 1.1 : 10);
    // Works from the range just set, so it must come after it. A highest value of 200 gives 220
    // first, then rounded axis steps.
    axisY_->applyNiceNumbers();
}

// Built from the cells, not from the rows read, so the copy holds the same rounded text as the
// screen. An empty table gives the heading line alone.
QString CDLG_HISTORYDATA::TableText() const {
    QStringList lines{kColumns.join(u'\t')};
    if (auto* list = ControlAs<QTreeWidget>(IDC_HISTORY_LIST)) {
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < list->columnCount(); ++column)
                cells.append(list->topLevelItem(row)->text(column));
            lines.append(cells.join(u'\t'));
        }
    }
    return lines.join(u'\n') + u'\n';
}

// A read may still be running. It is cancelled before the dialog ends, as its rows would have
// nowhere to be shown.
void CDLG_HISTORYDATA::OnOK() {
    task_.Cancel();
    EndDialog(platform::kIdOk);
}

void CDLG_HISTORYDATA::OnCancel() {
    task_.Cancel();
    EndDialog(platform::kIdCancel);
}

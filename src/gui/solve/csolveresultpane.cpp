// SPDX-License-Identifier: MIT
#include "solve/csolveresultpane.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QHorizontalBarSeries>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QResizeEvent>
#include <QSplitter>
#include <QTimer>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "doc/ctarnwickdoc.h"
#include "platform/frozen_columns.h"
#include "platform/settings.h"
#include "doc/plan_solve_session.h"
#include "solve/result_csv.h"
#include "solve/result_printout.h"
#include "solve/solve_result_constants.h"

using solve::Result;
using solve::Status;

namespace {

// Shows the state of one plan's solve session: a banner, a summary with progress and buttons, and
// two tables beside a bar chart. The session's changed signal leads to Refresh, which picks the
// solving, unsolved or solved view; a solved one goes through ShowResult to ShowTables, which
// fills the tables, fits their columns and draws the chart. Refresh leaves the tables alone while
// a solve runs. The pane's height and column widths go to the settings through a delayed timer,
// and fitting_ keeps the pane's own width changes from counting as the user's.
const char* const kBarToolTipsProperty = "barToolTips";
// Unit of the splitter's first sizes: three parts for the tables and two for the chart, so 600 and
// 400, which QSplitter scales to the width it really has.
constexpr int kChartStartWidth = 200;

// Fixed notation with a decimal point and no digit grouping, whatever the locale: 1234.5 reads
// 1234.50.
QString Money(double value) { return QString::number(value, 'f', 2); }
QString Amount(double value) { return QString::number(value, 'f', 2); }

// Use as a percentage of the amount available; a material with none available that
// is used counts as full.
double UseShare(double used, double available) {
    // The share is not capped: 30 used of 20 available gives 150, and FillMaterialUseChart widens
    // its axis to fit. The test also keeps zero out of the division.
    if (available > 0) return 100 * used / available;
    return used > 0 ? 100 : 0;
}

// Builds a read-only table with a column per header and no rows. It has no parent yet; the tab
// widget becomes its owner when the constructor adds it there.
QTableWidget* MakeTable(const QStringList& headers) {
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    // Rows as high as a line of text, so that the pane shows as many as it can.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    // Interactive lets both the user and FitColumns set widths; with Stretch or ResizeToContents
    // the header would decide them itself.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    return table;
}

// The table takes ownership of the item and deletes the one the cell held before, so callers free
// nothing. Numbers are aligned right so that their digits line up.
void SetCell(QTableWidget& table, int row, int column, const QString& text, bool number) {
    auto* item = new QTableWidgetItem(text);
    if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table.setItem(row, column, item);
}

}  // namespace

CSolveResultPane::CSolveResultPane(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    banner_ = new QLabel(solve_result::kOutOfDate);
    banner_->setObjectName(QStringLiteral("outOfDateBanner"));
    // The background colour below shows only with this set. As that colour is fixed, the text
    // colour is fixed with it; a dark theme's light text could be unreadable on it.
    banner_->setAutoFillBackground(true);
    QPalette palette = banner_->palette();
    palette.setColor(QPalette::Window, solve_result::kOutOfDateBackground);
    palette.setColor(QPalette::WindowText, Qt::black);
    banner_->setPalette(palette);
    banner_->setMargin(4);
    layout->addWidget(banner_);

    auto* statusRow = new QHBoxLayout;
    summary_ = new QLabel;
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusRow->addWidget(summary_, 1);
    progressBar_ = new QProgressBar;
    progressBar_->setRange(0, 0);  // the search's length is not known beforehand
    progressBar_->setMaximumWidth(200);
    statusRow->addWidget(progressBar_);
    cancelButton_ = new QPushButton(solve_result::kCancel);
    // Reads session_ at the click, so the button follows SetSession, and does nothing once the
    // session is deleted, as the QPointer is then null.
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        if (session_) session_->Cancel();
    });
    statusRow->addWidget(cancelButton_);
    // Makes a button that passes the session's result to act. The result is looked up at the
    // click, not stored, so a later session or a newer result is the one used; in a state other
    // than Solved the click does nothing.
    const auto addButton = [this, statusRow](const QString& text, auto act) {
        auto* button = new QPushButton(text);
        connect(button, &QPushButton::clicked, this, [this, act] {
            if (session_ && session_->GetState() == PlanSolveSession::State::Solved) act(session_->Result());
        });
        statusRow->addWidget(button, 0, Qt::AlignTop);
        return button;
    };
    // What is written from the result is no more readable than the plan's file.
    const auto planFile = [this] { return session_ ? session_->Document().savePath : QString(); };
    // planFile is captured by copy because the local is gone by the time of a click. It too reads
    // the session then, so a plan saved under a new path since is compared by that path.
    saveCsvButton_ = addButton(solve_result::kSaveCsv, [planFile](const Result& result) {
        solve::SaveResultCsv(result, result.planName, planFile());
    });
    printButton_ = addButton(solve_result::kPrint, [this](const Result& result) { result_print::Print(result, this); });
    previewButton_ = addButton(solve_result::kPrintPreview,
                               [this](const Result& result) { result_print::Preview(result, this); });
    exportPdfButton_ = addButton(solve_result::kExportPdf,
                                 [planFile](const Result& result) { result_print::ExportPdf(result, planFile()); });
    layout->addLayout(statusRow);

    // The headers stand in the order of the ProductionColumn enum, which ShowTables uses as column
    // numbers; a column added to one must be added to the other at the same place.
    productions_ = MakeTable({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Number to make"),
                              QStringLiteral("Minimum"), QStringLiteral("Maximum"), QStringLiteral("Unit profit"),
                              solve_result::kReducedCost, solve_result::kUnitProfitRange});
    // These headers follow the MaterialColumn enum in the same way.
    materials_ = MakeTable({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Used"),
                            QStringLiteral("Available"), QStringLiteral("Slack"), solve_result::kBinding,
                            solve_result::kShadowPrice, solve_result::kAvailableRange});
    // ID and Name stay in view when a table scrolls sideways.
    new platform::FrozenColumns(*productions_, ProductionName + 1);
    // The enum value plus one turns the index of the last fixed column into a count: MaterialName
    // is 1, so two columns stay.
    new platform::FrozenColumns(*materials_, MaterialName + 1);
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    chartView_ = new QChartView(chart);
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartScroll_ = new QScrollArea;
    chartScroll_->setWidget(chartView_);
    // The chart follows the scroll area's width, while the minimum height from FillChart can make
    // it taller than the visible part, which is what brings up vertical scrolling.
    chartScroll_->setWidgetResizable(true);
    chartScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chartScroll_->setMinimumWidth(260);

    // Layout changes are written once the user has stopped dragging.
    saveTimer_ = new QTimer(this);
    // Starting a running timer begins its 300 ms again, so a drag that sends many signals ends in
    // one write.
    saveTimer_->setSingleShot(true);
    saveTimer_->setInterval(300);
    connect(saveTimer_, &QTimer::timeout, this, &CSolveResultPane::SaveLayout);
    for (QTableWidget* table : {productions_, materials_})
        connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
            // FitColumns' changes arrive here while fitting_ is still set. Counted as the user's,
            // they would be stored, and columns would then stay as wide as the widest result once
            // needed.
            if (fitting_) return;
            columnsResized_ = true;
            saveTimer_->start();
        });

    // One table at a time beside the chart: side by side, the two tables and the chart
    // do not fit a window on a common screen, and cut-off columns read worse than a tab.
    tables_ = new QTabWidget;
    tables_->setDocumentMode(true);
    tables_->addTab(productions_, solve_result::kPrintProductions);
    tables_->addTab(materials_, solve_result::kPrintMaterials);
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(tables_);
    splitter->addWidget(chartScroll_);
    splitter->setChildrenCollapsible(false);
    // The tables get the room; the chart scrolls.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    // At first the chart gets room for its axis' labels; the tables take the rest.
    splitter->setSizes({3 * kChartStartWidth, 2 * kChartStartWidth});
    // The splitter holds both tables and the chart, so enabling or disabling this one widget
    // covers all three.
    resultArea_ = splitter;
    layout->addWidget(resultArea_, 1);
    // Runs without a session here, so the pane starts with the no-plan text, its buttons hidden
    // and an empty, disabled result area. Every widget that Refresh touches must exist by now.
    Refresh();
}

namespace {

// These names are the keys of stored settings; after a change to one, the pane no longer finds
// what was saved under the old name.
const QString kLayoutSection = QStringLiteral("Solve Result");
const QString kHeightEntry = QStringLiteral("PaneHeight");
const QString kProductionColumnsEntry = QStringLiteral("ProductionColumns");
const QString kMaterialColumnsEntry = QStringLiteral("MaterialColumns");

// Joins the widths in column order, such as 60,140,90. FitColumns matches them by position, so
// reordered columns would take on each other's stored widths.
QString ColumnWidths(const QTableWidget& table) {
    QStringList widths;
    for (int column = 0; column < table.columnCount(); ++column) widths << QString::number(table.columnWidth(column));
    return widths.join(u',');
}

}  // namespace

int CSolveResultPane::StoredHeight() { return platform::GetProfileInt(kLayoutSection, kHeightEntry, 0); }

void CSolveResultPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Sizes given to a hidden pane are not scheduled for storing. SaveLayout tests visibility
    // again, as the pane can be hidden during the timer's delay.
    if (isVisible()) saveTimer_->start();
}

// Runs when saveTimer_ fires. Height and widths are stored on separate conditions: the height
// needs a visible pane, the widths need columnsResized_, so widths are written even if the pane
// was hidden meanwhile.
void CSolveResultPane::SaveLayout() {
    // The height of the dock around the pane, title bar included, as resizeDocks takes it.
    if (isVisible())
        platform::WriteProfileInt(kLayoutSection, kHeightEntry, parentWidget() ? parentWidget()->height() : height());
    // Only widths the user chose are kept; fitted ones follow each result's contents.
    if (!columnsResized_) return;
    platform::WriteProfileString(kLayoutSection, kProductionColumnsEntry, ColumnWidths(*productions_));
    platform::WriteProfileString(kLayoutSection, kMaterialColumnsEntry, ColumnWidths(*materials_));
}

// Every column as wide as its header and cells need, or as the user last made it if wider.
void CSolveResultPane::FitColumns(QTableWidget& table, const QString& entry) {
    // Set around both ways of resizing below, as either makes the header send sectionResized. If
    // it stayed set, the user's own drags would be ignored from then on.
    fitting_ = true;
    table.resizeColumnsToContents();
    // Skipping empty parts turns an empty text into an empty list, so that nothing is applied over
    // the fitted widths.
    const QStringList stored = platform::GetProfileString(kLayoutSection, entry).split(u',', Qt::SkipEmptyParts);
    // Ends at the shorter of the two, so columns without a stored width stay fitted. With a fitted
    // width of 80, a stored 120 gives 120 and a stored 50 gives 80; text that is no number becomes
    // 0 and loses as well.
    for (int column = 0; column < table.columnCount() && column < stored.size(); ++column)
        table.setColumnWidth(column, std::max(table.columnWidth(column), stored[column].toInt()));
    fitting_ = false;
}

void CSolveResultPane::SetSession(PlanSolveSession* session) {
    if (session == session_) return;
    // Cuts the former session off first, so that its later changes cannot refresh a pane that
    // shows another one. On the first call the handle is empty, which disconnect accepts.
    disconnect(sessionConnection_);
    session_ = session;
    if (session_) sessionConnection_ = connect(session_, &PlanSolveSession::changed, this, &CSolveResultPane::Refresh);
    // While a plan solves its previous result stays in the tables; another plan's
    // must not.
    if (session_) ShowTables();
    // Comes after ShowTables because for a solving session Refresh returns before it reaches the
    // tables, and they would still hold the other plan's rows.
    Refresh();
}

// Sets the whole pane from the session's present state, so it needs no knowledge of what changed
// and can also run without a session.
void CSolveResultPane::Refresh() {
    // Both flags include the test for a session, so the uses of session_ behind them need no test
    // of their own.
    const bool solving = session_ && session_->GetState() == PlanSolveSession::State::Solving;
    const bool solved = session_ && session_->GetState() == PlanSolveSession::State::Solved;
    // A failed solve has no result to be out of date.
    banner_->setVisible(solved && session_->OutOfDate() && session_->Result().status != solve::Status::Failed);
    progressBar_->setVisible(solving);
    cancelButton_->setVisible(solving);
    // A failed solve is in the Solved state too, so that its reason reaches the summary, but the
    // buttons for saving and printing stay hidden. An answer such as Infeasible keeps them.
    const bool answered = solved && session_->Result().status != solve::Status::Failed;
    for (QPushButton* button : {saveCsvButton_, printButton_, previewButton_, exportPdfButton_})
        button->setVisible(answered);
    // The button stays in view but disabled after a request, until the session leaves the Solving
    // state.
    cancelButton_->setEnabled(solving && !session_->CancelRequested());
    if (solving) {
        const solve::Progress& progress = session_->Progress();
        // A pending cancel comes before any figures. With no nodes and no plan yet there is
        // nothing to report, so a plain text stands in for a line of zeros.
        if (session_->CancelRequested())
            summary_->setText(solve_result::kCancelling);
        else if (progress.nodes == 0 && !progress.hasPlan)
            summary_->setText(solve_result::kSolving);
        else
            summary_->setText(ProgressText(progress));
        return;  // the previous result stays in the tables until the new one comes
    }
    if (!solved) {
        // Two cases end here: no session at all, and a session that is neither solving nor solved.
        summary_->setText(session_ ? solve_result::kNotSolved : solve_result::kNoPlan);
        ClearResult();
        return;
    }
    ShowResult();
}

// removeAxis hands the axis back to the caller, so it must be deleted here.
static void RemoveSeriesAndAxes(QChart* chart) {
    // Deletes the series, and with them the tooltip texts and the hover connection that
    // FillMaterialUseChart ties to its series.
    chart->removeAllSeries();
    // axes() returns a list of its own, so taking axes out of the chart does not disturb the loop.
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

// Empties the tables and the chart but keeps the headers and column widths. The minimum height
// returns to 0, or the scroll area would go on scrolling over room for bars that are gone.
// ShowTables enables the area again.
void CSolveResultPane::ClearResult() {
    productions_->setRowCount(0);
    materials_->setRowCount(0);
    RemoveSeriesAndAxes(chartView_->chart());
    chartView_->chart()->setTitle(QString());
    chartView_->setMinimumHeight(0);
    resultArea_->setEnabled(false);
}

QString CSolveResultPane::ProgressText(const solve::Progress& progress) {
    // A negative time counts as 0. Rounding comes before the split into minutes: 59.6 becomes 60
    // and so reads as 1 minute and 0 seconds, and 125.4 as 2 and 5.
    const long long seconds = std::llround(std::max(0.0, progress.seconds));
    const QString elapsed = seconds < 60 ? solve_result::kSeconds.arg(seconds)
                                         : solve_result::kMinutes.arg(seconds / 60).arg(seconds % 60);
    // Each arg call fills the lowest place left, so the template must number its places in the
    // order time, nodes, profit, bound. Without a plan there is no best profit, and the other
    // template has no place for one.
    if (progress.hasPlan)
        return solve_result::kProgress.arg(elapsed).arg(progress.nodes).arg(Money(progress.bestProfit),
                                                                           Money(progress.bound));
    return solve_result::kProgressNoPlan.arg(elapsed).arg(progress.nodes).arg(Money(progress.bound));
}

QString CSolveResultPane::RangeText(const solve::ValueRange& range) {
    // No range at all gives an empty cell, unlike a range open at both ends, which gets kRangeAny.
    if (!range) return {};
    // An infinite end means no limit on that side: 10 to 25.5 shows both numbers, 10 to infinity
    // shows just the 10.
    const bool low = std::isfinite(range->low), high = std::isfinite(range->high);
    if (low && high) return solve_result::kRangeBoth.arg(Money(range->low), Money(range->high));
    if (low) return solve_result::kRangeFrom.arg(Money(range->low));
    if (high) return solve_result::kRangeUpTo.arg(Money(range->high));
    return solve_result::kRangeAny;
}

QStringList CSolveResultPane::SummaryLines(const Result& result) {
    QStringList lines;
    // There is no default case, so that a compiler can warn when a new Status value has no line
    // here.
    switch (result.status) {
    case Status::Optimal: lines << solve_result::kOptimal; break;
    case Status::StoppedWithPlan: lines << solve_result::kStoppedWithPlan; break;
    case Status::StoppedWithoutPlan: lines << solve_result::kStoppedWithoutPlan; break;
    case Status::Infeasible: lines << solve_result::kInfeasible; break;
    case Status::NotSolvable: lines << solve_result::kNotSolvable; break;
    case Status::Failed: lines << solve_result::kSolveFailed << result.failure; break;
    }
    for (const QString& problem : result.problems) lines << problem;
    // This text takes the place of the conflict list, which is left out here even if it has
    // entries.
    if (result.wholeNumbersOnly) {
        lines << solve_result::kWholeNumbersOnly;
    } else if (!result.conflict.empty()) {
        lines << solve_result::kConflict;
        for (const solve::ConflictLimit& limit : result.conflict) {
            const QString& text = limit.kind == solve::ConflictLimit::Kind::Material ? solve_result::kConflictMaterial
                                  : limit.kind == solve::ConflictLimit::Kind::Minimum ? solve_result::kConflictMinimum
                                                                                      : solve_result::kConflictMaximum;
            // Material amounts can be fractions and get two decimals; minimum and maximum are
            // counts, so 12 reads 12 and not 12.00.
            const QString value = limit.kind == solve::ConflictLimit::Kind::Material
                                      ? Amount(limit.limit)
                                      : QString::number(static_cast<long long>(limit.limit));
            // One arg call with three values fills the places in a single pass, so a name that
            // itself contains %1 is shown as it is.
            lines << QStringLiteral("  ") + text.arg(limit.name, limit.id, value);
        }
    }
    if (result.hasPlan) {
        lines << solve_result::kTotalProfit.arg(Money(result.totalProfit));
        // A search stopped early has not proven its profit the best: 900 with a bound of 950 means
        // that at most 50 more is possible.
        if (result.status == Status::StoppedWithPlan) lines << solve_result::kBound.arg(Money(result.bound));
    }
    return lines;
}

void CSolveResultPane::ShowResult() {
    summary_->setText(SummaryLines(session_->Result()).join(u'\n'));
    ShowTables();
}

// Needs a session, which SetSession and ShowResult both make sure of. Rows follow the order of the
// result's lists, and a result without a plan ends in ClearResult.
void CSolveResultPane::ShowTables() {
    const Result& result = session_->Result();
    if (!result.hasPlan) {
        ClearResult();
        return;
    }
    resultArea_->setEnabled(true);
    // Without sensitivity figures the cell stays empty; 0.00 would read as a real shadow price or
    // reduced cost.
    const auto sensitivity = [&result](double value) { return result.hasSensitivity ? Money(value) : QString(); };

    // Replacing the items of a filled table resizes its columns to their contents
    // once per item; filling empty tables does it once.
    productions_->setRowCount(0);
    materials_->setRowCount(0);
    productions_->setRowCount(static_cast<int>(result.productions.size()));
    for (int row = 0; row < productions_->rowCount(); ++row) {
        const solve::ProductionResult& p = result.productions[static_cast<size_t>(row)];
        SetCell(*productions_, row, ProductionId, p.id, false);
        SetCell(*productions_, row, ProductionName, p.name, false);
        SetCell(*productions_, row, NumberToMake, QString::number(p.numberToMake), true);
        SetCell(*productions_, row, Minimum, QString::number(p.minimum), true);
        SetCell(*productions_, row, Maximum, QString::number(p.maximum), true);
        SetCell(*productions_, row, UnitProfit, Money(p.unitProfit), true);
        SetCell(*productions_, row, ReducedCost, sensitivity(p.reducedCost), true);
        SetCell(*productions_, row, UnitProfitRange, RangeText(p.profitRange), true);
    }
    materials_->setRowCount(static_cast<int>(result.materials.size()));
    for (int row = 0; row < materials_->rowCount(); ++row) {
        const solve::MaterialResult& m = result.materials[static_cast<size_t>(row)];
        SetCell(*materials_, row, MaterialId, m.id, false);
        SetCell(*materials_, row, MaterialName, m.name, false);
        SetCell(*materials_, row, Used, Amount(m.used), true);
        SetCell(*materials_, row, Available, Amount(m.available), true);
        SetCell(*materials_, row, Slack, Amount(m.slack), true);
        SetCell(*materials_, row, Binding, m.binding ? solve_result::kBinding : QString(), false);
        SetCell(*materials_, row, ShadowPrice, sensitivity(m.shadowPrice), true);
        SetCell(*materials_, row, AvailableRange, RangeText(m.availableRange), true);
        // Comes after the row's last SetCell, as item() returns null for a cell that has no item
        // yet.
        if (m.binding)
            for (int column = 0; column < materials_->columnCount(); ++column)
                materials_->item(row, column)->setBackground(solve_result::kBindingBackground);
    }
    // Fitting measures the cells' contents, so it must follow the filling.
    FitColumns(*productions_, kProductionColumnsEntry);
    FitColumns(*materials_, kMaterialColumnsEntry);
    FillChart();
}

// The share is rounded to a whole number: 45 used of 60 available reads 75. The single arg call
// leaves percent signs in names alone.
QString MaterialBarToolTip(const solve::MaterialResult& material) {
    return solve_result::kBarToolTip.arg(material.name, material.id, Amount(material.used), Amount(material.available),
                                         QString::number(UseShare(material.used, material.available), 'f', 0));
}

// Rebuilds the chart from nothing, so it can run again on the same chart. The shares point into
// the result and are used within this call alone; the tooltips, which must last longer, are copied
// as text.
int FillMaterialUseChart(QChart& chart, const Result& result) {
    RemoveSeriesAndAxes(&chart);
    chart.setTitle(solve_result::kChartTitle);
    // Every material gets a bar of its own, fullest at the top, however many there are.
    std::vector<std::pair<double, const solve::MaterialResult*>> shares;
    for (const solve::MaterialResult& m : result.materials) shares.emplace_back(UseShare(m.used, m.available), &m);
    // Ascending, because a horizontal bar chart puts its first category at the bottom: shares of
    // 40, 100 and 75 become 40, 75, 100, with 100 on top. Being stable, the sort keeps equal
    // shares in the result's order.
    std::stable_sort(shares.begin(), shares.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto* used = new QBarSet(solve_result::kUsedSeries);
    used->setColor(solve_result::kUsedBar);
    QStringList categories, tips;
    // Starting at 100 keeps the full mark on the axis when all shares are lower; a share of 130
    // stretches the axis to 130.
    double highest = 100;
    for (const auto& [share, material] : shares) {
        *used << share;
        // Bars, categories and tips are added in step, since the hover handler finds its text by
        // the bar's index.
        categories << material->id;
        tips << MaterialBarToolTip(*material);
        highest = std::max(highest, share);
    }
    auto* series = new QHorizontalBarSeries;
    series->append(used);
    series->setBarWidth(0.7);
    chart.addSeries(series);
    // The bars' own texts, kept with the series: the result may be gone when one is hovered.
    series->setProperty(kBarToolTipsProperty, tips);
    // The series is also the receiver, so the connection ends when the series is deleted.
    QObject::connect(series, &QHorizontalBarSeries::hovered, series, [series](bool over, int index, QBarSet*) {
        const QStringList texts = series->property(kBarToolTipsProperty).toStringList();
        if (over && index >= 0 && index < texts.size()) QToolTip::showText(QCursor::pos(), texts[index]);
        else QToolTip::hideText();
    });
    auto* axisY = new QBarCategoryAxis;
    axisY->append(categories);
    // An axis must belong to the chart before a series can be attached to it.
    chart.addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    auto* axisX = new QValueAxis;
    axisX->setRange(0, highest);
    // The format is printf style, where the doubled sign prints one percent sign. A range up to
    // 100 with the three ticks set below reads 0%, 50%, 100%.
    axisX->setLabelFormat(QStringLiteral("%.0f%%"));
    // Few labels, so that they read in full in a narrow pane.
    axisX->setTickCount(3);
    // Above the bars, where it shows however far the list of bars scrolls.
    chart.addAxis(axisX, Qt::AlignTop);
    series->attachAxis(axisX);
    return static_cast<int>(shares.size());
}

void CSolveResultPane::FillChart() {
    const int bars = FillMaterialUseChart(*chartView_->chart(), session_->Result());
    // The height grows by one row per bar, so many materials make the chart scroll instead of
    // squeezing its bars.
    chartView_->setMinimumHeight(solve_result::kChartFrameHeight + solve_result::kChartRowHeight * bars);
}

// SPDX-License-Identifier: MIT
#include "solve/csolveresultpane.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

#include "solve/plan_solve_session.h"
#include "solve/solve_result_constants.h"

using solve::Result;
using solve::Status;

namespace {

QString Money(double value) { return QString::number(value, 'f', 2); }
QString Amount(double value) { return QString::number(value, 'f', 2); }

QTableWidget* MakeTable(const QStringList& headers) {
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return table;
}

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
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        if (session_) session_->Cancel();
    });
    statusRow->addWidget(cancelButton_);
    layout->addLayout(statusRow);

    productions_ = MakeTable({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Number to make"),
                              QStringLiteral("Minimum"), QStringLiteral("Maximum"), QStringLiteral("Unit profit"),
                              solve_result::kReducedCost});
    materials_ = MakeTable({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Used"),
                            QStringLiteral("Available"), QStringLiteral("Slack"), solve_result::kBinding,
                            solve_result::kShadowPrice});
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chartView_ = new QChartView(chart);
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumWidth(260);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(productions_);
    splitter->addWidget(materials_);
    splitter->addWidget(chartView_);
    splitter->setChildrenCollapsible(false);
    for (int pane = 0; pane < 3; ++pane) splitter->setStretchFactor(pane, 1);
    resultArea_ = splitter;
    layout->addWidget(resultArea_, 1);
    Refresh();
}

void CSolveResultPane::SetSession(PlanSolveSession* session) {
    if (session == session_) return;
    disconnect(sessionConnection_);
    session_ = session;
    if (session_) sessionConnection_ = connect(session_, &PlanSolveSession::changed, this, &CSolveResultPane::Refresh);
    // While a plan solves its previous result stays in the tables; another plan's
    // must not.
    if (session_) ShowTables();
    Refresh();
}

void CSolveResultPane::Refresh() {
    const bool solving = session_ && session_->GetState() == PlanSolveSession::State::Solving;
    const bool solved = session_ && session_->GetState() == PlanSolveSession::State::Solved;
    // A failed solve has no result to be out of date.
    banner_->setVisible(solved && session_->OutOfDate() && session_->Result().status != solve::Status::Failed);
    progressBar_->setVisible(solving);
    cancelButton_->setVisible(solving);
    cancelButton_->setEnabled(solving && !session_->CancelRequested());
    if (solving) {
        const solve::Progress& progress = session_->Progress();
        if (session_->CancelRequested())
            summary_->setText(solve_result::kCancelling);
        else if (progress.nodes == 0 && !progress.hasPlan)
            summary_->setText(solve_result::kSolving);
        else if (progress.hasPlan)
            summary_->setText(solve_result::kProgress.arg(progress.nodes)
                                  .arg(Money(progress.bestProfit), Money(progress.bound)));
        else
            summary_->setText(solve_result::kProgressNoPlan.arg(progress.nodes));
        return;  // the previous result stays in the tables until the new one comes
    }
    if (!solved) {
        summary_->setText(session_ ? solve_result::kNotSolved : solve_result::kNoPlan);
        ClearResult();
        return;
    }
    ShowResult();
}

// removeAxis hands the axis back to the caller, so it must be deleted here.
static void RemoveSeriesAndAxes(QChart* chart) {
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

void CSolveResultPane::ClearResult() {
    productions_->setRowCount(0);
    materials_->setRowCount(0);
    RemoveSeriesAndAxes(chartView_->chart());
    chartView_->chart()->setTitle(QString());
    resultArea_->setEnabled(false);
}

void CSolveResultPane::ShowResult() {
    const Result& result = session_->Result();
    QStringList lines;
    switch (result.status) {
    case Status::Optimal: lines << solve_result::kOptimal; break;
    case Status::StoppedWithPlan: lines << solve_result::kStoppedWithPlan; break;
    case Status::StoppedWithoutPlan: lines << solve_result::kStoppedWithoutPlan; break;
    case Status::Infeasible: lines << solve_result::kInfeasible; break;
    case Status::NotSolvable: lines << solve_result::kNotSolvable; break;
    case Status::Failed: lines << solve_result::kSolveFailed << result.failure; break;
    }
    lines << result.problems;
    if (result.hasPlan) {
        lines << solve_result::kTotalProfit.arg(Money(result.totalProfit));
        if (result.status == Status::StoppedWithPlan) lines << solve_result::kBound.arg(Money(result.bound));
    }
    summary_->setText(lines.join(u'\n'));
    ShowTables();
}

void CSolveResultPane::ShowTables() {
    const Result& result = session_->Result();
    if (!result.hasPlan) {
        ClearResult();
        return;
    }
    resultArea_->setEnabled(true);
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
        if (m.binding)
            for (int column = 0; column < materials_->columnCount(); ++column)
                materials_->item(row, column)->setBackground(solve_result::kBindingBackground);
    }
    FillChart();
}

void CSolveResultPane::FillChart() {
    const Result& result = session_->Result();
    QChart* chart = chartView_->chart();
    RemoveSeriesAndAxes(chart);

    const int total = static_cast<int>(result.materials.size());
    const int shown = std::min(total, solve_result::kChartMaterials);
    chart->setTitle(shown < total ? solve_result::kChartTitlePart.arg(shown).arg(total) : solve_result::kChartTitle);
    auto* used = new QBarSet(solve_result::kUsedSeries);
    auto* available = new QBarSet(solve_result::kAvailableSeries);
    QStringList categories;
    double highest = 0;
    for (int i = 0; i < shown; ++i) {
        const solve::MaterialResult& m = result.materials[static_cast<size_t>(i)];
        *used << m.used;
        *available << m.available;
        categories << m.id;
        highest = std::max({highest, m.used, m.available});
    }
    auto* series = new QBarSeries;
    series->append(used);
    series->append(available);
    chart->addSeries(series);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(categories);
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    auto* axisY = new QValueAxis;
    axisY->setRange(0, highest > 0 ? highest * 1.05 : 1);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
}

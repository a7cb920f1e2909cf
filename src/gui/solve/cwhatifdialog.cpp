// SPDX-License-Identifier: MIT
#include "solve/cwhatifdialog.h"

#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScatterSeries>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "export/result_csv.h"
#include "platform/modal.h"
#include "platform/plan_output.h"
#include "platform/text_edge.h"
#include "solve/solve_result_constants.h"

using namespace what_if;

namespace {

// Varies one material's available amount or one production's unit profit over a range and shows
// the total profit at each step, as a line chart and a table. Run passes the chosen item and range
// to sweep_, which reports back through its started, stepsAdded and ended signals. Their handlers
// update the progress, the status text and the controls, and redraw from the sweep's points.
// DrawChart also refills the table, so that both show the same steps. Closing or destroying the
// dialog stops the sweep.
constexpr double kLargest = 1e9;
// Upper end of the steps box. The box clamps what SetRange passes in as well, so Run cannot ask
// for more.
constexpr int kMostSteps = 500;
// The share of the range left free at each end of the value axis.
constexpr double kEdgeRoom = 0.02;
constexpr int kTicks = 5;

// A material's or production's name with its ID, as the axis names it.
QString NameAndId(const tarnwick::Plan& plan, bool material, const QString& id) {
    // Stays empty when no entry has the ID, so that the text then shows the ID alone.
    QString name;
    if (material) {
        for (const tarnwick::Material* m = plan.materials.head; m; m = m->next)
            if (platform::ToQString(m->id) == id) name = platform::ToQString(m->name);
    } else {
        for (const tarnwick::Production* p = plan.productions.head; p; p = p->next)
            if (platform::ToQString(p->id) == id) name = platform::ToQString(p->name);
    }
    return QStringLiteral("%1 (ID %2)").arg(name, id);
}

}  // namespace

CWhatIfDialog::CWhatIfDialog(const tarnwick::Plan& plan, QWidget* parent)
    : QDialog(parent), plan_(plan), sweep_(plan) {
    setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    vary_ = new QComboBox;
    vary_->addItem(kVaryAvailable);
    vary_->addItem(kVaryUnitProfit);
    item_ = new QComboBox;
    item_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    from_ = new QDoubleSpinBox;
    to_ = new QDoubleSpinBox;
    for (QDoubleSpinBox* box : {from_, to_}) {
        // Values below zero are needed for unit profits: a price of 5 and a cost of 8 give -3.
        box->setRange(-kLargest, kLargest);
        box->setDecimals(2);
    }
    steps_ = new QSpinBox;
    // Two is the fewest steps that can mark both ends of a range.
    steps_->setRange(2, kMostSteps);
    steps_->setValue(11);
    form->addRow(kVary, vary_);
    form->addRow(kWhich, item_);
    auto* range = new QHBoxLayout;
    range->addWidget(from_);
    for (const auto& [text, field] : {std::pair<QString, QWidget*>{kTo, to_}, {kSteps, steps_}}) {
        auto* label = new QLabel(text);
        label->setBuddy(field);
        range->addWidget(label);
        range->addWidget(field);
    }
    // For a row whose field is a layout, QFormLayout sets no buddy, so the label is tied to the
    // first box by hand.
    auto* fromLabel = new QLabel(kFrom);
    fromLabel->setBuddy(from_);
    form->addRow(fromLabel, range);
    layout->addLayout(form);

    auto* runRow = new QHBoxLayout;
    runButton_ = new QPushButton(kRun);
    cancelButton_ = new QPushButton(kCancel);
    progress_ = new QProgressBar;
    runRow->addWidget(runButton_);
    runRow->addWidget(cancelButton_);
    runRow->addWidget(progress_, 1);
    layout->addLayout(runRow);
    status_ = new QLabel(kIdle);
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(status_);

    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    profitSeries_ = new QLineSeries;
    profitSeries_->setName(kProfitSeries);
    changeSeries_ = new QScatterSeries;
    changeSeries_->setName(kChangeSeries);
    changeSeries_->setMarkerSize(11);
    changeSeries_->setColor(QColor(200, 60, 40));
    chart->addSeries(profitSeries_);
    chart->addSeries(changeSeries_);
    axisX_ = new QValueAxis;
    axisY_ = new QValueAxis;
    axisY_->setTitleText(kAxisProfit);
    axisY_->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(axisX_, Qt::AlignBottom);
    chart->addAxis(axisY_, Qt::AlignLeft);
    // The axes are already in the chart, as attachAxis requires.
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(axisX_);
        series->attachAxis(axisY_);
    }
    // Every step is a point to hover over for its numbers.
    profitSeries_->setPointsVisible(true);
    // One handler serves both series, since it finds the step by its x value and not by the series
    // hovered over.
    for (QXYSeries* series : std::initializer_list<QXYSeries*>{profitSeries_, changeSeries_})
        connect(series, &QXYSeries::hovered, this, &CWhatIfDialog::ShowStepToolTip);
    chartView_ = new QChartView(chart);
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumSize(460, 320);

    auto* steps = new QWidget;
    auto* stepsLayout = new QVBoxLayout(steps);
    stepsLayout->setContentsMargins(0, 0, 0, 0);
    stepTable_ = new QTableWidget(0, 4);
    // The headers match the order of the texts in FillStepTable.
    stepTable_->setHorizontalHeaderLabels({kStepValue, kStepStatus, kStepProfit, kStepChanged});
    stepTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stepTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    stepTable_->verticalHeader()->hide();
    stepTable_->verticalHeader()->setDefaultSectionSize(stepTable_->fontMetrics().height() + 6);
    stepTable_->horizontalHeader()->setStretchLastSection(true);
    stepsLayout->addWidget(stepTable_, 1);
    auto* stepButtons = new QHBoxLayout;
    copyButton_ = new QPushButton(kCopySteps);
    saveCsvButton_ = new QPushButton(solve_result::kSaveCsv);
    stepButtons->addWidget(copyButton_);
    stepButtons->addWidget(saveCsvButton_);
    stepButtons->addStretch(1);
    stepsLayout->addLayout(stepButtons);
    connect(copyButton_, &QPushButton::clicked, this, &CWhatIfDialog::CopySteps);
    connect(saveCsvButton_, &QPushButton::clicked, this, &CWhatIfDialog::SaveStepsCsv);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(chartView_);
    splitter->addWidget(steps);
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({600, 400});
    layout->addWidget(splitter, 1);

    auto* buttons = new QDialogButtonBox;
    // With the reject role, the button ends in reject just as the Escape key does, and so stops
    // the sweep.
    buttons->addButton(kClose, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    // Connected after vary_ has its entries: adding the first one changes the current index and
    // would have called FillItems before the other widgets existed.
    connect(vary_, &QComboBox::currentIndexChanged, this, [this] { FillItems(); });
    connect(item_, &QComboBox::currentIndexChanged, this, [this] { PresetRange(); });
    connect(runButton_, &QPushButton::clicked, this, [this] { Run(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &CWhatIfDialog::reject);
    connect(&sweep_, &WhatIfSweep::started, this, &CWhatIfDialog::OnStarted);
    connect(&sweep_, &WhatIfSweep::stepsAdded, this, &CWhatIfDialog::OnStepsAdded);
    connect(&sweep_, &WhatIfSweep::ended, this, &CWhatIfDialog::OnEnded);
    // FillItems also presets the range, which DrawChart reads for its x axis, so it comes first.
    FillItems();
    DrawChart();
    UpdateControls();
}

// A dialog can be destroyed without passing through reject. The sweep's signals lead into this
// object, so it is stopped while the dialog is still whole.
CWhatIfDialog::~CWhatIfDialog() { sweep_.Stop(); }

void CWhatIfDialog::FillItems() {
    // Clearing and adding items change the current index, which would preset the range in the
    // middle of the filling. With the signals blocked, PresetRange is called once, by hand, when
    // the list is complete.
    const QSignalBlocker blocker(item_);
    item_->clear();
    // Index 0 is the available amount, from the order in which the constructor adds the entries;
    // PresetRange, Choose and Run rely on it too. Each item carries its bare ID as data, which is
    // what they look up, not the visible text.
    if (vary_->currentIndex() == 0) {
        for (const tarnwick::Material* m = plan_.materials.head; m; m = m->next)
            item_->addItem(platform::ToQString(m->id) + QStringLiteral(" - ") + platform::ToQString(m->name),
                           platform::ToQString(m->id));
    } else {
        for (const tarnwick::Production* p = plan_.productions.head; p; p = p->next)
            item_->addItem(platform::ToQString(p->id) + QStringLiteral(" - ") + platform::ToQString(p->name),
                           platform::ToQString(p->id));
    }
    PresetRange();
    UpdateControls();
}

// From nothing to twice what is there now: wide enough to show where the plan turns.
void CWhatIfDialog::PresetRange() {
    const QString id = item_->currentData().toString();
    double now = 0;
    if (vary_->currentIndex() == 0) {
        for (const tarnwick::Material* m = plan_.materials.head; m; m = m->next)
            if (platform::ToQString(m->id) == id) now = m->available;
    } else {
        // Converted before subtracting, so that a cost above the price gives a negative number
        // whatever types the fields have.
        for (const tarnwick::Production* p = plan_.productions.head; p; p = p->next)
            if (platform::ToQString(p->id) == id) now = static_cast<double>(p->price) - static_cast<double>(p->cost);
    }
    // An amount of 40 gives 0 to 80, and a unit profit of -3 gives -6 to 0. A present value of 0
    // would leave a range without width, so it gets 0 to 10.
    from_->setValue(std::min(0.0, 2 * now));
    to_->setValue(now == 0 ? 10 : std::max(0.0, 2 * now));
}

bool CWhatIfDialog::Choose(Vary vary, const QString& id) {
    // Comes first, because a change of kind refills item_ through the signal, and the ID must be
    // searched for in the new list. For an unknown ID the result is false, but the kind has been
    // switched.
    vary_->setCurrentIndex(vary == Vary::Available ? 0 : 1);
    const int index = item_->findData(id);
    if (index >= 0) item_->setCurrentIndex(index);
    return index >= 0;
}

// Belongs after Choose, as choosing another item presets the range and would overwrite these
// values. The boxes clamp what they are given: 1 step becomes 2.
void CWhatIfDialog::SetRange(double from, double to, int steps) {
    from_->setValue(from);
    to_->setValue(to);
    steps_->setValue(steps);
}

void CWhatIfDialog::UpdateControls() {
    const bool running = sweep_.GetState() == State::Running;
    // The inputs are locked during a sweep because DrawChart takes the x axis from the range boxes
    // at every step; an edit would move the axis away from the steps being drawn.
    for (QWidget* input : std::initializer_list<QWidget*>{vary_, item_, from_, to_, steps_})
        input->setEnabled(!running);
    runButton_->setEnabled(!running && item_->count() > 0);
    cancelButton_->setEnabled(running && !sweep_.CancelRequested());
    if (item_->count() == 0 && !running) status_->setText(kNothingToVary);
}

bool CWhatIfDialog::Run() {
    // Repeats the conditions of the Run button, so that a call made without it is refused as well.
    if (sweep_.GetState() == State::Running || item_->count() == 0) return false;
    const bool material = vary_->currentIndex() == 0;
    const QString id = item_->currentData().toString();
    // Set before the sweep starts, since OnStarted draws the chart with it. Being stored, it goes
    // on naming the item that was swept after the user has picked another.
    axisTitle_ = (material ? kAxisAvailable : kAxisUnitProfit).arg(NameAndId(plan_, material, id));
    return sweep_.Run({material, id, from_->value(), to_->value(), steps_->value()});
}

void CWhatIfDialog::OnStarted() {
    progress_->setRange(0, sweep_.Steps());
    progress_->setValue(0);
    DrawChart();
    // The text counts the step being solved, not those finished, so it begins at 1 while the bar
    // begins at 0.
    status_->setText(kRunning.arg(1).arg(sweep_.Steps()));
    UpdateControls();
}

void CWhatIfDialog::Cancel() {
    // When the sweep declines the request, text and buttons stay as they are. Otherwise the
    // stopping text stands until OnEnded replaces it.
    if (!sweep_.Cancel()) return;
    status_->setText(kStopping);
    UpdateControls();
}

void CWhatIfDialog::OnStepsAdded() {
    const int solved = static_cast<int>(sweep_.Points().size());
    progress_->setValue(solved);
    // With 3 of 11 steps solved the text names step 4. After the last step, or once a cancel is
    // pending, it is left alone, or it would overwrite the stopping text.
    if (!sweep_.CancelRequested() && solved < sweep_.Steps()) status_->setText(kRunning.arg(solved + 1).arg(sweep_.Steps()));
    DrawChart();
}

void CWhatIfDialog::OnEnded(const QString& text) {
    status_->setText(text);
    // Unlocks the inputs, provided the sweep has left the Running state by the time it sends
    // ended.
    UpdateControls();
}

void CWhatIfDialog::reject() {
    // Closing the dialog ends its sweep; nothing of it is kept.
    sweep_.Stop();
    QDialog::reject();
}

void CWhatIfDialog::DrawChart() {
    // The series and axes stay; only their points and ranges change with each step.
    QList<QPointF> line, marks;
    double lowest = 0, highest = 0;
    bool any = false;
    for (const Point& point : Points()) {
        // A step without a plan has no profit to draw, so the line joins its neighbours directly;
        // the table still lists the step.
        if (!point.hasPlan) continue;
        line << QPointF(point.value, point.totalProfit);
        if (point.planChanged) marks << QPointF(point.value, point.totalProfit);
        // The first plan sets both extremes. Were they compared with the starting 0, profits of
        // -50 and -20 would give 0 as the highest instead of -20.
        lowest = any ? std::min(lowest, point.totalProfit) : point.totalProfit;
        highest = any ? std::max(highest, point.totalProfit) : point.totalProfit;
        any = true;
    }
    // replace swaps all points at once, which is much faster than removing and adding them one by
    // one.
    profitSeries_->replace(line);
    changeSeries_->replace(marks);
    // The range may be entered downwards, such as 80 to 0; the axis needs its lower end first.
    const double low = std::min(from_->value(), to_->value()), high = std::max(from_->value(), to_->value());
    axisX_->setTitleText(axisTitle_);
    // A little room at both ends, so that the line and its points are never cut off at
    // the plot's edge, then ticks at round values.
    const double span = high > low ? high - low : 1;
    // A range of 0 to 80 becomes -1.6 to 81.6. Equal ends use a span of 1, so that the axis has
    // some width.
    axisX_->setRange(low - span * kEdgeRoom, low + span * (1 + kEdgeRoom));
    // Nice numbers start from the tick count they are given, so each drawing starts afresh.
    axisX_->setTickCount(kTicks);
    axisX_->applyNiceNumbers();
    // Whole ticks read without decimals.
    const double tick = (axisX_->max() - axisX_->min()) / std::max(1, axisX_->tickCount() - 1);
    axisX_->setLabelFormat(tick >= 1 && tick == std::floor(tick) ? QStringLiteral("%.0f") : QStringLiteral("%.2f"));
    // At least 1, so that a flat line still gets an axis with some height. Profits from 100 to 300
    // give a margin of 10 and, as zero is kept in view, an axis from 0 to 310 before rounding.
    const double margin = std::max(1.0, (highest - lowest) * 0.05);
    axisY_->setRange(std::min(0.0, lowest - margin), highest + margin);
    axisY_->setTickCount(kTicks);
    axisY_->applyNiceNumbers();
    FillStepTable();
}

namespace {

QString Number(double value) { return QString::number(value, 'f', 2); }

}  // namespace

QString CWhatIfDialog::StepToolTip(const Point& point) const {
    QStringList lines{kTipValue.arg(axisTitle_, Number(point.value))};
    // The status says why there is no profit, and the comparison with the step before is left out.
    if (!point.hasPlan) {
        lines << kTipNoPlan.arg(point.status);
        return lines.join(u'\n');
    }
    lines << kTipProfit.arg(Number(point.totalProfit));
    // The first step has none before it to compare with, so it gets a text of its own whatever
    // planChanged says.
    lines << (point.step <= 1 ? kTipFirst : point.planChanged ? kTipChanged : kTipSame);
    return lines.join(u'\n');
}

void CWhatIfDialog::ShowStepToolTip(const QPointF& at, bool over) {
    // An empty list must be turned away here, as min_element would return its end, which cannot be
    // read.
    if (!over || Points().empty()) {
        QToolTip::hideText();
        return;
    }
    // The step nearest the point hovered over.
    const auto nearest = std::min_element(Points().begin(), Points().end(), [&at](const Point& a, const Point& b) {
        // Compares by x alone, since a point on the line can lie between two steps: 12.4 between
        // 10 and 20 picks 10. At equal distance the earlier step is taken.
        return std::abs(a.value - at.x()) < std::abs(b.value - at.x());
    });
    QToolTip::showText(QCursor::pos(), StepToolTip(*nearest), chartView_);
}

void CWhatIfDialog::FillStepTable() {
    // Drops the rows left over from a longer sweep; setItem below replaces the items in the rows
    // that stay.
    stepTable_->setRowCount(static_cast<int>(Points().size()));
    for (int row = 0; row < stepTable_->rowCount(); ++row) {
        const Point& point = Points()[static_cast<size_t>(row)];
        // A step without a plan gets an empty profit, as 0.00 would read as a real one.
        const QStringList texts{Number(point.value), point.status, point.hasPlan ? Number(point.totalProfit) : QString(),
                                point.planChanged ? kYes : kNo};
        for (int column = 0; column < texts.size(); ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            if (column == 0 || column == 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            stepTable_->setItem(row, column, item);
        }
    }
    const bool any = !Points().empty();
    copyButton_->setEnabled(any);
    saveCsvButton_->setEnabled(any);
}

// Builds the file from the same rows that CopySteps puts on the clipboard, so both hold the same
// fields.
QByteArray CWhatIfDialog::StepsCsv() const {
    std::string csv;
    for (const std::vector<std::string>& row : sweep_.StepRows()) tarnwick::PutCsvRow(csv, row);
    return QByteArray::fromStdString(csv);
}

void CWhatIfDialog::CopySteps() {
    // Tabs between the fields, as a spreadsheet pastes them.
    QString text;
    for (const std::vector<std::string>& row : sweep_.StepRows()) {
        QStringList fields;
        for (const std::string& field : row) fields << QString::fromStdString(field);
        text += fields.join(u'\t') + u'\n';
    }
    QGuiApplication::clipboard()->setText(text);
}

void CWhatIfDialog::SaveStepsCsv() {
    const auto chosen = platform::AskSaveFileName(platform::ToQString(plan_.name) + kCsvNameSuffix,
                                                  QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv"),
                                                  QStringLiteral("Save as CSV"));
    // No name means that the user cancelled, which is no error and needs no message.
    if (!chosen) return;
    // Tested before anything is opened, since a commit would replace the plan with the table of
    // steps.
    if (platform::IsPlanFile(*chosen, planFile_)) {
        platform::ShowMessage(kWritingFailed.arg(*chosen, platform::kOutputIsPlanFile));
        return;
    }
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure leaves an
    // existing file as it was.
    QSaveFile file(*chosen);
    if (file.open(QIODevice::WriteOnly)) {
        platform::NoWiderThanPlan(file, planFile_);
        const QByteArray csv = StepsCsv();
        // A short write counts as a failure, and commit is reached only when all bytes were taken;
        // its own result covers errors in the final step.
        if (file.write(csv) == csv.size() && file.commit()) return;
    }
    // Read before cancelWriting, which can put an error text of its own in place of the real
    // reason.
    const QString error = file.errorString();
    file.cancelWriting();
    platform::ShowMessage(kWritingFailed.arg(*chosen, error));
}

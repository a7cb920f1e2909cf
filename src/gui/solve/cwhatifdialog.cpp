// SPDX-License-Identifier: MIT
#include "solve/cwhatifdialog.h"

#include <signal.h>

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "planfile/plan_file.h"
#include "platform/text_edge.h"
#include "solve/solve_result_constants.h"
#include "solve/solver_program.h"

using namespace what_if;

namespace {

constexpr double kLargest = 1e9;
constexpr int kMostSteps = 500;
constexpr qsizetype kMostErrorText = 2000;

// The statuses `tarnwick-cli sweep` ends with when every step it solved was written.
bool IsAnswerStatus(int exitCode) { return exitCode == 0 || (exitCode >= 3 && exitCode <= 5); }

}  // namespace

CWhatIfDialog::CWhatIfDialog(const tarnwick::Plan& plan, QWidget* parent) : QDialog(parent), plan_(plan) {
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
        box->setRange(-kLargest, kLargest);
        box->setDecimals(2);
    }
    steps_ = new QSpinBox;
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
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(axisX_);
        series->attachAxis(axisY_);
    }
    chartView_ = new QChartView(chart);
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumSize(560, 320);
    layout->addWidget(chartView_, 1);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(kClose, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(vary_, &QComboBox::currentIndexChanged, this, [this] { FillItems(); });
    connect(item_, &QComboBox::currentIndexChanged, this, [this] { PresetRange(); });
    connect(runButton_, &QPushButton::clicked, this, [this] { Run(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &CWhatIfDialog::reject);
    FillItems();
    DrawChart();
    UpdateControls();
}

CWhatIfDialog::~CWhatIfDialog() { EndProcess(); }

qint64 CWhatIfDialog::SolverProcessId() const { return process_ ? process_->processId() : 0; }

void CWhatIfDialog::FillItems() {
    const QSignalBlocker blocker(item_);
    item_->clear();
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
        for (const tarnwick::Production* p = plan_.productions.head; p; p = p->next)
            if (platform::ToQString(p->id) == id) now = static_cast<double>(p->price) - static_cast<double>(p->cost);
    }
    from_->setValue(std::min(0.0, 2 * now));
    to_->setValue(now == 0 ? 10 : std::max(0.0, 2 * now));
}

bool CWhatIfDialog::Choose(Vary vary, const QString& id) {
    vary_->setCurrentIndex(vary == Vary::Available ? 0 : 1);
    const int index = item_->findData(id);
    if (index >= 0) item_->setCurrentIndex(index);
    return index >= 0;
}

void CWhatIfDialog::SetRange(double from, double to, int steps) {
    from_->setValue(from);
    to_->setValue(to);
    steps_->setValue(steps);
}

void CWhatIfDialog::UpdateControls() {
    const bool running = state_ == State::Running;
    for (QWidget* input : std::initializer_list<QWidget*>{vary_, item_, from_, to_, steps_})
        input->setEnabled(!running);
    runButton_->setEnabled(!running && item_->count() > 0);
    cancelButton_->setEnabled(running && !cancelRequested_);
    if (item_->count() == 0 && !running) status_->setText(kNothingToVary);
}

bool CWhatIfDialog::Run() {
    if (state_ == State::Running || item_->count() == 0) return false;
    points_.clear();
    cancelRequested_ = false;
    garbled_ = false;
    const QString id = item_->currentData().toString();
    axisTitle_ = (vary_->currentIndex() == 0 ? kAxisAvailable : kAxisUnitProfit).arg(id);
    progress_->setRange(0, steps_->value());
    progress_->setValue(0);
    DrawChart();

    QStringList searched;
    const QString program = solve::FindSolverProgram(&searched);
    if (program.isEmpty()) {
        End(State::Failed, solve_result::kSolverNotFound.arg(searched.join(QStringLiteral(", "))));
        return true;
    }
    // The plan as the editor holds it, saved or not, in a folder only this user can read.
    handover_ = solve::NewHandoverFolder();
    const QString planPath = handover_->filePath(QStringLiteral("plan.tkw"));
    std::string reason;
    if (!handover_->isValid() || !tarnwick::WritePlanFile(plan_, platform::ToText(planPath), &reason)) {
        const QString why = handover_->isValid() ? QString::fromStdString(reason) : handover_->errorString();
        End(State::Failed, solve_result::kPlanNotHandedOver.arg(why));
        return true;
    }
    QFile::setPermissions(planPath, QFile::ReadOwner | QFile::WriteOwner);
    process_ = new QProcess(this);
    process_->setProgram(program);
    // Each value joined to its option, so that no ID ("--csv", "--") and no negative
    // number can be taken for an option of its own.
    const QString vary = vary_->currentIndex() == 0 ? QStringLiteral("--material=") : QStringLiteral("--production=");
    process_->setArguments({QStringLiteral("sweep"), QStringLiteral("--json"), vary + id,
                            QStringLiteral("--from=") + QString::number(from_->value(), 'f', 2),
                            QStringLiteral("--to=") + QString::number(to_->value(), 'f', 2),
                            QStringLiteral("--steps=") + QString::number(steps_->value()), QStringLiteral("--"),
                            planPath});
    solve::PrepareSolverProcess(*process_);
    connect(process_, &QProcess::readyReadStandardOutput, this, &CWhatIfDialog::ReadLines);
    connect(process_, &QProcess::finished, this, &CWhatIfDialog::OnFinished);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            End(State::Failed, solve_result::kSolverNotStarted.arg(process_->program(), process_->errorString()));
    });
    state_ = State::Running;
    status_->setText(kRunning.arg(1).arg(steps_->value()));
    UpdateControls();
    process_->start();
    return true;
}

void CWhatIfDialog::Cancel() {
    if (state_ != State::Running || cancelRequested_ || !process_) return;
    if (!solve::InterruptSolverProcess(*process_)) return;
    cancelRequested_ = true;
    status_->setText(kStopping);
    UpdateControls();
}

void CWhatIfDialog::ReadLines() {
    bool added = false;
    while (process_ && process_->canReadLine()) {
        const QJsonDocument line = QJsonDocument::fromJson(process_->readLine());
        const QJsonObject object = line.object();
        if (object.contains(QLatin1String("vary"))) continue;  // the sweep's header
        if (!object.value(QLatin1String("step")).isDouble() || !object.value(QLatin1String("value")).isDouble()) {
            garbled_ = true;
            continue;
        }
        Point point;
        point.step = object.value(QLatin1String("step")).toInt();
        point.value = object.value(QLatin1String("value")).toDouble();
        point.status = object.value(QLatin1String("status")).toString();
        point.hasPlan = object.value(QLatin1String("totalProfit")).isDouble();
        point.totalProfit = object.value(QLatin1String("totalProfit")).toDouble();
        point.planChanged = object.value(QLatin1String("planChanged")).toBool();
        points_.push_back(point);
        added = true;
    }
    if (!added) return;
    progress_->setValue(static_cast<int>(points_.size()));
    if (!cancelRequested_ && static_cast<int>(points_.size()) < steps_->value())
        status_->setText(kRunning.arg(points_.size() + 1).arg(steps_->value()));
    DrawChart();
}

void CWhatIfDialog::OnFinished(int exitCode, QProcess::ExitStatus exitStatus) {
    ReadLines();
    QString errorText = QString::fromUtf8(process_->readAllStandardError()).trimmed();
    if (errorText.size() > kMostErrorText) errorText = errorText.right(kMostErrorText);
    const int steps = steps_->value();
    const int solved = static_cast<int>(points_.size());
    const bool interrupted = exitStatus == QProcess::CrashExit && cancelRequested_ && exitCode == SIGINT;
    if (exitStatus == QProcess::CrashExit && !interrupted) {
        End(State::Failed,
            kFailed.arg(solve_result::kSolverCrashed.arg(exitCode).arg(QString::fromLocal8Bit(strsignal(exitCode)))));
    } else if (!interrupted && !IsAnswerStatus(exitCode)) {
        End(State::Failed, kFailed.arg(solve_result::kSolverRefused.arg(exitCode).arg(errorText)));
    } else if (garbled_) {
        End(State::Failed, kFailed.arg(solve_result::kSolverUnreadable));
    } else {
        const auto changes = std::count_if(points_.begin(), points_.end(), [](const Point& p) { return p.planChanged; });
        const auto noPlan = std::count_if(points_.begin(), points_.end(), [](const Point& p) { return !p.hasPlan; });
        QString text = solved < steps || cancelRequested_ ? kStopped.arg(solved).arg(steps)
                                                          : kDone.arg(solved).arg(changes);
        if (noPlan > 0) text += kNoPlanSteps.arg(noPlan);
        End(State::Done, text);
    }
}

void CWhatIfDialog::End(State state, const QString& text) {
    if (process_) {
        process_->disconnect(this);
        process_->deleteLater();
        process_ = nullptr;
    }
    handover_.reset();
    state_ = state;
    status_->setText(text);
    UpdateControls();
}

void CWhatIfDialog::EndProcess() {
    solve::EndSolverProcess(process_, this);
    handover_.reset();
}

void CWhatIfDialog::reject() {
    // Closing the dialog ends its sweep; nothing of it is kept.
    EndProcess();
    state_ = State::Idle;
    QDialog::reject();
}

void CWhatIfDialog::DrawChart() {
    // The series and axes stay; only their points and ranges change with each step.
    QList<QPointF> line, marks;
    double lowest = 0, highest = 0;
    bool any = false;
    for (const Point& point : points_) {
        if (!point.hasPlan) continue;
        line << QPointF(point.value, point.totalProfit);
        if (point.planChanged) marks << QPointF(point.value, point.totalProfit);
        lowest = any ? std::min(lowest, point.totalProfit) : point.totalProfit;
        highest = any ? std::max(highest, point.totalProfit) : point.totalProfit;
        any = true;
    }
    profitSeries_->replace(line);
    changeSeries_->replace(marks);
    const double low = std::min(from_->value(), to_->value()), high = std::max(from_->value(), to_->value());
    axisX_->setTitleText(axisTitle_);
    axisX_->setRange(low, high > low ? high : low + 1);
    const double margin = std::max(1.0, (highest - lowest) * 0.05);
    axisY_->setRange(std::min(0.0, lowest - margin), highest + margin);
}

// SPDX-License-Identifier: MIT
#pragma once
// Plan > What-If: the sweep (WhatIfSweep) of one material's amount available or one
// production's unit profit, drawn as the total profit against that value, marking
// the steps where the numbers to make change. Each step shows as it is solved;
// Cancel stops the sweep. A table beside the chart lists the steps, to copy or save
// as CSV.
#include <QDialog>
#include <vector>

#include "model/plan.h"
#include "solve/what_if_sweep.h"

class QChartView;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

class CWhatIfDialog : public QDialog {
    Q_OBJECT
public:
    enum class Vary { Available, UnitProfit };
    using Point = WhatIfSweep::Point;
    using State = WhatIfSweep::State;

    CWhatIfDialog(const tarnwick::Plan& plan, QWidget* parent = nullptr);
    ~CWhatIfDialog() override;
    // The plan's file, empty for a plan never saved: Save as CSV writes no wider than
    // it and never over it.
    void SetPlanFile(const QString& path) { planFile_ = path; }

    // Chooses what to vary; the range starts around its present value. False when
    // the plan has no such material or production.
    bool Choose(Vary vary, const QString& id);
    void SetRange(double from, double to, int steps);
    // Starts the sweep; false while one runs.
    bool Run();
    void Cancel();

    State GetState() const { return sweep_.GetState(); }
    const std::vector<Point>& Points() const { return sweep_.Points(); }
    QLabel* Status() const { return status_; }
    QProgressBar* ProgressBar() const { return progress_; }
    QPushButton* RunButton() const { return runButton_; }
    QPushButton* CancelButton() const { return cancelButton_; }
    QChartView* ChartView() const { return chartView_; }
    QTableWidget* StepTable() const { return stepTable_; }
    QPushButton* CopyButton() const { return copyButton_; }
    QPushButton* SaveCsvButton() const { return saveCsvButton_; }
    // The steps as `tarnwick-cli sweep --csv` writes them.
    QByteArray StepsCsv() const;
    // A step's tooltip on the chart: the value, the total profit and what changed.
    QString StepToolTip(const Point& point) const;
    qint64 SolverProcessId() const { return sweep_.SolverProcessId(); }

    void reject() override;

private:
    void FillItems();
    void PresetRange();
    void OnStarted();
    void OnStepsAdded();
    void OnEnded(const QString& text);
    void UpdateControls();
    void DrawChart();
    void FillStepTable();
    void ShowStepToolTip(const QPointF& at, bool over);
    void CopySteps();
    void SaveStepsCsv();

    const tarnwick::Plan& plan_;
    QString planFile_;
    QComboBox* vary_ = nullptr;
    QComboBox* item_ = nullptr;
    QDoubleSpinBox* from_ = nullptr;
    QDoubleSpinBox* to_ = nullptr;
    QSpinBox* steps_ = nullptr;
    QPushButton* runButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QChartView* chartView_ = nullptr;
    QLineSeries* profitSeries_ = nullptr;
    QScatterSeries* changeSeries_ = nullptr;
    QValueAxis* axisX_ = nullptr;
    QValueAxis* axisY_ = nullptr;
    QTableWidget* stepTable_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* saveCsvButton_ = nullptr;

    WhatIfSweep sweep_;
    QString axisTitle_;
};

// SPDX-License-Identifier: MIT
#pragma once
// Plan > What-If: solves the plan again over a range of one material's amount
// available or one production's unit profit, in a `tarnwick-cli sweep` process of
// its own, and draws the total profit against that value, marking the steps where
// the numbers to make change. Each step shows as it is solved; Cancel stops the
// sweep. A table beside the chart lists the steps, to copy or save as CSV. The plan
// itself is never changed: the solver gets a copy.
#include <QDialog>
#include <QProcess>
#include <memory>
#include <string>
#include <vector>

#include "model/plan.h"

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
class QTemporaryDir;

class CWhatIfDialog : public QDialog {
    Q_OBJECT
public:
    enum class Vary { Available, UnitProfit };
    struct Point {
        int step = 0;
        double value = 0;
        QString status;
        bool hasPlan = false;
        double totalProfit = 0;  // when hasPlan
        double bound = 0;        // when hasPlan
        bool planChanged = false;
        std::vector<int> make;   // numbers to make, in the plan's order of productions; when hasPlan
    };
    enum class State { Idle, Running, Done, Failed };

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

    State GetState() const { return state_; }
    const std::vector<Point>& Points() const { return points_; }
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
    qint64 SolverProcessId() const;

    void reject() override;

private:
    void FillItems();
    void PresetRange();
    void ReadLines();
    void OnFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void End(State state, const QString& text);
    void EndProcess();
    void UpdateControls();
    void DrawChart();
    void FillStepTable();
    void ShowStepToolTip(const QPointF& at, bool over);
    // The rows of the CSV table, header first.
    std::vector<std::vector<std::string>> StepRows() const;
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

    State state_ = State::Idle;
    QProcess* process_ = nullptr;
    std::unique_ptr<QTemporaryDir> handover_;
    bool cancelRequested_ = false;
    bool garbled_ = false;
    QString axisTitle_;
    QStringList productionIds_;  // the sweep's columns of numbers to make
    std::vector<Point> points_;
};

// SPDX-License-Identifier: MIT
#pragma once
// Shows one plan's solve: progress with Cancel while it runs, then the numbers to
// make, the total profit, every material's use against its availability (binding
// ones marked) with a bar chart, and the sensitivity of the linear relaxation. A
// banner says when the plan has changed since.
#include <QPointer>
#include <QWidget>

class PlanSolveSession;
class QChart;
class QChartView;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

class CSolveResultPane : public QWidget {
    Q_OBJECT
public:
    explicit CSolveResultPane(QWidget* parent = nullptr);

    // The session to show; null for none.
    void SetSession(PlanSolveSession* session);
    PlanSolveSession* Session() const { return session_; }

    QLabel* Banner() const { return banner_; }
    QLabel* Summary() const { return summary_; }
    QProgressBar* ProgressBar() const { return progressBar_; }
    QPushButton* CancelButton() const { return cancelButton_; }
    QTableWidget* ProductionTable() const { return productions_; }
    QTableWidget* MaterialTable() const { return materials_; }
    QChartView* ChartView() const { return chartView_; }

    enum ProductionColumn { ProductionId, ProductionName, NumberToMake, Minimum, Maximum, UnitProfit, ReducedCost };
    enum MaterialColumn { MaterialId, MaterialName, Used, Available, Slack, Binding, ShadowPrice };

private:
    void Refresh();
    void ShowResult();
    void ShowTables();
    void ClearResult();
    void FillChart();

    QPointer<PlanSolveSession> session_;
    QMetaObject::Connection sessionConnection_;
    QLabel* banner_ = nullptr;
    QLabel* summary_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QWidget* resultArea_ = nullptr;
    QTableWidget* productions_ = nullptr;
    QTableWidget* materials_ = nullptr;
    QChartView* chartView_ = nullptr;
};

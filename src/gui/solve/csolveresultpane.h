// SPDX-License-Identifier: MIT
#pragma once
// Shows one plan's solve: progress with Cancel while it runs, then the numbers to
// make, the total profit, every material's use against its availability (binding
// ones marked) with a bar chart of each material's use as a share of what is
// available, and the sensitivity and ranges of the linear relaxation (the two tables
// as tabs beside the chart); when no plan is possible, why. A banner says when the
// plan has changed since. The result can be saved as CSV.
#include <QPointer>
#include <QWidget>

#include "process/solve_answer.h"

class PlanSolveSession;
class QChart;
class QChartView;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTimer;
class QTableWidget;

// Fills `chart` with a bar per material, its use as a share of the amount
// available, sorted by that share; returns the number of bars.
int FillMaterialUseChart(QChart& chart, const solve::Result& result);
// A bar's tooltip: the material's name and ID, its use, the amount available and the share.
QString MaterialBarToolTip(const solve::MaterialResult& material);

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
    // The two tables, one tab each.
    QTabWidget* Tables() const { return tables_; }
    QChartView* ChartView() const { return chartView_; }
    QScrollArea* ChartScroll() const { return chartScroll_; }
    QPushButton* SaveCsvButton() const { return saveCsvButton_; }
    QPushButton* PrintButton() const { return printButton_; }
    QPushButton* PreviewButton() const { return previewButton_; }
    QPushButton* ExportPdfButton() const { return exportPdfButton_; }

    enum ProductionColumn {
        ProductionId, ProductionName, NumberToMake, Minimum, Maximum, UnitProfit, ReducedCost, UnitProfitRange
    };
    enum MaterialColumn { MaterialId, MaterialName, Used, Available, Slack, Binding, ShadowPrice, AvailableRange };

    // The pane's height (with its dock's title) and the tables' column widths as last
    // left by the user, kept across starts; 0 for a height never stored.
    static int StoredHeight();

    // The summary's lines for a solved result (status, reasons, profit).
    static QStringList SummaryLines(const solve::Result& result);
    // The progress line while a plan solves: time taken, nodes, best profit and bound.
    static QString ProgressText(const solve::Progress& progress);
    // A range as the planner reads it; an unbounded side is left open.
    static QString RangeText(const solve::ValueRange& range);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitColumns(QTableWidget& table, const QString& entry);
    void SaveLayout();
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
    QTabWidget* tables_ = nullptr;
    QChartView* chartView_ = nullptr;
    QScrollArea* chartScroll_ = nullptr;
    QPushButton* saveCsvButton_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* previewButton_ = nullptr;
    QPushButton* exportPdfButton_ = nullptr;
    QTimer* saveTimer_ = nullptr;
    bool fitting_ = false;         // column widths are being set by the pane, not the user
    bool columnsResized_ = false;  // by the user, since the start
};

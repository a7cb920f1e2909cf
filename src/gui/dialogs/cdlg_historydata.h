// SPDX-License-Identifier: MIT
#pragma once
// The History Data dialog (template 322): what a production made in past periods,
// read from the plant database for a production ID and a date range, as a table
// (period, made, price, cost, unit profit) and a chart of what was made. Copy puts
// the table on the clipboard. Shown modally by the Add Production dialog, filled
// with the ID typed there and the last 52 weeks.
#include <QDate>
#include <vector>

#include "database/plant_access.h"
#include "platform/template_dialog.h"

class DatabaseProgressLine;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

class CDLG_HISTORYDATA : public platform::TemplateDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 322;
    static constexpr int IDC_PRODUCTION_ID = 1010;
    static constexpr int IDC_FROM_DATE = 1005;
    static constexpr int IDC_TO_DATE = 1006;
    static constexpr int IDC_SHOW = 1036;
    static constexpr int IDC_HISTORY_LIST = 1037;
    static constexpr int IDC_COPY = 1038;

    enum Column { PeriodColumn, MadeColumn, PriceColumn, CostColumn, UnitProfitColumn };

    explicit CDLG_HISTORYDATA(QWidget* parent = nullptr);

    // The ID shown at the start; the history is read at once when there is one.
    QString productionId;
    // The range shown at the start: the 52 weeks up to `lastDay`.
    QDate lastDay = QDate::currentDate();

    // Shows `rows`, as read, in the table and the chart.
    void ShowHistory(const std::vector<HistoryRow>& rows);
    // The table as tab-separated lines with a heading line, as Copy puts it.
    QString TableText() const;

    DatabaseTask& Task() { return task_; }
    DatabaseProgressLine* ProgressLine() const { return progress_; }
    QChartView* ChartView() const { return chartView_; }
    QLineSeries* MadeSeries() const { return madeSeries_; }

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnCancel() override;
    void OnOK() override;

private:
    void ReadHistory();

    DatabaseTask task_;
    DatabaseProgressLine* progress_ = nullptr;
    QChartView* chartView_ = nullptr;
    QLineSeries* madeSeries_ = nullptr;
    QDateTimeAxis* axisX_ = nullptr;
    QValueAxis* axisY_ = nullptr;
};

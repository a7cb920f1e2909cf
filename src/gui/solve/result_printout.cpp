// SPDX-License-Identifier: MIT
#include "solve/result_printout.h"

#include <QChart>
#include <QGraphicsScene>
#include <QPainter>
#include <algorithm>

#include "solve/csolveresultpane.h"
#include "doc/plan_solve_session.h"
#include "solve/solve_result_constants.h"
#include "views/paged_tables.h"
#include "views/plan_print_commands.h"

namespace result_print {

namespace {

// Lays a solve result out as pages for a printer, a preview or a PDF. Paint gathers the heading,
// the summary lines, two tables and a chart into one document and hands it to paged_tables. The
// four output functions at the end wrap that same Paint through Pages, so a change to the layout
// reaches all of them.
QString Money(double value) { return QString::number(value, 'f', 2); }

paged_tables::Table ProductionTable(const solve::Result& result) {
    paged_tables::Table table;
    table.title = solve_result::kPrintProductions;
    table.headers = {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Number to make"),
                     QStringLiteral("Minimum"), QStringLiteral("Maximum"), QStringLiteral("Unit profit"),
                     QStringLiteral("Reduced cost"), QStringLiteral("Unit profit range")};
    table.rightAligned = {false, false, true, true, true, true, true, true};
    table.labelColumns = 2;
    // Cells follow the order of headers and rightAligned, so a column added or moved must change
    // in all three. Without sensitivity the reduced cost stays blank, since 0.00 would read as a
    // real answer.
    for (const solve::ProductionResult& p : result.productions)
        table.rows.push_back({p.id, p.name, QString::number(p.numberToMake), QString::number(p.minimum),
                              QString::number(p.maximum), Money(p.unitProfit),
                              result.hasSensitivity ? Money(p.reducedCost) : QString(),
                              CSolveResultPane::RangeText(p.profitRange)});
    return table;
}

paged_tables::Table MaterialTable(const solve::Result& result) {
    paged_tables::Table table;
    table.title = solve_result::kPrintMaterials;
    table.headers = {QStringLiteral("ID"),    QStringLiteral("Name"),    QStringLiteral("Used"),
                     QStringLiteral("Available"), QStringLiteral("Slack"), solve_result::kBinding,
                     QStringLiteral("Shadow price"), QStringLiteral("Available range")};
    table.rightAligned = {false, false, true, true, true, false, true, true};
    table.labelColumns = 2;
    // The binding mark comes from the result's own flag, not from the printed slack: a slack of
    // 0.004 also shows as 0.00.
    for (const solve::MaterialResult& m : result.materials)
        table.rows.push_back({m.id, m.name, Money(m.used), Money(m.available), Money(m.slack),
                              m.binding ? solve_result::kBinding : QString(),
                              result.hasSensitivity ? Money(m.shadowPrice) : QString(),
                              CSolveResultPane::RangeText(m.availableRange)});
    return table;
}

// The chart as the pane draws it, scaled to the page.
void PaintChart(const solve::Result& result, QPainter& painter, const QRectF& area) {
    // The scene owns the chart once it is added, so both go when this function returns.
    QGraphicsScene scene;
    auto* chart = new QChart;
    scene.addItem(chart);
    // The scene is rendered once, straight away; an animated chart could be caught partway.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    const int bars = FillMaterialUseChart(*chart, result);
    // The chart is filled first because its height depends on the number of bars. The floor of 500
    // keeps it no flatter than 2:1; drawn into an area 600 wide and 600 high, a 1000 by 500 chart
    // becomes 600 by 300.
    const QSizeF size(1000, std::max(500, solve_result::kChartFrameHeight + solve_result::kChartRowHeight * bars));
    chart->resize(size);
    scene.render(&painter, area, QRectF(QPointF(0, 0), size), Qt::KeepAspectRatio);
}

// The painter holds a reference, not a copy: the result must outlive every call made through it.
plan_print::PagePainter Pages(const solve::Result& result) {
    return [&result](QPagedPaintDevice& device) { return Paint(result, device); };
}

}  // namespace

QString Name(const solve::Result& result) { return solve_result::kPrintName.arg(result.planName); }

int Paint(const solve::Result& result, QPagedPaintDevice& device) {
    paged_tables::Document document;
    document.heading = Name(result);
    document.lines = CSolveResultPane::SummaryLines(result);
    // A result without a plan prints just its heading and summary lines.
    if (result.hasPlan) {
        document.tables = {ProductionTable(result), MaterialTable(result)};
        if (result.hasSensitivity) document.lines << solve_result::kPrintSensitivityNote;
        // Capturing by reference is enough here, as the document is painted before this function
        // returns.
        if (!result.materials.empty())
            document.lastPage = [&result](QPainter& painter, const QRectF& area) { PaintChart(result, painter, area); };
    }
    return paged_tables::Paint(document, device);
}

bool Print(const solve::Result& result, QWidget* parent) { return plan_print::PrintPages(Name(result), Pages(result), parent); }

void Preview(const solve::Result& result, QWidget* parent) {
    plan_print::PreviewPages(Name(result), Pages(result), parent);
}

bool ExportPdf(const solve::Result& result, const QString& planPath) {
    return plan_print::ExportPdfPages(Name(result), Pages(result), planPath);
}

// Takes the target file from the caller, while ExportPdf passes on just the plan's path.
int WritePdf(const solve::Result& result, const QString& path, QString* error, const QString& planPath) {
    return plan_print::WritePdfPages(Name(result), Pages(result), path, error, planPath);
}

}  // namespace result_print

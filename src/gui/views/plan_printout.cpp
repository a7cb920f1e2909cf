// SPDX-License-Identifier: MIT
#include "views/plan_printout.h"

#include "platform/text_edge.h"
#include "text/number.h"
#include "views/paged_tables.h"
#include "views/plan_matrix_model.h"
#include "views/plan_printout_constants.h"

namespace {

using paged_tables::Table;

// Turns a plan into two tables of text, the productions and the matrix, and hands them to
// paged_tables for layout and painting. The matrix texts come from a temporary PlanMatrixModel.
// Nothing but the reference to the plan is kept between calls, so the plan must outlive the
// printout.
QString Fixed2(float value) {
    return QString::fromStdString(tarnwick::FormatFixed2(static_cast<double>(value), 0));
}

Table ProductionsTable(const tarnwick::Plan& plan) {
    Table table;
    table.title = kPrintProductionsTitle;
    table.headers = kPrintProductionColumns;
    // One entry per column, in the order the rows are filled below: ID and name to the left, the
    // six numbers to the right.
    table.rightAligned = {false, false, true, true, true, true, true, true};
    table.labelColumns = 2;
    for (const tarnwick::Production* p = plan.productions.head; p; p = p->next) {
        int resources = 0;
        // Counts entries, so an ingredient name listed twice counts twice.
        for (const tarnwick::Material* i = p->ingredients.head; i; i = i->next) ++resources;
        table.rows.push_back({platform::ToQString(p->id), platform::ToQString(p->name), QString::number(p->minimum),
                              QString::number(p->maximum), Fixed2(p->price), Fixed2(p->cost),
                              Fixed2(p->price - p->cost), QString::number(resources)});
    }
    return table;
}

// The matrix with the list's own texts, so paper and screen agree.
Table MatrixTable(const tarnwick::Plan& plan) {
    PlanMatrixModel model;
    // Has to come before FillRows, because it discards the rows.
    model.BuildColumns(plan.productions);
    model.FillRows(plan.productions, plan.materials);
    Table table;
    table.title = kPrintMatrixTitle;
    table.labelColumns = 1;
    // Leaves out the resource names and the available column: four productions make six columns,
    // of which four are counted.
    table.countedColumns = plan.productions.count;
    table.countedFormat = kPrintMatrixBandFormat;
    for (int c = 0; c < model.columnCount(); ++c) {
        table.headers << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().trimmed();
        table.rightAligned.push_back(c > 0);
    }
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model.columnCount(); ++c) row << model.CellText(r, c).trimmed();
        table.rows.push_back(row);
    }
    return table;
}

}  // namespace

PlanPrintout::PlanPrintout(const tarnwick::Plan& plan) : plan_(plan) {}

PlanPrintout::~PlanPrintout() = default;

// `made` stays invalid, so the pages carry the time of painting, and without `lastPage` nothing
// follows the tables.
int PlanPrintout::Paint(QPagedPaintDevice& device) const {
    paged_tables::Document document;
    document.heading = platform::ToQString(plan_.name);
    document.tables = {ProductionsTable(plan_), MatrixTable(plan_)};
    return paged_tables::Paint(document, device);
}

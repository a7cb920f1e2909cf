// SPDX-License-Identifier: MIT
// The reports as text, CSV and JSON.
#include <cmath>

#include "export/report_grid.h"
#include "export/result_csv.h"
#include "text/json.h"
#include "text/text_table.h"

namespace tarnwick {

using namespace report_detail;

namespace {

// A heading and the rows under it as one table, each column as wide as its widest
// cell, numbers to the right.
void PutTable(std::string& out, const std::vector<const Row*>& rows) {
    TextTable table(true);
    std::vector<std::vector<std::string>> lines;
    for (const Row* row : rows) {
        // The reference is good for this row only: the next emplace_back may move the lines.
        std::vector<std::string>& line = lines.emplace_back();
        for (size_t c = 0; c < row->cells.size(); ++c) {
            line.push_back(OnOneLine(ScreenText(row->cells[c])));
            const Cell::Kind kind = row->cells[c].kind;
            // One number cell in a column is enough to align it; heading and empty cells do not
            // ask for it, so a blank among numbers changes nothing.
            if (kind == Cell::Kind::Money || kind == Cell::Kind::Number || kind == Cell::Kind::Count)
                table.AlignRight(c);
        }
    }
    out += table.Lines(lines);
}

}  // namespace

// Walks the rows in order and gathers each heading with the body rows right after it into one
// table, since the column widths depend on all of them together. Other rows go out as a single
// line.
std::string ReportText(const SolverReports& reports, SolverReport report) {
    const Grid grid = ReportGrid(reports, report);
    std::string out;
    // The loop header has no step: the table branch leaves i on the first row after the table, and
    // a further step would drop that row.
    for (size_t i = 0; i < grid.rows.size();) {
        const Row& row = grid.rows[i];
        if (row.kind == Row::Kind::Heading) {
            // Pointers into grid.rows stay valid because the grid is const and outlives the table.
            std::vector<const Row*> table{&row};
            for (++i; i < grid.rows.size() && grid.rows[i].kind == Row::Kind::Body; ++i) table.push_back(&grid.rows[i]);
            PutTable(out, table);
            continue;
        }
        // Title, Line and Section rows carry one cell, so the first is the whole row; front()
        // needs them to have it.
        if (row.kind == Row::Kind::Blank) out += "\n";
        else out += OnOneLine(ScreenText(row.cells.front())) + "\n";
        ++i;
    }
    return out;
}

std::string ReportCsv(const SolverReports& reports, SolverReport report) {
    std::string out;
    // The temporary grid lives to the end of the loop because the range is its member, bound
    // directly.
    for (const Row& row : ReportGrid(reports, report).rows) {
        std::vector<std::string> fields;
        // Takes the spreadsheet's form and not the screen's, so an unbounded side is 1E+30 here
        // where ReportText says "no limit".
        for (const Cell& cell : row.cells) fields.push_back(SpreadsheetText(cell));
        PutCsvRow(out, fields);
    }
    return out;
}

namespace {


// Each item of `items` an object of its own, written by `put`.
template <typename Item, typename Put>
void PutObjects(JsonWriter& json, std::string_view key, const std::vector<Item>& items, Put put) {
    // An empty list still writes its key, with an empty array. The index is passed on for lookups
    // beside the item, as PutAnswer does with Original.
    json.Key(key).BeginArray();
    for (size_t i = 0; i < items.size(); ++i) {
        json.BeginObject();
        put(items[i], i);
        json.EndObject();
    }
    json.EndArray();
}

// The word for holds comes from the same range and value as the two allowances, so the three
// agree.
void PutRangeMembers(JsonWriter& json, const Range& range, double today, const Range& totals) {
    json.Number("allowableIncrease", Increase(range, today))
        .Number("allowableDecrease", Decrease(range, today))
        .Number("totalProfitAtLowEnd", totals.low)
        .Number("totalProfitAtHighEnd", totals.high)
        .Word("holds", HoldsName(HoldsFor(range, today)));
}

void PutAnswer(JsonWriter& json, const SolverReports& r) {
    // Empty as soon as one original value is unknown; NaN is then passed on, as it is for the
    // relaxation's figures without ranging.
    const std::optional<double> original = OriginalProfit(r);
    json.Number("seconds", r.answer.seconds)
        .Whole("nodes", r.answer.nodes)
        .Number("originalTotalProfit", original ? *original : double(NAN))
        .Number("totalProfit", r.answer.totalProfit);
    // The bound is a member only when the solve stopped early, so a reader must not count on the
    // key.
    if (!Optimal(r)) json.Number("bound", r.answer.bound);
    json.Number("relaxationProfit", Ranged(r) ? r.answer.relaxationProfit : NAN)
        .Bool("differsFromRelaxation", PlanDiffersFromRelaxation(r));
    PutObjects(json, "productions", r.answer.productions, [&](const ReportProduction& x, size_t i) {
        const std::optional<int> before = Original(r, i);
        json.String("id", x.id)
            .String("name", x.name)
            .Number("originalValue", before ? double(*before) : NAN)
            .Whole("finalValue", x.numberToMake)
            .Number("relaxationValue", Ranged(r) ? x.relaxedNumber : NAN);
    });
    PutObjects(json, "materials", r.answer.materials, [&](const ReportMaterial& x, size_t) {
        json.String("id", x.id)
            .String("name", x.name)
            .Number("used", x.used)
            .Number("available", x.available)
            .Bool("binding", x.binding)
            .Number("slack", x.slack);
    });
}

void PutSensitivity(JsonWriter& json, const SolverReports& r) {
    json.Bool("ranged", Ranged(r))
        .Number("relaxationProfit", Ranged(r) ? r.answer.relaxationProfit : NAN)
        .Number("totalProfit", r.answer.totalProfit)
        .Bool("degenerate", Ranged(r) && r.answer.degenerate);
    // Empty lists for an answer without ranging, so that the arrays are present in either case.
    // Being const like the answer's own lists, they let the choice below pick one by reference,
    // without a copy.
    const std::vector<ReportProduction> none;
    const std::vector<ReportMaterial> noMaterials;
    PutObjects(json, "productions", Ranged(r) ? r.answer.productions : none, [&](const ReportProduction& x, size_t) {
        json.String("id", x.id)
            .String("name", x.name)
            .Number("finalValue", x.relaxedNumber)
            .Number("reducedCost", x.reducedCost)
            .Number("objectiveCoefficient", x.unitProfit);
        PutRangeMembers(json, RangeOf(x.profitRange), x.unitProfit, x.profitRangeTotalProfit);
    });
    PutObjects(json, "materials", Ranged(r) ? r.answer.materials : noMaterials, [&](const ReportMaterial& x, size_t) {
        json.String("id", x.id)
            .String("name", x.name)
            .Number("finalValue", x.relaxedUse)
            .Number("shadowPrice", x.shadowPrice)
            .Number("available", x.available);
        PutRangeMembers(json, RangeOf(x.availableRange), x.available, x.availableRangeTotalProfit);
    });
    // Stays empty without ranging. Productions with no active bound are left out here, because
    // BoundValue and the word for the bound would treat them as held at their maximum.
    std::vector<ReportProduction> held;
    if (Ranged(r))
        for (const ReportProduction& p : r.answer.productions)
            if (p.activeBound != BoundKind::None) held.push_back(p);
    PutObjects(json, "bounds", held, [&](const ReportProduction& x, size_t) {
        json.String("id", x.id)
            .String("name", x.name)
            .Word("bound", x.activeBound == BoundKind::Minimum ? "minimum" : "maximum")
            .Number("finalValue", x.relaxedNumber)
            .Number("dual", x.boundDual)
            .Number("value", BoundValue(x));
        PutRangeMembers(json, x.boundRange, BoundValue(x), x.boundRangeTotalProfit);
    });
}

// These figures belong to the plan with whole numbers, so nothing here depends on Ranged.
void PutLimits(JsonWriter& json, const SolverReports& r) {
    json.Number("totalProfit", r.answer.totalProfit);
    PutObjects(json, "productions", r.answer.productions, [&](const ReportProduction& x, size_t) {
        json.String("id", x.id)
            .String("name", x.name)
            .Whole("value", x.numberToMake)
            .Whole("lowerLimit", x.lowestNumber)
            .Number("totalProfitAtLowerLimit", x.totalProfitAtLowest)
            .Whole("upperLimit", x.highestNumber)
            .Number("totalProfitAtUpperLimit", x.totalProfitAtHighest);
    });
}

}  // namespace

std::string ReportJson(const SolverReports& r, SolverReport report) {
    // Indexed by the enum's value, so the names must keep the enumerators' order.
    static constexpr const char* kNames[] = {"answer", "sensitivity", "limits"};
    JsonWriter json(JsonLayout::Lists);
    json.BeginObject()
        .Word("report", kNames[static_cast<int>(report)])
        .String("plan", r.answer.planName)
        .Word("status", Optimal(r) ? "optimal" : "stoppedWithPlan");
    // The members above are common to the three reports; the chosen function adds its own to the
    // object that is still open.
    switch (report) {
    case SolverReport::Answer: PutAnswer(json, r); break;
    case SolverReport::Sensitivity: PutSensitivity(json, r); break;
    case SolverReport::Limits: PutLimits(json, r); break;
    }
    json.EndObject();
    return json.Finish();
}

}  // namespace tarnwick

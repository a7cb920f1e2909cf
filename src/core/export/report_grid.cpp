// SPDX-License-Identifier: MIT
// The reports' grids: the Answer, Sensitivity and Limits reports cell by cell.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "export/report_grid.h"
#include "export/result_csv.h"
#include "text/number.h"

namespace tarnwick {

namespace report_detail {

// Lays out the Answer, Sensitivity and Limits reports as grids of typed cells, apart from how an
// output format writes them. ReportGrid picks the builder; the builder adds rows from top to
// bottom, and a table is a Heading row followed at once by its Body rows, with cells in the
// heading's order. Cells keep raw numbers with a kind, and ScreenText or SpreadsheetText turns
// them into text later. The small helpers for ranges, bounds and original values settle which
// figures exist, so that the grids and their other users agree on them.
bool Optimal(const SolverReports& r) { return r.answer.status == protocol::SolveStatus::Optimal; }
bool Ranged(const SolverReports& r) { return r.answer.hasRanging; }
// An original list shorter than the productions is allowed: the entries it lacks count as unknown,
// as an empty entry does.
std::optional<int> Original(const SolverReports& r, size_t i) {
    return i < r.original.size() ? r.original[i] : std::nullopt;
}
Range RangeOf(const std::optional<Range>& range) { return range.value_or(Range{}); }

// The spreadsheet's infinity, which its Solver prints for an unbounded side.
constexpr double kSpreadsheetInfinity = 1e30;

// The tolerance grows with today's value but does not fall below 1e-9: against 5000 a gap of up to
// 0.000005 is nothing, against 0.2 one of up to 0.000000001.
bool Nothing(double amount, double today) { return std::fabs(amount) <= 1e-9 * std::max(1.0, std::fabs(today)); }

Cell Money(double value) { return {Cell::Kind::Money, {}, value}; }     // a plan's two-decimal figure
Cell Number(double value) { return {Cell::Kind::Number, {}, value}; }   // a relaxation's figure
// Held as a double, which is exact for whole numbers up to 2^53; ScreenText and SpreadsheetText
// cast it back, so that it prints without decimals.
Cell Count(long long value) { return {Cell::Kind::Count, {}, static_cast<double>(value)}; }
Cell Blank() { return {}; }

std::string Fixed(double value) { return FormatFixed2(value, 0); }

// A relaxation's figure on screen: six significant digits, at least two decimals
// where a plan's figure has them, without trailing zeros.
std::string Significant(double value) {
    const double magnitude = std::fabs(value);
    // Digits before the point, taken as 1 for magnitudes below 1 so that log10 never sees 0.
    // 1234.5678 has 4, which gives 2 decimals and 1234.57; 12.5 has 2, which gives 4 decimals,
    // 12.5000, trimmed to 12.5. Infinity has no digit count that fits an int, so ScreenText deals
    // with it before calling.
    int digits = magnitude < 1 ? 1 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
    const int decimals = std::clamp(6 - digits, 2, 6);
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // There are at least two decimals, so the trimming stops at the point at the latest and cannot
    // eat zeros of the whole part: 100.000 becomes 100.
    std::string text(buffer, written.ptr);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    // A tiny negative value rounds to -0.00000, which trims to -0.
    return text == "-0" ? "0" : text;
}

std::string ScreenText(const Cell& cell) {
    switch (cell.kind) {
    case Cell::Kind::Empty: return {};
    case Cell::Kind::Text: return cell.text;
    case Cell::Kind::Count: return std::to_string(static_cast<long long>(cell.number));
    case Cell::Kind::Money:
    case Cell::Kind::Number:
        if (std::isinf(cell.number)) return "no limit";
        return cell.kind == Cell::Kind::Money ? Fixed(cell.number) : Significant(cell.number);
    }
    return {};
}

// A number as a spreadsheet holds it: infinite sides as its 1E+30.
std::string SpreadsheetNumber(double value) {
    if (std::isinf(value)) return value > 0 ? "1E+30" : "-1E+30";
    // A finite figure of 1E+30 or beyond already means infinity to the spreadsheet, so it is
    // written the same way.
    if (std::fabs(value) >= kSpreadsheetInfinity) return value > 0 ? "1E+30" : "-1E+30";
    // Negative zero equals 0, so this drops its sign; a NaN ends as an empty text through
    // CsvNumber.
    return CsvNumber(value == 0 ? 0.0 : value);
}

std::string SpreadsheetText(const Cell& cell) {
    switch (cell.kind) {
    case Cell::Kind::Empty: return {};
    case Cell::Kind::Text: return cell.text;
    case Cell::Kind::Count: return std::to_string(static_cast<long long>(cell.number));
    case Cell::Kind::Money:
    case Cell::Kind::Number: return SpreadsheetNumber(cell.number);
    }
    return {};
}

std::string HoldsText(PriceHolds holds) {
    switch (holds) {
    case PriceHolds::BothWays: return {};
    case PriceHolds::DecreaseOnly: return "holds for a decrease only";
    case PriceHolds::IncreaseOnly: return "holds for an increase only";
    case PriceHolds::TodayOnly: return "holds at today's value only";
    }
    return {};
}

const char* HoldsName(PriceHolds holds) {
    switch (holds) {
    case PriceHolds::BothWays: return "bothWays";
    case PriceHolds::DecreaseOnly: return "decreaseOnly";
    case PriceHolds::IncreaseOnly: return "increaseOnly";
    case PriceHolds::TodayOnly: return "todayOnly";
    }
    return "";
}

// Twelve significant digits: a difference of two figures keeps their last bits' noise.
double Tidy(double value) {
    // Infinite sides must pass through unchanged, since ScreenText and SpreadsheetNumber recognise
    // them by isinf.
    if (!std::isfinite(value)) return value;
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 12);
    // 0.3 - 0.1 gives 0.19999999999999998; at twelve digits that is 0.2, which is read back as the
    // nearest double. Starting from value keeps the figure if the reading fails.
    double tidy = value;
    std::from_chars(text, written.ptr, tidy);
    return tidy;
}

double Increase(const Range& range, double today) { return Tidy(range.high - today); }
double Decrease(const Range& range, double today) { return Tidy(today - range.low); }

// The columns every ranged row ends with: the range as the spreadsheet gives it, the
// total profit at each end, and where a range ends at today's value, on which side
// the price holds.
void PutRangeCells(std::vector<Cell>& cells, const Range& range, double today, const Range& totals) {
    // Five cells in the order of kRangeHeadings: the upper side comes first for the allowances,
    // but the lower end first for the profits.
    cells.push_back(Number(Increase(range, today)));
    cells.push_back(Number(Decrease(range, today)));
    cells.push_back(Number(totals.low));
    cells.push_back(Number(totals.high));
    cells.push_back(TextCell(HoldsText(HoldsFor(range, today))));
}

std::string ResultLine(const SolverReports& r) {
    if (Optimal(r)) return "Result: Optimal plan: no plan earns more, and every minimum, maximum and material is kept.";
    // Only a solve that stopped early needs the bound, which caps what a better plan, not yet
    // found, could earn.
    return "Result: Stopped before the optimum was proved: the best plan found, which keeps every minimum, maximum "
           "and material; no plan earns more than " +
           Fixed(r.answer.bound) + ".";
}

std::string WholeNumbersLine(const SolverReports& r) {
    return "The plan with whole numbers differs from the relaxation's: its total profit is " + Fixed(r.answer.totalProfit) +
           ", the relaxation's " + Fixed(r.answer.relaxationProfit) +
           "; the Sensitivity report belongs to the relaxation.";
}

// One unknown original leaves the whole total unknown, since a partial sum would pass for the
// plan's profit.
std::optional<double> OriginalProfit(const SolverReports& r) {
    double profit = 0;
    for (size_t i = 0; i < r.answer.productions.size(); ++i) {
        const std::optional<int> original = Original(r, i);
        if (!original) return std::nullopt;
        profit += r.answer.productions[i].unitProfit * *original;
    }
    // Rounded to two decimals, as the products carry binary noise: 3 made at 19.99 each give
    // 59.97.
    return std::round(profit * 100) / 100;
}

Grid AnswerGrid(const SolverReports& r) {
    Grid g;
    // False whenever the relaxation was not ranged, so the relaxation's extra row, column and
    // closing line appear only for a ranged answer.
    const bool differs = PlanDiffersFromRelaxation(r);
    g.Add(Row::Kind::Title, {TextCell(std::string("Tarnwick Answer Report"))});
    g.Line("Plan: " + ToUtf8(r.answer.planName));
    g.Line(ResultLine(r));
    g.Line("Solver engine: COIN-OR CBC, branch and bound with whole numbers to make");
    g.Line("Solution time: " + Fixed(r.answer.seconds) +
           " seconds; branch-and-bound nodes: " + std::to_string(r.answer.nodes));
    g.Add(Row::Kind::Blank);
    g.Section("Objective Cell (Max)");
    g.Heading({"ID", "Name", "Original Value", "Final Value"});
    const std::optional<double> originalProfit = OriginalProfit(r);
    g.Add(Row::Kind::Body, {Blank(), TextCell(std::string("Total profit")),
                            originalProfit ? Money(*originalProfit) : Blank(),
                            Money(r.answer.totalProfit)});
    if (differs && Ranged(r))
        g.Add(Row::Kind::Body, {Blank(), TextCell(std::string("Total profit of the relaxation")), Blank(),
                                Money(r.answer.relaxationProfit)});
    g.Add(Row::Kind::Blank);
    g.Section("Variable Cells");
    std::vector<std::string> heading{"ID", "Name", "Original Value", "Final Value", "Integer"};
    // The same condition guards the extra cell in the body rows below; if the two parted, rows and
    // headings would no longer line up.
    if (differs && Ranged(r)) heading.push_back("Relaxation Value");
    g.Heading(heading);
    for (size_t i = 0; i < r.answer.productions.size(); ++i) {
        const ReportProduction& p = r.answer.productions[i];
        const std::optional<int> before = Original(r, i);
        // An unknown original gives an empty cell, not 0, which would read as a plan to make none.
        std::vector<Cell> cells{TextCell(p.id), TextCell(p.name), before ? Count(*before) : Blank(),
                                Count(p.numberToMake), TextCell(std::string("Integer"))};
        if (differs && Ranged(r)) cells.push_back(Number(p.relaxedNumber));
        g.Add(Row::Kind::Body, std::move(cells));
    }
    g.Add(Row::Kind::Blank);
    g.Section("Constraints");
    g.Heading({"ID", "Name", "Used", "Available", "Status", "Slack"});
    for (const ReportMaterial& m : r.answer.materials)
        g.Add(Row::Kind::Body, {TextCell(m.id), TextCell(m.name), Money(m.used), Money(m.available),
                                TextCell(std::string(m.binding ? "Binding" : "Not Binding")), Money(m.slack)});
    if (differs && Ranged(r)) {
        g.Add(Row::Kind::Blank);
        g.Line(WholeNumbersLine(r));
    }
    return g;
}

const char* BoundName(BoundKind bound) {
    return bound == BoundKind::Minimum ? "Minimum" : "Maximum";
}

// Whatever is not Minimum yields the maximum, None included, so callers leave out productions
// without an active bound first.
double BoundValue(const ReportProduction& p) {
    return p.activeBound == BoundKind::Minimum ? p.minimum : p.maximum;
}

const std::vector<std::string> kRangeHeadings{"Allowable Increase", "Allowable Decrease", "Total Profit at Low End",
                                              "Total Profit at High End", "Note"};

std::vector<std::string> WithRangeHeadings(std::vector<std::string> headings) {
    headings.insert(headings.end(), kRangeHeadings.begin(), kRangeHeadings.end());
    return headings;
}

Grid SensitivityGrid(const SolverReports& r) {
    Grid g;
    g.Add(Row::Kind::Title, {TextCell(std::string("Tarnwick Sensitivity Report"))});
    g.Line("Plan: " + ToUtf8(r.answer.planName));
    // The tables below rest on the relaxation's ranging, so without it the report ends here with a
    // sentence in their place.
    if (!Ranged(r)) {
        g.Line("No sensitivity: the relaxation (the plan with whole numbers not required) could not be ranged.");
        return g;
    }
    std::string of = "Of the relaxation: the plan with whole numbers not required, total profit " +
                     Significant(r.answer.relaxationProfit) + ".";
    if (PlanDiffersFromRelaxation(r))
        of += " The plan with whole numbers differs from it: its total profit is " + Fixed(r.answer.totalProfit) + ".";
    g.Line(of);
    g.Add(Row::Kind::Blank);
    g.Section("Variable Cells");
    g.Heading(WithRangeHeadings({"ID", "Name", "Final Value", "Reduced Cost", "Objective Coefficient"}));
    for (const ReportProduction& p : r.answer.productions) {
        std::vector<Cell> cells{TextCell(p.id), TextCell(p.name), Number(p.relaxedNumber), Number(p.reducedCost),
                                Number(p.unitProfit)};
        // Today's value is the unit profit, the figure this range varies; for a material it is the
        // amount available, and for a bound the bound's own value.
        PutRangeCells(cells, RangeOf(p.profitRange), p.unitProfit, p.profitRangeTotalProfit);
        g.Add(Row::Kind::Body, std::move(cells));
    }
    g.Add(Row::Kind::Blank);
    g.Section("Constraints");
    g.Heading(WithRangeHeadings({"ID", "Name", "Final Value", "Shadow Price", "Constraint R.H. Side"}));
    for (const ReportMaterial& m : r.answer.materials) {
        std::vector<Cell> cells{TextCell(m.id), TextCell(m.name), Number(m.relaxedUse), Number(m.shadowPrice),
                                Number(m.available)};
        PutRangeCells(cells, RangeOf(m.availableRange), m.available, m.availableRangeTotalProfit);
        g.Add(Row::Kind::Body, std::move(cells));
    }
    g.Add(Row::Kind::Blank);
    g.Section("Bounds");
    // Settled ahead of the rows, so that the section gets either a table or a sentence, not a
    // heading over nothing.
    const bool anyBound = std::any_of(r.answer.productions.begin(), r.answer.productions.end(), [](const ReportProduction& p) {
        return p.activeBound != BoundKind::None;
    });
    if (anyBound) {
        g.Heading(WithRangeHeadings({"ID", "Name", "Bound", "Final Value", "Dual Value", "Bound Value"}));
        for (const ReportProduction& p : r.answer.productions) {
            if (p.activeBound == BoundKind::None) continue;
            std::vector<Cell> cells{TextCell(p.id), TextCell(p.name), TextCell(std::string(BoundName(p.activeBound))),
                                    Number(p.relaxedNumber), Number(p.boundDual), Number(BoundValue(p))};
            // Unlike the other two ranges, boundRange is passed without RangeOf, as it is not an
            // optional.
            PutRangeCells(cells, p.boundRange, BoundValue(p), p.boundRangeTotalProfit);
            g.Add(Row::Kind::Body, std::move(cells));
        }
    } else {
        g.Line("The relaxation holds no production at its maximum, nor at a minimum above 0.");
    }
    g.Add(Row::Kind::Blank);
    g.Line("A reduced cost, shadow price or dual value is what one unit more (made, available, of the bound) adds to "
           "the relaxation's total profit; a negative one is what it takes away.");
    if (r.answer.degenerate)
        g.Line("The relaxation is degenerate: other shadow prices, reduced costs and dual values are equally valid, "
               "and a price marked holds on one side of today's value only.");
    return g;
}

// Takes its figures from the plan with whole numbers alone, so unlike the Sensitivity report it
// has the same tables whether or not the relaxation was ranged.
Grid LimitsGrid(const SolverReports& r) {
    Grid g;
    g.Add(Row::Kind::Title, {TextCell(std::string("Tarnwick Limits Report"))});
    g.Line("Plan: " + ToUtf8(r.answer.planName));
    g.Line("Each production alone, with the other numbers to make held as they are.");
    g.Add(Row::Kind::Blank);
    g.Section("Objective Cell");
    g.Heading({"ID", "Name", "Value"});
    g.Add(Row::Kind::Body, {Blank(), TextCell(std::string("Total profit")), Money(r.answer.totalProfit)});
    g.Add(Row::Kind::Blank);
    g.Section("Variable Cells");
    g.Heading({"ID", "Name", "Value", "Lower Limit", "Objective Result", "Upper Limit", "Objective Result"});
    for (const ReportProduction& p : r.answer.productions)
        g.Add(Row::Kind::Body, {TextCell(p.id), TextCell(p.name), Count(p.numberToMake), Count(p.lowestNumber),
                                Money(p.totalProfitAtLowest), Count(p.highestNumber), Money(p.totalProfitAtHighest)});
    return g;
}

// A value outside the enum gives a grid without rows.
Grid ReportGrid(const SolverReports& reports, SolverReport report) {
    switch (report) {
    case SolverReport::Answer: return AnswerGrid(reports);
    case SolverReport::Sensitivity: return SensitivityGrid(reports);
    case SolverReport::Limits: return LimitsGrid(reports);
    }
    return {};
}

}  // namespace report_detail

using namespace report_detail;

// A side counts as closed when its allowance is nothing beside today's value. Today 10 with a
// range of 10 to 14 has an increase of 4 and a decrease of 0, so the result is IncreaseOnly. The
// test for both sides must come first, or TodayOnly would be reported as DecreaseOnly.
PriceHolds HoldsFor(const Range& range, double today) {
    const bool noIncrease = Nothing(Increase(range, today), today), noDecrease = Nothing(Decrease(range, today), today);
    if (noIncrease && noDecrease) return PriceHolds::TodayOnly;
    if (noIncrease) return PriceHolds::DecreaseOnly;
    if (noDecrease) return PriceHolds::IncreaseOnly;
    return PriceHolds::BothWays;
}

// Without ranging the relaxed numbers are not consulted and the result is a plain false. One
// production is enough to differ: relaxed 2.5 against 2 made does, while 3.0000000001 against 3 is
// within the tolerance of 3e-9.
bool PlanDiffersFromRelaxation(const SolverReports& reports) {
    if (!Ranged(reports)) return false;
    return std::any_of(reports.answer.productions.begin(), reports.answer.productions.end(), [](const ReportProduction& p) {
        return !Nothing(p.relaxedNumber - p.numberToMake, p.numberToMake);
    });
}

}  // namespace tarnwick

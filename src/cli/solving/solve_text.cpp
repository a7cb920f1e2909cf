// SPDX-License-Identifier: MIT
// What `solve` prints for an answer without --json or --csv: the outcome, the two
// tables, and why no plan is possible when none is.
#include <cmath>

#include "solve_commands.h"
#include "text/number.h"
#include "text/text_table.h"

namespace tarnwick::cli {

namespace {

using protocol::SolveStatus;

std::string Fixed(double value) { return FormatFixed2(value, 0); }
// Names, IDs and messages go through OnOneLine because each is printed within a single line of a
// table or list.
std::string Cell(TextView text) { return OnOneLine(ToUtf8(text)); }

// A range in the planner's words; an unbounded side is left open.
std::string RangeText(const protocol::Range& range) {
    // With low 3 and no finite high this gives "from" and the 3; with only high finite, "up to"
    // and that number.
    const bool low = std::isfinite(range.low), high = std::isfinite(range.high);
    if (low && high) return Fixed(range.low) + " to " + Fixed(range.high);
    if (low) return "from " + Fixed(range.low);
    if (high) return "up to " + Fixed(range.high);
    return "any";
}

// The wording follows the kind: a material's limit is an amount, a production's a count of units.
std::string ConflictLimitText(const protocol::ConflictLimit& limit) {
    using Kind = protocol::ConflictLimit::Kind;
    if (limit.kind == Kind::Material)
        return "Material " + Cell(limit.name) + " (ID " + Cell(limit.id) + "): use no more than the " +
               Fixed(limit.limit) + " available";
    const std::string head = "Production " + Cell(limit.name) + " (ID " + Cell(limit.id) + "): ";
    // The limit travels as a double for both kinds. A production's bound is a whole number, so it
    // is cast back to print 40 rather than 40.000000.
    const std::string number = std::to_string(static_cast<long long>(limit.limit));
    if (limit.kind == Kind::Minimum) return head + "make at least the minimum of " + number;
    return head + "make no more than the maximum of " + number;
}

// Why no plan is possible, beyond the simple reasons: the limits that conflict.
std::string ConflictText(const protocol::SolveAnswer& answer) {
    // Here the limits can be met together in fractions, so there is no set of conflicting limits
    // to name and the list is not looked at.
    if (answer.wholeNumbersOnly)
        return "Every limit can be met with fractions of a unit, but no whole numbers to make meet them all at "
               "once.\n";
    // Without a known conflict nothing is added, and the problems already listed stand as the
    // whole explanation.
    if (answer.conflict.empty()) return {};
    // The sentence is true only of a smallest conflicting set, where dropping any single limit
    // frees the rest. The solver has to deliver such a set; nothing is tested here.
    std::string out = "These limits cannot all be met together; without any one of them the rest could be met "
                      "(allowing fractions of a unit):\n";
    for (const protocol::ConflictLimit& limit : answer.conflict) out += "  " + ConflictLimitText(limit) + "\n";
    return out;
}

// The optional columns hang on two flags. Heading and rows must add them under the same flags and
// in the same order, or cells would stand under the wrong heading.
std::string ProductionTable(const protocol::SolveAnswer& answer) {
    const bool prices = answer.hasSensitivity, ranges = answer.hasRanging;
    TextTable table;
    std::vector<std::string> heading{"Production", "ID", "Make", "Minimum", "Maximum", "Unit profit"};
    if (prices) heading.push_back("Reduced cost");
    if (ranges) heading.push_back("Unit profit range");
    // Columns count from 0. The numbers are 2 to 5, and with prices also 6, the reduced cost. The
    // range is words and stays on the left, even when it takes column 6 because there are no
    // prices.
    for (size_t c = 2; c < 6 + (prices ? 1 : 0); ++c) table.AlignRight(c);
    std::vector<std::vector<std::string>> rows{heading};
    for (const auto& p : answer.productions) {
        rows.push_back({Cell(p.name), Cell(p.id), std::to_string(p.numberToMake), std::to_string(p.minimum),
                        std::to_string(p.maximum), Fixed(p.unitProfit)});
        if (prices) rows.back().push_back(Fixed(p.reducedCost));
        // A range that was never set is shown as a default Range instead of being read while
        // empty.
        if (ranges) rows.back().push_back(RangeText(p.profitRange.value_or(protocol::Range{})));
    }
    return table.Lines(rows);
}

std::string MaterialTable(const protocol::SolveAnswer& answer) {
    const bool prices = answer.hasSensitivity, ranges = answer.hasRanging;
    TextTable table;
    std::vector<std::string> heading{"Material", "ID", "Used", "Available", "Slack", "Binding"};
    if (prices) heading.push_back("Shadow price");
    if (ranges) heading.push_back("Available range");
    for (size_t c : {2, 3, 4}) table.AlignRight(c);
    // Column 5, Binding, holds words and breaks the run of numbers, so the shadow price in column
    // 6 is aligned separately.
    if (prices) table.AlignRight(6);
    std::vector<std::vector<std::string>> rows{heading};
    for (const auto& m : answer.materials) {
        rows.push_back({Cell(m.name), Cell(m.id), Fixed(m.used), Fixed(m.available), Fixed(m.slack),
                        m.binding ? "yes" : "no"});
        if (prices) rows.back().push_back(Fixed(m.shadowPrice));
        if (ranges) rows.back().push_back(RangeText(m.availableRange.value_or(protocol::Range{})));
    }
    return table.Lines(rows);
}

}  // namespace

// Only the two outcomes with a plan leave the switch and reach the tables; the others return from
// inside it, since they have no numbers to make.
std::string SolveAnswerText(const protocol::SolveAnswer& answer) {
    std::string out;
    switch (answer.status) {
    case SolveStatus::Optimal: out += "Optimal plan: total profit " + Fixed(answer.totalProfit) + "\n"; break;
    case SolveStatus::StoppedWithPlan:
        // Profit and bound together show how much could still be gained: with 90 found and a bound
        // of 100, the optimum lies somewhere from 90 to 100.
        out += "Stopped before the optimum was proved. Best plan found: total profit " + Fixed(answer.totalProfit) +
               " (no plan earns more than " + Fixed(answer.bound) + ")\n";
        break;
    case SolveStatus::StoppedWithoutPlan:
    case SolveStatus::Failed: return "Stopped before any plan was found.\n";
    case SolveStatus::Infeasible:
        out += "No plan is possible:\n";
        for (const protocol::Problem& problem : answer.problems) out += "  " + Cell(problem.message) + "\n";
        // Only an infeasible plan gets the conflict text; one that cannot be solved gets its
        // problems alone.
        return out + ConflictText(answer);
    case SolveStatus::NotSolvable:
        out += "The plan cannot be solved:\n";
        for (const protocol::Problem& problem : answer.problems) out += "  " + Cell(problem.message) + "\n";
        return out;
    }
    // The blank line belongs to the table, so an empty list leaves out both.
    if (!answer.productions.empty()) out += "\n" + ProductionTable(answer);
    if (!answer.materials.empty()) out += "\n" + MaterialTable(answer);
    // Ranging is tested first because its note also covers reduced costs and shadow prices; the
    // shorter note is for prices without ranges. Either one warns that these figures belong to the
    // plan with fractions allowed, not to the whole numbers in the Make column.
    if (answer.hasRanging)
        out += "\nReduced costs, shadow prices and ranges are those of the plan with whole numbers not required:\n"
               "a shadow price holds over its material's available range, and the same productions stay at their\n"
               "bounds over each unit profit range.\n";
    else if (answer.hasSensitivity)
        out += "\nReduced costs and shadow prices are those of the plan with whole numbers not required.\n";
    return out;
}

}  // namespace tarnwick::cli

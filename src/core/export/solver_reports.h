// SPDX-License-Identifier: MIT
#pragma once
// The three reports of a solve, laid out as a spreadsheet's Solver lays them out:
// Answer (the plan found), Sensitivity (of the relaxation, the same plan with whole
// numbers not required) and Limits (each production alone, the others held). Each
// comes as text for the screen, as CSV and as JSON, and all three go into the
// reports workbook. `tarnwick-cli report` fills SolverReports from its solve; the
// application fills it from the solve's JSON answer.
//
// An unbounded side of a range is infinite: "no limit" on screen, 1E+30 in the CSV
// and the workbook (as a spreadsheet prints it), null in the JSON.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "text/text.h"
#include "text/text_file.h"

namespace tarnwick {

struct ReportRange {
    double low = -HUGE_VAL;
    double high = HUGE_VAL;
};

struct ReportProduction {
    Text id;
    Text name;
    int minimum = 0;
    int maximum = 0;
    double unitProfit = 0;
    // The number to make before the solve, when there is one (the plan's workbook
    // holds 0 in every decision cell), and the plan's number.
    std::optional<int> original;
    int numberToMake = 0;
    // Of the relaxation: its number to make, the reduced cost (what one more unit made
    // would add to its total profit), the unit profits over which its basis stays
    // optimal and its total profit at each end.
    double relaxedNumber = 0;
    double reducedCost = 0;
    ReportRange profitRange;
    ReportRange profitRangeTotalProfit;
    // The minimum or maximum the relaxation holds this production at, if any: its dual
    // holds over `boundRange` of the bound.
    enum class Bound { None, Minimum, Maximum };
    Bound activeBound = Bound::None;
    double boundDual = 0;
    ReportRange boundRange;
    ReportRange boundRangeTotalProfit;
    // With the other numbers to make held: the fewest and the most, and the total
    // profit there.
    int lowestNumber = 0;
    int highestNumber = 0;
    double totalProfitAtLowest = 0;
    double totalProfitAtHighest = 0;
};

struct ReportMaterial {
    Text id;
    Text name;
    double available = 0;
    double used = 0;  // by the plan
    double slack = 0;
    bool binding = false;
    // Of the relaxation: its use, the shadow price, the amounts available over which
    // the price holds and the total profit at each end.
    double relaxedUse = 0;
    double shadowPrice = 0;
    ReportRange availableRange;
    ReportRange availableRangeTotalProfit;
};

// What the reports need of a solve that found a plan.
struct SolverReports {
    Text planName;
    bool optimal = true;  // false: stopped with the best plan found
    double totalProfit = 0;
    double bound = 0;  // when stopped: no plan earns more
    double seconds = 0;
    long long nodes = 0;
    bool hasSensitivity = false;  // the relaxation was ranged: every field "of the relaxation" is set
    double relaxationProfit = 0;
    bool degenerate = false;  // the relaxation's basis is degenerate: other prices are equally valid
    std::vector<ReportProduction> productions;  // the plan's list order
    std::vector<ReportMaterial> materials;      // the plan's list order
};

enum class SolverReport { Answer, Sensitivity, Limits };

// Where a price holds when its range ends at today's value (degeneracy, or a bound).
enum class PriceHolds { BothWays, DecreaseOnly, IncreaseOnly, TodayOnly };
PriceHolds HoldsFor(const ReportRange& range, double today);

// True where a number of the whole-number plan differs from the relaxation's.
bool PlanDiffersFromRelaxation(const SolverReports& reports);

std::string ReportText(const SolverReports& reports, SolverReport report);
std::string ReportCsv(const SolverReports& reports, SolverReport report);  // RFC 4180, CR LF
std::string ReportJson(const SolverReports& reports, SolverReport report);

// "NAME reports.xml" in the plan file's folder, NAME the file's name without ".tkw".
Text ReportsWorkbookPathFor(TextView planPath);

// Writes the three reports, a worksheet each, as an XML Spreadsheet 2003 workbook,
// safely (see SafeFileWriter). On failure returns false and, when given, `reason`
// receives the system's reason.
bool WriteReportsWorkbook(const SolverReports& reports, TextView path, std::string* reason = nullptr,
                          const SafeFileOptions& options = {});

// Writes the reports workbook at ReportsWorkbookPathFor(planPath), no more readable than
// the plan file and never through another user's link (see WorkbookFileOptions). A path
// that leads to the plan file or to its own workbook (a link at that name) is refused,
// and nothing is written.
bool SaveReportsWorkbook(const SolverReports& reports, TextView planPath, std::string* reason = nullptr);

}  // namespace tarnwick

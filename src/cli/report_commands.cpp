// SPDX-License-Identifier: MIT
#include "report_commands.h"

#include <csignal>
#include <cstdio>
#include <string>

#include "export/solver_reports.h"
#include "solve_commands.h"
#include "solver/plan_solver.h"

namespace tarnwick::cli {

namespace {

using solver::SolveResult;

// Ctrl-C stops the search; the reports are of the best plan found.
solver::CancelToken interrupted;
// Solves a plan and presents the result as spreadsheet-style reports, printed as text, JSON or CSV
// and, on request, saved as a workbook. Report checks the options, loads the plan, builds its
// model and solves it; ReportsOf then copies the result into the SolverReports that both the
// printing and the workbook code take. From before the load until the solve returns, SIGINT is
// directed to a handler that cancels the token shared with the search. The exit status is that of
// the solve unless reading or writing fails.
extern "C" void OnReportInterrupt(int) { interrupted.Cancel(); }

ReportRange Range(const solver::ValueRange& range) { return {range.low, range.high}; }

ReportProduction::Bound BoundOf(solver::ProductionResult::Bound bound) {
    // There is no default case, so compilers that check enum switches can point here when the
    // solver gains another kind of bound.
    switch (bound) {
    case solver::ProductionResult::Bound::None: return ReportProduction::Bound::None;
    case solver::ProductionResult::Bound::Minimum: return ReportProduction::Bound::Minimum;
    case solver::ProductionResult::Bound::Maximum: return ReportProduction::Bound::Maximum;
    }
    return ReportProduction::Bound::None;
}

// The reports of a result that holds a plan. The plan file holds no numbers to make,
// and its workbook starts every decision cell at 0: those are the original values.
SolverReports ReportsOf(const solver::PlanModel& model, const SolveResult& result) {
    SolverReports reports;
    reports.planName = model.planName;
    // False when the search stopped with a plan in hand; the bound copied below then tells how
    // much profit a better plan could reach at most.
    reports.optimal = result.status == solver::SolveStatus::Optimal;
    reports.totalProfit = result.totalProfit;
    reports.bound = result.bound;
    reports.seconds = result.seconds;
    reports.nodes = result.nodes;
    // Taken from hasRanging, not from the result's own hasSensitivity: a result can have reduced
    // costs and shadow prices without ranges, and the reports need both.
    reports.hasSensitivity = result.hasRanging;
    reports.relaxationProfit = result.relaxationProfit;
    reports.degenerate = result.degenerate;
    for (const solver::ProductionResult& p : result.productions) {
        // The reference is used only within this round, as the next emplace_back may move the
        // elements.
        ReportProduction& r = reports.productions.emplace_back();
        r.id = p.id;
        r.name = p.name;
        r.minimum = p.minimum;
        r.maximum = p.maximum;
        r.unitProfit = p.unitProfit;
        r.original = 0;
        r.numberToMake = p.numberToMake;
        // Comes from the relaxation, where whole numbers are not required, so it can differ from
        // numberToMake.
        r.relaxedNumber = p.relaxedNumber;
        r.reducedCost = p.reducedCost;
        r.profitRange = Range(p.profitRange);
        r.profitRangeTotalProfit = Range(p.profitRangeTotalProfit);
        r.activeBound = BoundOf(p.activeBound);
        r.boundDual = p.boundDual;
        r.boundRange = Range(p.boundRange);
        r.boundRangeTotalProfit = Range(p.boundRangeTotalProfit);
        r.lowestNumber = p.lowestNumber;
        r.highestNumber = p.highestNumber;
        r.totalProfitAtLowest = p.totalProfitAtLowest;
        r.totalProfitAtHighest = p.totalProfitAtHighest;
    }
    for (const solver::MaterialResult& m : result.materials) {
        ReportMaterial& r = reports.materials.emplace_back();
        r.id = m.id;
        r.name = m.name;
        r.available = m.available;
        r.used = m.used;
        r.slack = m.slack;
        r.binding = m.binding;
        // Use under the relaxation, whereas used above belongs to the whole-number plan.
        r.relaxedUse = m.relaxedUse;
        r.shadowPrice = m.shadowPrice;
        r.availableRange = Range(m.availableRange);
        r.availableRangeTotalProfit = Range(m.availableRangeTotalProfit);
    }
    return reports;
}

// The reports workbook beside the plan; a failure says where and why.
bool SaveReports(const SolverReports& reports, const std::string& planPath) {
    std::string reason;
    if (SaveReportsWorkbook(reports, FromUtf8(planPath), &reason)) return true;
    // The save is given the plan's path, so the workbook's own path is worked out again for the
    // message.
    std::fprintf(stderr, "Writing %s failed: %s.\n", ToUtf8(ReportsWorkbookPathFor(FromUtf8(planPath))).c_str(),
                 reason.c_str());
    return false;
}

int Report(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> options;
    if (!SplitArguments(args, {"--time-limit"}, paths, options,
                        {"--answer", "--sensitivity", "--limits", "--json", "--csv", "--workbook"}))
        return kExitUsage;
    bool json = false, csv = false, workbook = false;
    // Kept in the order the options are read, which is also the order of printing; a report named
    // twice is printed twice.
    std::vector<SolverReport> wanted;
    solver::SolveOptions solveOptions;
    for (const auto& [option, value] : options) {
        if (option == "--json") json = true;
        else if (option == "--csv") csv = true;
        else if (option == "--workbook") workbook = true;
        else if (option == "--answer") wanted.push_back(SolverReport::Answer);
        else if (option == "--sensitivity") wanted.push_back(SolverReport::Sensitivity);
        else if (option == "--limits") wanted.push_back(SolverReport::Limits);
        else if (!ParseSolveSeconds(value, solveOptions.timeLimitSeconds))
            return UsageError("--time-limit takes a number of seconds, not " + value);
    }
    if (paths.size() != 1) return UsageError("report takes PLAN.tkw");
    if (json && csv) return UsageError("report takes --json or --csv, not both");
    // The workbook alone is enough to ask for; standard output then gets an empty text.
    if (wanted.empty() && !workbook) return UsageError("report takes --answer, --sensitivity, --limits or --workbook");
    // JSON and CSV output carry a single report. The workbook does not count as one, so --workbook
    // --json alone is refused.
    if ((json || csv) && wanted.size() != 1)
        return UsageError("report takes one of --answer, --sensitivity and --limits with --json or --csv");

    // Installed before the load so that an early Ctrl-C cancels the token instead of ending the
    // process.
    void (*previous)(int) = std::signal(SIGINT, OnReportInterrupt);
    Plan plan;
    if (!LoadPlan(paths[0], plan)) return kExitFailure;
    const solver::PlanModel model = solver::BuildModel(plan);
    const SolveResult result = solver::Solve(model, solveOptions, &interrupted);
    // SIG_ERR means the handler was never installed and is itself no handler to put back, so the
    // default takes its place.
    std::signal(SIGINT, previous == SIG_ERR ? SIG_DFL : previous);
    const int status = SolveExitStatus(result.status);

    // Without a plan there is nothing to report: what solve says instead, and why.
    if (!result.hasPlan) {
        // Goes to stderr so that JSON or CSV on standard output stays parseable.
        if (workbook) std::fprintf(stderr, "No reports workbook: the solve found no plan.\n");
        const std::string text = json  ? SolveResultJson(model, result)
                                 : csv ? SolveResultCsv(model, result)
                                       : SolveResultText(model, result);
        // A failed write outranks the status of the solve, here and at the end.
        return WriteStandardOutput(text) ? status : kExitFailure;
    }
    const SolverReports reports = ReportsOf(model, result);
    std::string out;
    for (const SolverReport report : wanted) {
        // Puts a blank line between text reports; JSON and CSV never get here with a second one.
        if (!out.empty()) out += "\n";
        out += json ? ReportJson(reports, report) : csv ? ReportCsv(reports, report) : ReportText(reports, report);
    }
    // Saved before anything is printed, so a failed workbook leaves standard output empty.
    if (workbook && !SaveReports(reports, paths[0])) return kExitFailure;
    return WriteStandardOutput(out) ? status : kExitFailure;
}

}  // namespace

std::vector<Command> ReportCommands() {
    return {{"report",
             "report PLAN.tkw --answer|--sensitivity|--limits ...",
             "solve and print a spreadsheet Solver's Answer, Sensitivity or Limits report", Report}};
}

}  // namespace tarnwick::cli

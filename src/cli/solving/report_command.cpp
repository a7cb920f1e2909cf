// SPDX-License-Identifier: MIT
#include "report_commands.h"

#include <cstdio>
#include <string>

#include "export/solver_reports.h"
#include "protocol/answer_csv.h"
#include "protocol/answer_json.h"
#include "solve_commands.h"

namespace tarnwick::cli {

namespace {

// The reports of an answer that holds a plan. The plan file holds no numbers to make,
// and its workbook starts every decision cell at 0: those are the original values.
SolverReports ReportsOf(protocol::SolveAnswer answer) {
    SolverReports reports;
    reports.original.assign(answer.productions.size(), 0);
    reports.answer = std::move(answer);
    return reports;
}

// The reports workbook beside the plan; a failure says where and why.
bool SaveReports(const SolverReports& reports, const std::string& planPath) {
    std::string reason;
    if (SaveReportsWorkbook(reports, FromUtf8(planPath), &reason)) return true;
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
    if (wanted.empty() && !workbook) return UsageError("report takes --answer, --sensitivity, --limits or --workbook");
    if ((json || csv) && wanted.size() != 1)
        return UsageError("report takes one of --answer, --sensitivity and --limits with --json or --csv");

    // Ctrl-C stops the search; the reports are of the best plan found.
    protocol::SolveAnswer answer;
    if (!SolvePlanFile(paths[0], solveOptions, answer)) return kExitFailure;
    const int status = protocol::ExitStatusOf(answer.status);

    // Without a plan there is nothing to report: what solve says instead, and why.
    if (!answer.hasPlan) {
        if (workbook) std::fprintf(stderr, "No reports workbook: the solve found no plan.\n");
        const std::string text = json  ? protocol::SolveAnswerJson(answer, JsonLayout::Lines)
                                 : csv ? protocol::ResultCsv(answer)
                                       : SolveAnswerText(answer);
        return WriteStandardOutput(text) ? status : kExitFailure;
    }
    const SolverReports reports = ReportsOf(std::move(answer));
    std::string out;
    for (const SolverReport report : wanted) {
        if (!out.empty()) out += "\n";
        out += json ? ReportJson(reports, report) : csv ? ReportCsv(reports, report) : ReportText(reports, report);
    }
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

// SPDX-License-Identifier: MIT
// solve: how many of each production to make for the most profit, as text, JSON,
// CSV, or progress lines and the answer for another program.
#include <cstdio>

#include "protocol/answer_csv.h"
#include "protocol/answer_json.h"
#include "solve_commands.h"

namespace tarnwick::cli {

namespace {

// One line for each progress report, flushed at once: another program reads them
// while the search goes on.
void PutProgressLine(const solver::SolveProgress& progress) {
    // The search reports more often than anything a reader sees changes.
    static solver::SolveProgress last{-1, -1, false, 0, 0};
    if (progress.nodes == last.nodes && progress.hasPlan == last.hasPlan && progress.bestProfit == last.bestProfit &&
        progress.bound == last.bound)
        return;
    last = progress;
    const std::string line = protocol::ProgressJson(ProgressOf(progress));
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

int Solve(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> options;
    if (!SplitArguments(args, {"--time-limit", "--progress"}, paths, options, {"--json", "--csv"})) return kExitUsage;
    bool json = false, csv = false, jsonLines = false;
    solver::SolveOptions solveOptions;
    for (const auto& [option, value] : options) {
        if (option == "--json") json = true;
        else if (option == "--csv") csv = true;
        else if (option == "--progress") {
            if (value != "json-lines")
                return UsageError("--progress takes the form --progress=json-lines, not --progress=" + value);
            jsonLines = true;
        } else if (!ParseSolveSeconds(value, solveOptions.timeLimitSeconds)) {
            return UsageError("--time-limit takes a number of seconds, not " + value);
        }
    }
    if (int(json) + int(csv) + int(jsonLines) > 1)
        return UsageError("solve takes one of --json, --csv and --progress=json-lines");
    if (paths.size() != 1) return UsageError("solve takes PLAN.tkw");
    if (jsonLines) solveOptions.progress = PutProgressLine;
    protocol::SolveAnswer answer;
    if (!SolvePlanFile(paths[0], solveOptions, answer)) return kExitFailure;
    const std::string text = jsonLines ? protocol::SolveAnswerJson(answer, JsonLayout::OneLine)
                             : json    ? protocol::SolveAnswerJson(answer, JsonLayout::Lines)
                             : csv     ? protocol::ResultCsv(answer)
                                       : SolveAnswerText(answer);
    return WriteStandardOutput(text) ? protocol::ExitStatusOf(answer.status) : kExitFailure;
}

}  // namespace tarnwick::cli

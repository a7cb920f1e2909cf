// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "build_config.h"
#include "command.h"
#include "db_commands.h"
#ifdef TARNWICK_HAVE_SOLVER
#include "report_commands.h"
#include "solve_commands.h"
#endif

using namespace tarnwick::cli;

namespace {

// Runs one command line: gathers the command table, picks the command whose name equals the first
// argument, hands it the remaining arguments and returns its status as the exit status of the
// process. The table is built once in main and serves both the lookup and the help text, so a
// command added to one of the joined lists is found and listed with no change here. Help that was
// asked for goes to stdout, while help shown because of a wrong command line goes to stderr.
std::vector<Command> AllCommands() {
    std::vector<Command> commands = PlanCommands();
    for (const Command& command : DatabaseCommands()) commands.push_back(command);
#ifdef TARNWICK_HAVE_SOLVER
    for (const Command& command : SolveCommands()) commands.push_back(command);
    for (const Command& command : ReportCommands()) commands.push_back(command);
#endif
    return commands;
}

void PrintUsage(std::FILE* out, const std::vector<Command>& commands) {
    // The longest synopsis sets the column so that the summaries line up: beside one of 21
    // characters, one of 11 gets 10 blanks.
    size_t width = 0;
    for (const Command& c : commands) width = std::max(width, c.synopsis.size());
    std::fprintf(out, "usage: tarnwick-cli COMMAND ARGUMENTS...\n       tarnwick-cli --help | --version\n\n");
    std::fprintf(out, "Commands:\n");
    // Both texts are printed by length, so neither needs a terminating zero.
    for (const Command& c : commands)
        std::fprintf(out, "  %-*.*s  %.*s\n", static_cast<int>(width), static_cast<int>(c.synopsis.size()),
                     c.synopsis.data(), static_cast<int>(c.summary.size()), c.summary.data());
    std::fprintf(out,
                 "\nWorkbooks are named after their plan file: every \".tkw\" in the path becomes \".xml\".\n"
                 "Exit status: 0 done, 1 a file could not be read or written, 2 a wrong command line.\n");
#ifdef TARNWICK_HAVE_SOLVER
    std::fprintf(out, "solve: 0 optimal, 3 no plan is possible, 4 stopped with the best plan found, 5 stopped "
                      "before any plan was found.\n");
    std::fprintf(out, "\nsweep PLAN.tkw --material ID | --production ID --from A --to B --steps N\n"
                      "      [--json | --csv] [--time-limit SECONDS]\n"
                      "  N values from A to B, both included, each rounded to two decimals as a plan holds it;\n"
                      "  each step is printed as it is solved (--json: a line for the sweep, then a line per\n"
                      "  step). An option's value may be joined to it, as in --material=ID. The plan file is\n"
                      "  not changed. Exit status as solve's, for the worst step.\n");
    std::fprintf(out, "\nreport PLAN.tkw --answer|--sensitivity|--limits [--json | --csv] [--workbook]\n"
                      "       [--time-limit SECONDS]\n"
                      "  solves as solve does and prints the report as a spreadsheet's Solver lays it out (the\n"
                      "  Sensitivity report of the plan with whole numbers not required); --workbook also writes\n"
                      "  all three to \"NAME reports.xml\" beside the plan. Exit status as solve's.\n");
#endif
    PrintDatabaseUsage(out);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<Command> commands = AllCommands();
    // With argc 0 there is no program name to skip; starting at argv + 1 would then put the start
    // of the range past its end.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        PrintUsage(stdout, commands);
        // Buffered output may not reach its target until this flush, so a full disk can first show
        // here.
        return std::fflush(stdout) == 0 ? kExitOk : kExitFailure;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("tarnwick-cli %s\n", TARNWICK_VERSION);
        return std::fflush(stdout) == 0 ? kExitOk : kExitFailure;
    }
    if (!args.empty()) {
        for (const Command& command : commands) {
            if (args[0] != command.name) continue;
            const int status = command.run(std::vector<std::string>(args.begin() + 1, args.end()));
            // The command has said what was wrong by now; the usage text follows its message.
            if (status == kExitUsage) PrintUsage(stderr, commands);
            return status;
        }
        // Falls through to the same usage text and status as an empty command line.
        UsageError("unknown command " + args[0]);
    }
    PrintUsage(stderr, commands);
    return kExitUsage;
}

// SPDX-License-Identifier: MIT
#pragma once
// The solver's commands (src/cli/solving, one file each): solve, sweep, export-lp,
// export-mps; and what report and db publish share with them.
#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "command.h"
#include "protocol/answer.h"
#include "solver/plan_solver.h"

namespace tarnwick::cli {

std::vector<Command> SolveCommands();
int Solve(const std::vector<std::string>& args);
int Sweep(const std::vector<std::string>& args);
int ExportLp(const std::vector<std::string>& args);
int ExportMps(const std::vector<std::string>& args);

// The solver's result as the protocol answers it: the one place tarnwick-cli turns
// solver::SolveResult into what it prints.
protocol::SolveAnswer AnswerOf(const solver::PlanModel& model, const solver::SolveResult& result);
protocol::SolveProgress ProgressOf(const solver::SolveProgress& progress);

// What `solve` prints for an answer as text (JSON and CSV: protocol/answer_json.h and
// protocol/answer_csv.h).
std::string SolveAnswerText(const protocol::SolveAnswer& answer);

// A positive number of seconds, read in the C locale: the value of --time-limit.
bool ParseSolveSeconds(const std::string& text, double& seconds);

// Ctrl-C (or another program's Cancel, as SIGINT) asks the search to stop and give the
// best plan found rather than losing it, while one of these lives. CLP installs a
// SIGINT handler of its own while it solves a relaxation, which would swallow the
// signal there; so SIGINT is blocked in this thread, in every thread started after it
// and in every worker process forked, and one thread waits for it and cancels. Made
// before any other thread starts.
class CatchInterrupt {
public:
    CatchInterrupt();
    ~CatchInterrupt();
    CatchInterrupt(const CatchInterrupt&) = delete;
    CatchInterrupt& operator=(const CatchInterrupt&) = delete;

private:
    sigset_t interrupt_{};
    sigset_t previous_{};
    std::atomic<bool> done_{false};
    std::thread waiter_;
};
// Cancelled by Ctrl-C; the searches of this process take it.
solver::CancelToken& Interruption();

// Reads the plan file at `path` and solves it. Ctrl-C is caught from before the plan
// is read, so that an early one (or another program's Cancel) still ends with an
// answer rather than a killed process. False when the file cannot be read.
bool SolvePlanFile(const std::string& path, const solver::SolveOptions& options, protocol::SolveAnswer& answer);

// Solves `plan` as `solve` does (Ctrl-C stops the search with the best plan found);
// `text` receives what `solve` prints for it. For commands that act on it.
protocol::SolveAnswer SolveAsSolveDoes(const Plan& plan, std::string& text);

}  // namespace tarnwick::cli

// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <vector>

#include "command.h"
#include "solver/plan_solver.h"

namespace tarnwick::cli {

inline constexpr int kExitInfeasible = 3;          // no plan is possible (or the plan's numbers cannot be solved)
inline constexpr int kExitStoppedWithPlan = 4;     // a limit or Ctrl-C stopped the search; the best plan is shown
inline constexpr int kExitStoppedWithoutPlan = 5;  // stopped before any plan was found

// The solver's commands: solve, export-lp, export-mps.
std::vector<Command> SolveCommands();

// What `solve` prints for a result: its text, its --json object, its --csv table;
// its exit status; and the value of --time-limit.
std::string SolveResultText(const solver::PlanModel& model, const solver::SolveResult& result);
std::string SolveResultJson(const solver::PlanModel& model, const solver::SolveResult& result);
std::string SolveResultCsv(const solver::PlanModel& model, const solver::SolveResult& result);
int SolveExitStatus(solver::SolveStatus status);
bool ParseSolveSeconds(const std::string& text, double& seconds);

// Solves `plan` as `solve` does (Ctrl-C stops the search with the best plan found);
// `text` receives what `solve` prints for the result. For commands that act on it.
solver::SolveResult SolveAsSolveDoes(const Plan& plan, std::string& text);

}  // namespace tarnwick::cli

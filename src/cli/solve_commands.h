// SPDX-License-Identifier: MIT
#pragma once
#include <vector>

#include "command.h"

namespace tarnwick::cli {

inline constexpr int kExitInfeasible = 3;          // no plan is possible (or the plan's numbers cannot be solved)
inline constexpr int kExitStoppedWithPlan = 4;     // a limit or Ctrl-C stopped the search; the best plan is shown
inline constexpr int kExitStoppedWithoutPlan = 5;  // stopped before any plan was found

// The solver's commands: solve, export-lp, export-mps.
std::vector<Command> SolveCommands();

}  // namespace tarnwick::cli

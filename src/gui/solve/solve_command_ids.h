// SPDX-License-Identifier: MIT
#pragma once
// The commands of solving (SolveController::RegisterCommands).
// Solves the active plan in the application (built with the solver only).
inline constexpr int ID_PLAN_SOLVE = 32790;
// Solves the active plan over a range of one input and charts the total profit.
inline constexpr int ID_PLAN_WHAT_IF = 32796;

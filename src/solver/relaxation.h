// SPDX-License-Identifier: MIT
#pragma once
// Internal to the solver library: the only header that shows CLP types.
#include <OsiClpSolverInterface.hpp>

#include "solver/plan_model.h"

namespace tarnwick::solver {

// Loads the model with integrality dropped, maximising the profit: column k is
// production k between its minimum and maximum, row j is material j's use, at most
// what is available. Silent.
void LoadRelaxation(const PlanModel& model, OsiClpSolverInterface& lp);

}  // namespace tarnwick::solver

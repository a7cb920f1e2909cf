// SPDX-License-Identifier: MIT
#pragma once
#include <vector>

#include "solver/plan_solver.h"

namespace tarnwick::solver {

// The ranges of the relaxation (integrality dropped) at its optimal basis: for each
// production the unit profits over which that basis stays optimal, for each material
// the amounts available over which it stays feasible, so that the shadow prices hold.
struct Ranging {
    std::vector<ValueRange> profit;     // per production, list order
    std::vector<ValueRange> available;  // per material, list order
};

// False when the relaxation has no optimum (or its basis cannot be factored).
bool RangeRelaxation(const PlanModel& model, Ranging& ranging);

// Sets the result's ranges when it holds a plan and the relaxation could be ranged.
void AddRanging(const PlanModel& model, SolveResult& result);

}  // namespace tarnwick::solver

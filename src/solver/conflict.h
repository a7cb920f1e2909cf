// SPDX-License-Identifier: MIT
#pragma once
#include <vector>

#include "solver/plan_solver.h"

namespace tarnwick::solver {

struct Conflict {
    bool known = false;             // the analysis came to an end
    bool wholeNumbersOnly = false;  // with fractions of a unit every limit can hold
    std::vector<ConflictMember> members;  // materials in list order, then productions' limits
};

// Names a smallest set of the plan's limits that cannot all hold with fractions of a
// unit allowed, while without any one of them the rest can: the material limits, the
// minimums and the maximums. A production whose minimum is above its maximum is such
// a set by itself. Making no negative number of anything is no limit of the plan's,
// so it always holds.
Conflict FindConflict(const PlanModel& model);

// Sets the result's conflict when it says no plan is possible.
void AddConflict(const PlanModel& model, SolveResult& result);

}  // namespace tarnwick::solver

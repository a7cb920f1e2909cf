// SPDX-License-Identifier: MIT
#pragma once
#include <chrono>
#include <optional>
#include <vector>

#include "solver/plan_model.h"

namespace tarnwick::solver {

// The total profit of a plan, when it keeps every bound and material.
std::optional<double> PlanProfit(const PlanModel& model, const std::vector<int>& plan);

// A plan to start the search from: the relaxation's numbers to make rounded down (or
// the minimums where that breaks a material), losing productions lowered and the
// profitable ones raised as far as materials allow, best profit per shadow-priced
// use first. `relaxed` and `prices` are the relaxation's numbers to make and the
// materials' shadow prices; either may be empty. Empty when no plan was found that way.
std::vector<int> RoundedPlan(const PlanModel& model, const std::vector<double>& relaxed,
                             const std::vector<double>& prices);

// A plan that keeps every bound and material, improved by exchanges of one or two
// units of a production for as many of another as then fit, while one earns more
// and `deadline` has not passed; the plan as it was when none does.
std::vector<int> ImprovedPlan(const PlanModel& model, const std::vector<int>& plan, const std::vector<double>& prices,
                              std::chrono::steady_clock::time_point deadline);

}  // namespace tarnwick::solver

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
    // The relaxation's optimum, its numbers to make and its use of each material, and
    // its total profit at each end of each range above.
    double totalProfit = 0;
    std::vector<double> number;
    std::vector<double> use;
    std::vector<ValueRange> profitTotalProfit;
    std::vector<ValueRange> availableTotalProfit;
    // Per production: the bound it is held at, its dual, the bound's range and the
    // total profit at each end of it (see ProductionResult).
    struct ActiveBound {
        ProductionResult::Bound kind = ProductionResult::Bound::None;
        double dual = 0;
        ValueRange range;
        ValueRange totalProfit;
    };
    std::vector<ActiveBound> bound;
    // A basic variable at a bound, or a nonbasic one with a reduced cost of 0.
    bool degenerate = false;
};

// False when the relaxation has no optimum (or its basis cannot be factored).
bool RangeRelaxation(const PlanModel& model, Ranging& ranging);

// With the other numbers to make of a plan held, the fewest and the most of each
// production that keep every minimum, maximum and material: per production, list order.
struct ProductionLimits {
    int lowest = 0;
    int highest = 0;
};
std::vector<ProductionLimits> PlanLimits(const PlanModel& model, const std::vector<int>& plan);

// Sets the result's limits when it holds a plan, and its ranges when the relaxation
// could be ranged too.
void AddRanging(const PlanModel& model, SolveResult& result);

}  // namespace tarnwick::solver

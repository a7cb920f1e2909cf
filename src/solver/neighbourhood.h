// SPDX-License-Identifier: MIT
#pragma once
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "solver/plan_model.h"

namespace tarnwick::solver {

// Searches neighbourhoods of a plan: most productions keep their numbers, a few are
// set free, and the integer program of the free ones is searched by branch and bound,
// within a node limit, for a plan that earns more. Where materials bind, a better plan
// is mostly a few units moved between a few productions that the relaxation prices
// about equally, which a search of the whole plan meets late or never.
class NeighbourhoodSearch {
public:
    // `relaxed` and `reducedCosts` are the relaxation's numbers to make and what one
    // more unit of each would add to its profit; either may be empty.
    NeighbourhoodSearch(const PlanModel& model, std::vector<double> relaxed, std::vector<double> reducedCosts,
                        uint32_t seed);

    // A better plan than `plan`, which keeps every bound and material, from one
    // neighbourhood of it; empty when that holds none or `deadline` came first.
    std::vector<int> Improve(const std::vector<int>& plan, std::chrono::steady_clock::time_point deadline);

private:
    std::vector<size_t> ChooseFree(const std::vector<int>& plan);
    std::vector<size_t> CoreFree() const;
    bool NextIsCore() const;

    const PlanModel& model_;
    std::vector<double> relaxed_;
    std::vector<double> reducedCosts_;
    std::mt19937 random_;
    size_t free_;
    size_t drawn_ = 0;  // neighbourhoods searched so far
    size_t coreFree_;
    std::vector<int> coreTriedOn_;  // the plan whose core was last searched in vain, or empty
};

}  // namespace tarnwick::solver

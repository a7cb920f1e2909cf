// SPDX-License-Identifier: MIT
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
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

    // Called with each better plan as the search of a neighbourhood finds it; false
    // stops that search.
    using OnBetter = std::function<bool(const std::vector<int>& plan)>;

    // A better plan than `plan`, which keeps every bound and material, from one
    // neighbourhood of it; empty when that holds none or `deadline` came first.
    std::vector<int> Improve(const std::vector<int>& plan, std::chrono::steady_clock::time_point deadline,
                             const OnBetter& onBetter = {});

    // Whether the next neighbourhood is the core, which is worth a longer search;
    // whether the last one was searched to its end.
    bool NextIsCore() const;
    bool LastSearched() const { return lastSearched_; }

private:
    std::vector<size_t> ChooseFree(const std::vector<int>& plan);
    std::vector<size_t> CoreFree(const std::vector<int>& plan) const;

    const PlanModel& model_;
    std::vector<double> relaxed_;
    std::vector<double> reducedCosts_;
    std::mt19937 random_;
    size_t free_;
    size_t drawn_ = 0;  // neighbourhoods searched so far
    size_t coreFree_;
    bool lastSearched_ = false;
};

}  // namespace tarnwick::solver

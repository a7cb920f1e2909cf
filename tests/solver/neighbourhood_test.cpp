// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "binding_plan.h"
#include "solver/neighbourhood.h"
#include "solver/plan_solver.h"
#include "solver/relaxation.h"
#include "solver/rounded_plan.h"

using namespace tarnwick;
using namespace tarnwick::solver;

namespace {

using Clock = std::chrono::steady_clock;

struct Relaxed {
    std::vector<double> plan, reducedCosts;
};

Relaxed SolveRelaxation(const PlanModel& model) {
    OsiClpSolverInterface lp;
    LoadRelaxation(model, lp);
    lp.initialSolve();
    const double* x = lp.getColSolution();
    const double* d = lp.getReducedCost();
    return {{x, x + lp.getNumCols()}, {d, d + lp.getNumCols()}};
}

PlanModel BindingModel(int productions, uint32_t seed, tarnwick::testing::Margins margins) {
    Plan plan;
    tarnwick::testing::GenerateBindingPlan(plan, productions, seed, margins);
    return BuildModel(plan);
}

std::vector<int> Minimums(const PlanModel& model) {
    std::vector<int> plan;
    for (const ModelProduction& p : model.productions) plan.push_back(p.minimum);
    return plan;
}

struct Case {
    const char* name;
    int productions;
    uint32_t seed;
    tarnwick::testing::Margins margins;
    bool withRelaxation;  // without, every production looks as good as any other
    bool reachesOptimum;  // small enough that one neighbourhood holds the whole plan
};

}  // namespace

// Each plan it gives keeps every bound and material and earns more than the one it
// was given; on a plan small enough for one neighbourhood it ends at the optimum
// that the whole search proves.
TEST(NeighbourhoodSearch, EachPlanGivenIsBetterAndWholeAndASmallPlanEndsAtItsOptimum) {
    const Case cases[] = {
        {"20 productions, wide margins", 20, 20001, tarnwick::testing::Margins::Wide, true, true},
        {"20 productions, tied margins, no relaxation", 20, 20003, tarnwick::testing::Margins::Tied, false, true},
        {"200 productions, tied margins", 200, 200003, tarnwick::testing::Margins::Tied, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlanModel model = BindingModel(c.productions, c.seed, c.margins);
        const Relaxed relaxed = c.withRelaxation ? SolveRelaxation(model) : Relaxed{};
        NeighbourhoodSearch search(model, relaxed.plan, relaxed.reducedCosts, 7);
        std::vector<int> best = Minimums(model);
        std::optional<double> profit = PlanProfit(model, best);
        ASSERT_TRUE(profit);
        int better = 0;
        // Two rounds of every kind of neighbourhood in a row without a better plan end
        // it; on the large plan a few better plans are enough.
        const int most = c.reachesOptimum ? 60 : 9;
        for (int calls = 0, idle = 0; calls < most && idle < 6; ++calls) {
            const auto deadline = Clock::now() + std::chrono::seconds(c.reachesOptimum ? 5 : 1);
            const std::vector<int> next = search.Improve(best, deadline);
            if (next.empty()) {
                ++idle;
                continue;
            }
            idle = 0;
            ++better;
            const std::optional<double> nextProfit = PlanProfit(model, next);
            ASSERT_TRUE(nextProfit) << "a plan that breaks a bound or a material";
            EXPECT_GT(*nextProfit, *profit + 0.005);
            best = next;
            profit = nextProfit;
        }
        EXPECT_GT(better, 0);
        if (c.reachesOptimum) {
            const SolveResult optimum = Solve(model);
            ASSERT_EQ(optimum.status, SolveStatus::Optimal);
            EXPECT_NEAR(*profit, optimum.totalProfit, 0.005);
        }
    }
}

TEST(NeighbourhoodSearch, NothingForAPlanThatBreaksALimitOrWhenTimeIsUp) {
    const PlanModel model = BindingModel(50, 50002, tarnwick::testing::Margins::Narrow);
    const Relaxed relaxed = SolveRelaxation(model);
    NeighbourhoodSearch search(model, relaxed.plan, relaxed.reducedCosts, 1);
    std::vector<int> maximums;
    for (const ModelProduction& p : model.productions) maximums.push_back(p.maximum);
    ASSERT_FALSE(PlanProfit(model, maximums));
    EXPECT_TRUE(search.Improve(maximums, Clock::now() + std::chrono::seconds(5)).empty());
    EXPECT_TRUE(search.Improve({}, Clock::now() + std::chrono::seconds(5)).empty());
    EXPECT_TRUE(search.Improve(Minimums(model), Clock::now()).empty());
    // Still searching afterwards.
    EXPECT_FALSE(search.Improve(Minimums(model), Clock::now() + std::chrono::seconds(5)).empty());
}

// CBC's driver takes whole seconds only: a neighbourhood, the core among them, must
// still end at its deadline, well before the second the driver would run to.
TEST(NeighbourhoodSearch, EndsAtItsDeadline) {
    const PlanModel model = BindingModel(500, 500006, tarnwick::testing::Margins::Tied);
    const Relaxed relaxed = SolveRelaxation(model);
    NeighbourhoodSearch search(model, relaxed.plan, relaxed.reducedCosts, 5);
    std::vector<int> best = RoundedPlan(model, relaxed.plan, {});
    ASSERT_TRUE(PlanProfit(model, best));
    for (int call = 0; call < 6; ++call) {
        SCOPED_TRACE(search.NextIsCore() ? "the core" : "a neighbourhood");
        const auto began = Clock::now();
        const std::vector<int> next = search.Improve(best, began + std::chrono::milliseconds(200));
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - began).count(), 0.9);
        if (!next.empty()) best = next;
    }
}

// The search of one neighbourhood hands on each better plan as it finds it, and stops
// at once when told to; the plan it returns is the last of those, or one as good.
TEST(NeighbourhoodSearch, HandsOnEachBetterPlanAsFoundAndStopsWhenTold) {
    const PlanModel model = BindingModel(200, 200006, tarnwick::testing::Margins::Tied);
    const Relaxed relaxed = SolveRelaxation(model);
    const std::vector<int> start = Minimums(model);
    const double startProfit = *PlanProfit(model, start);
    for (const bool goOn : {true, false}) {
        SCOPED_TRACE(goOn ? "going on" : "stopped at the first");
        NeighbourhoodSearch search(model, relaxed.plan, relaxed.reducedCosts, 3);
        std::vector<double> handedOn;
        std::vector<int> last;
        const auto began = Clock::now();
        const std::vector<int> better =
            search.Improve(start, began + std::chrono::seconds(20), [&](const std::vector<int>& found) {
                const std::optional<double> profit = PlanProfit(model, found);
                EXPECT_TRUE(profit) << "a plan that breaks a bound or a material";
                handedOn.push_back(profit.value_or(-HUGE_VAL));
                last = found;
                return goOn;
            });
        ASSERT_FALSE(handedOn.empty());
        EXPECT_GT(handedOn.front(), startProfit + 0.005);
        for (size_t i = 1; i < handedOn.size(); ++i) EXPECT_GT(handedOn[i], handedOn[i - 1]);
        if (goOn) {
            EXPECT_EQ(better, last);
        } else {
            EXPECT_EQ(handedOn.size(), 1u);
            EXPECT_GE(PlanProfit(model, better).value_or(-HUGE_VAL), handedOn.back());
            EXPECT_LT(std::chrono::duration<double>(Clock::now() - began).count(), 5);
        }
    }
}

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>
#include <chrono>
#include <sys/prctl.h>
#include <sys/wait.h>

#include "binding_plan.h"
#include "model/demo_plan.h"
#include "plan_builder.h"
#include "scaled_plan.h"
#include "solver/plan_solver.h"
#include "solver/rounded_plan.h"
#include "solver/worker_process.h"
#include "text/number.h"

using namespace tarnwick;
using namespace tarnwick::solver;
using namespace tarnwick::testing;

namespace {

// The best total profit by exhaustive search, or none when no numbers to make keep
// every bound and material. Branches are cut only where no completion can be
// feasible or better, so the answer is exact.
std::optional<double> BestProfitByEnumeration(const PlanModel& model) {
    const size_t n = model.productions.size(), m = model.materials.size();
    // What the productions from k on can still add at least (use) and at most (profit).
    std::vector<std::vector<double>> leastUseFrom(n + 1, std::vector<double>(m, 0.0));
    std::vector<double> mostProfitFrom(n + 1, 0.0);
    for (size_t k = n; k-- > 0;) {
        const ModelProduction& p = model.productions[k];
        leastUseFrom[k] = leastUseFrom[k + 1];
        for (const ModelEntry& e : p.entries)
            leastUseFrom[k][e.material] += std::min(e.amountPerUnit * p.minimum, e.amountPerUnit * p.maximum);
        mostProfitFrom[k] = mostProfitFrom[k + 1] + std::max(p.unitProfit * p.minimum, p.unitProfit * p.maximum);
    }
    std::optional<double> best;
    std::vector<double> use(m, 0.0);
    auto search = [&](auto&& self, size_t k, double profit) -> void {
        for (size_t j = 0; j < m; ++j)
            if (use[j] + leastUseFrom[k][j] > model.materials[j].available + 1e-7) return;
        if (best && profit + mostProfitFrom[k] <= *best) return;
        if (k == n) {
            best = profit;
            return;
        }
        const ModelProduction& p = model.productions[k];
        for (int x = p.minimum; x <= p.maximum; ++x) {
            for (const ModelEntry& e : p.entries) use[e.material] += e.amountPerUnit * x;
            self(self, k + 1, profit + p.unitProfit * x);
            for (const ModelEntry& e : p.entries) use[e.material] -= e.amountPerUnit * x;
        }
    };
    search(search, 0, 0.0);
    return best;
}

// The result's plan keeps every bound and material, and its figures add up.
void ExpectConsistentPlan(const PlanModel& model, const SolveResult& result) {
    ASSERT_TRUE(result.hasPlan);
    ASSERT_EQ(result.productions.size(), model.productions.size());
    ASSERT_EQ(result.materials.size(), model.materials.size());
    std::vector<double> use(model.materials.size(), 0.0);
    double profit = 0;
    for (size_t k = 0; k < model.productions.size(); ++k) {
        const int x = result.productions[k].numberToMake;
        EXPECT_GE(x, model.productions[k].minimum);
        EXPECT_LE(x, model.productions[k].maximum);
        profit += model.productions[k].unitProfit * x;
        for (const ModelEntry& e : model.productions[k].entries) use[e.material] += e.amountPerUnit * x;
    }
    EXPECT_NEAR(result.totalProfit, profit, 1e-6 * std::max(1.0, std::fabs(profit)));
    for (size_t j = 0; j < model.materials.size(); ++j) {
        EXPECT_LE(use[j], model.materials[j].available + 1e-6) << "material " << j;
        EXPECT_NEAR(result.materials[j].used, use[j], 1e-6 * std::max(1.0, std::fabs(use[j])));
        EXPECT_NEAR(result.materials[j].slack, model.materials[j].available - use[j], 1e-6 * std::max(1.0, use[j]));
    }
}

// Makes the test the parent of the processes orphaned under it, so that a process the
// second search started and did not end itself is seen here.
void AdoptOrphans() { ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }

// Every process under the test has ended, the orphans adopted among them: those
// killed with their parent are reaped as they end, within two seconds.
void ExpectNoProcessLeftUnder() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        errno = 0;
        const pid_t pid = waitpid(-1, nullptr, WNOHANG);
        if (pid > 0) continue;
        if (pid < 0 && errno == ECHILD) return;
        if (std::chrono::steady_clock::now() >= until) {
            ADD_FAILURE() << "a search process is left behind";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Every worker of the portfolio from the first event, on however many cores.
void EveryWorkerAtOnce(SolveOptions& options) {
    for (const WorkerId worker : {WorkerId::BranchAndCut, WorkerId::Neighbourhoods, WorkerId::CbcDefault}) {
        WorkerStart* start = options.search.Start(worker);
        ASSERT_TRUE(start);
        start->startsAfter = 0;
        start->needsCores = 1;
    }
}

}  // namespace

TEST(PlanModel, CarriesTheWorkbooksNumbers) {
    auto plan = WorkedExample();
    AddProduction(*plan, u"S1", u"Stool", 0.1f, 0.3f, 2, 1, {{u"N01", 24.7311f}, {u"W01", 0.004f}, {u"X99", 5}});
    const PlanModel model = BuildModel(*plan);
    ASSERT_EQ(model.productions.size(), 3u);
    ASSERT_EQ(model.materials.size(), 2u);
    EXPECT_EQ(model.planName, u"Workshop");

    const ModelProduction& chair = model.productions[0];
    EXPECT_EQ(chair.id, u"C1");
    EXPECT_EQ(chair.unitProfit, 15.5);
    ASSERT_EQ(chair.entries.size(), 2u);
    EXPECT_EQ(chair.entries[0].material, 0);
    EXPECT_EQ(chair.entries[1].amountPerUnit, 2.5);

    // Price minus cost in single precision, then to two decimals: 0.20, not 0.2000000X.
    const ModelProduction& stool = model.productions[1];
    EXPECT_EQ(stool.name, u"Stool");
    EXPECT_EQ(stool.unitProfit, 0.2);
    EXPECT_EQ(stool.minimum, 2);
    EXPECT_EQ(stool.maximum, 1);
    // 24.7311 as the workbook's 24.73; 0.004 rounds to 0 and drops out; X99 is no material.
    ASSERT_EQ(stool.entries.size(), 1u);
    EXPECT_EQ(stool.entries[0].material, 0);
    EXPECT_EQ(stool.entries[0].amountPerUnit, 24.73);

    // Table's w01 is Wood's W01, ignoring the case of the letters.
    const ModelProduction& table = model.productions[2];
    ASSERT_EQ(table.entries.size(), 1u);
    EXPECT_EQ(table.entries[0].material, 1);
    EXPECT_EQ(table.entries[0].amountPerUnit, 6.0);
}

TEST(Solve, WorkedExampleMakes100ChairsAnd40Tables) {
    const SolveResult result = Solve(*WorkedExample());
    ASSERT_EQ(result.status, SolveStatus::Optimal);
    EXPECT_TRUE(result.problems.empty());
    EXPECT_EQ(result.totalProfit, 2750);
    EXPECT_EQ(result.bound, 2750);
    ASSERT_EQ(result.productions.size(), 2u);
    EXPECT_EQ(result.productions[0].name, u"Chair");
    EXPECT_EQ(result.productions[0].numberToMake, 100);
    EXPECT_EQ(result.productions[1].name, u"Table");
    EXPECT_EQ(result.productions[1].numberToMake, 40);
    ASSERT_EQ(result.materials.size(), 2u);
    EXPECT_EQ(result.materials[0].id, u"N01");
    EXPECT_EQ(result.materials[0].used, 1000);
    EXPECT_EQ(result.materials[0].slack, 1000);
    EXPECT_EQ(result.materials[1].used, 490);
    EXPECT_EQ(result.materials[1].slack, 10);
    EXPECT_FALSE(result.materials[1].binding);
    // Both productions sit at their maximum with wood to spare.
    ASSERT_TRUE(result.hasSensitivity);
    EXPECT_NEAR(result.productions[0].reducedCost, 15.5, 1e-9);
    EXPECT_NEAR(result.productions[1].reducedCost, 30, 1e-9);
    EXPECT_EQ(result.materials[1].shadowPrice, 0);
}

TEST(Solve, ABindingMaterialHasAShadowPriceAndPricesTheProductions) {
    // 400 wood: 100 chairs take 250, leaving 150 for 25 tables.
    const SolveResult result = Solve(*WorkedExample(400));
    ASSERT_EQ(result.status, SolveStatus::Optimal);
    EXPECT_EQ(result.productions[0].numberToMake, 100);
    EXPECT_EQ(result.productions[1].numberToMake, 25);
    EXPECT_EQ(result.totalProfit, 2300);
    EXPECT_EQ(result.materials[1].slack, 0);
    EXPECT_TRUE(result.materials[1].binding);
    EXPECT_FALSE(result.materials[0].binding);
    // A unit of wood more is a sixth of a table: 30 / 6. A chair more would need 2.5 wood
    // taken from tables: 15.5 - 2.5 * 5. Tables are made between their bounds.
    EXPECT_NEAR(result.materials[1].shadowPrice, 5, 1e-9);
    EXPECT_EQ(result.materials[0].shadowPrice, 0);
    EXPECT_NEAR(result.productions[0].reducedCost, 3, 1e-9);
    EXPECT_EQ(result.productions[1].reducedCost, 0);
}

TEST(Solve, FirstDemoPlanMatchesEnumeration) {
    RandomSource fresh;
    Plan plan;
    GenerateDemoPlan(plan, fresh);
    const PlanModel model = BuildModel(plan);
    const SolveResult result = Solve(model);
    ASSERT_EQ(result.status, SolveStatus::Optimal);
    ExpectConsistentPlan(model, result);
    const std::optional<double> best = BestProfitByEnumeration(model);
    ASSERT_TRUE(best.has_value());
    EXPECT_NEAR(result.totalProfit, *best, 1e-6);
    EXPECT_EQ(result.totalProfit, 50713);
}

TEST(Solve, SmallRandomPlansMatchEnumeration) {
    RandomSource random;
    random.Reset(20240);
    auto amount = [&](int low, int high) { return static_cast<float>(low + random.Next() % (high - low + 1)) / 100; };
    int feasible = 0, infeasible = 0;
    for (int trial = 0; trial < 300; ++trial) {
        Plan plan;
        const int materials = 1 + random.Next() % 3, productions = 1 + random.Next() % 4;
        for (int j = 0; j < materials; ++j) {
            // Amounts from -2.00 to 9.99 per unit; availability around what the bounds allow.
            AddMaterial(plan, u"m" + FormatCount(j), u"Material " + FormatCount(j), amount(-500, 6000));
        }
        for (int k = 0; k < productions; ++k) {
            auto* p = new Production;
            p->id = u"p" + FormatCount(k);
            p->name = u"Production " + FormatCount(k);
            p->cost = amount(0, 1000);
            p->price = amount(0, 1500);
            p->minimum = static_cast<uint16_t>(random.Next() % 4);
            p->maximum = static_cast<uint16_t>(p->minimum + random.Next() % 5);
            for (int j = 0; j < materials; ++j) {
                if (random.Next() % 7 == 0) continue;
                auto* i = new Material;
                // Upper case now and then: matched ignoring case.
                i->id = (random.Next() % 2 ? u"M" : u"m") + FormatCount(j);
                i->amountPerUnit = amount(-200, 999);
                p->ingredients.Add(i);
            }
            plan.productions.Add(p);
        }
        const PlanModel model = BuildModel(plan);
        const SolveResult result = Solve(model);
        const std::optional<double> best = BestProfitByEnumeration(model);
        SCOPED_TRACE("trial " + std::to_string(trial));
        if (!best) {
            ++infeasible;
            EXPECT_EQ(result.status, SolveStatus::Infeasible);
            EXPECT_FALSE(result.problems.empty());
            EXPECT_FALSE(result.hasPlan);
            continue;
        }
        ++feasible;
        ASSERT_EQ(result.status, SolveStatus::Optimal);
        ExpectConsistentPlan(model, result);
        EXPECT_NEAR(result.totalProfit, *best, 1e-6);
    }
    // The mix is part of the test: both kinds must have been seen in numbers.
    EXPECT_GT(feasible, 100);
    EXPECT_GT(infeasible, 20);
}

TEST(Solve, SmallBindingPlansMatchEnumeration) {
    for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        Plan plan;
        GenerateBindingPlan(plan, 6, seed);
        const PlanModel model = BuildModel(plan);
        const SolveResult result = Solve(model);
        ASSERT_EQ(result.status, SolveStatus::Optimal);
        ExpectConsistentPlan(model, result);
        const std::optional<double> best = BestProfitByEnumeration(model);
        ASSERT_TRUE(best);
        EXPECT_NEAR(result.totalProfit, *best, 1e-6);
    }
}

TEST(Solve, SaysWhyAPlanIsInfeasible) {
    using Kind = PlanProblem::Kind;
    struct Case {
        const char* what;
        std::unique_ptr<Plan> plan;
        std::vector<Kind> kinds;
        std::vector<Text> messages;  // empty: not checked
    };
    std::vector<Case> cases;
    {
        auto plan = WorkedExample();
        AddProduction(*plan, u"B1", u"Bench", 1, 2, 9, 4, {});
        cases.push_back({"minimum above maximum", std::move(plan), {Kind::MinimumAboveMaximum},
                         {u"Production Bench (ID B1): the minimum 9 is above the maximum 4."}});
    }
    {
        auto plan = WorkedExample(100);  // 5 tables at least need 30 wood; 20 stools need 80 more
        AddProduction(*plan, u"S1", u"Stool", 1, 2, 20, 30, {{u"W01", 4}});
        cases.push_back({"minimums need more than is available", std::move(plan), {Kind::MaterialShort},
                         {u"Material Wood (ID W01): the minimums need 110.00 but only 100.00 is available."}});
    }
    {
        auto plan = WorkedExample(10);
        AddProduction(*plan, u"B1", u"Bench", 1, 2, 9, 4, {{u"N01", 500}});
        cases.push_back({"all simple problems at once", std::move(plan),
                         {Kind::MinimumAboveMaximum, Kind::MaterialShort, Kind::MaterialShort}, {}});
    }
    {
        // Each material alone could be met; together they ask x <= y and y <= x - 1.
        auto plan = std::make_unique<Plan>();
        AddMaterial(*plan, u"A", u"Ash", 0);
        AddMaterial(*plan, u"B", u"Birch", -1);
        AddProduction(*plan, u"X", u"Xylophone", 0, 1, 0, 5, {{u"A", 1}, {u"B", -1}});
        AddProduction(*plan, u"Y", u"Yoke", 0, 1, 0, 5, {{u"A", -1}, {u"B", 1}});
        cases.push_back({"materials that contradict each other", std::move(plan), {Kind::NoCombination}, {}});
    }
    {
        // Only half a unit would do: 2x <= 1 and -2x <= -1.
        auto plan = std::make_unique<Plan>();
        AddMaterial(*plan, u"A", u"Ash", 1);
        AddMaterial(*plan, u"B", u"Birch", -1);
        AddProduction(*plan, u"X", u"Xylophone", 0, 1, 0, 3, {{u"A", 2}, {u"B", -2}});
        cases.push_back({"no whole number fits", std::move(plan), {Kind::NoCombination}, {}});
    }
    {
        auto plan = std::make_unique<Plan>();
        AddMaterial(*plan, u"A", u"Ash", -3);
        cases.push_back({"a material short without any production", std::move(plan), {Kind::MaterialShort},
                         {u"Material Ash (ID A): the minimums need 0.00 but only -3.00 is available."}});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlanModel model = BuildModel(*c.plan);
        const SolveResult result = Solve(model);
        EXPECT_EQ(result.status, SolveStatus::Infeasible);
        EXPECT_FALSE(result.hasPlan);
        EXPECT_EQ(result.totalProfit, 0);
        // The lists still name every production and material, for a view to show.
        EXPECT_EQ(result.productions.size(), model.productions.size());
        EXPECT_EQ(result.materials.size(), model.materials.size());
        std::vector<Kind> kinds;
        for (const PlanProblem& p : result.problems) {
            kinds.push_back(p.kind);
            EXPECT_FALSE(p.message.empty());
        }
        EXPECT_EQ(kinds, c.kinds);
        for (size_t i = 0; i < c.messages.size() && i < result.problems.size(); ++i)
            EXPECT_EQ(ToUtf8(result.problems[i].message), ToUtf8(c.messages[i]));
    }
}

TEST(Solve, ProblemsPointAtTheProductionOrMaterial) {
    auto plan = WorkedExample(20);
    const SolveResult result = Solve(*plan);
    ASSERT_EQ(result.problems.size(), 1u);
    const PlanProblem& short_ = result.problems[0];
    EXPECT_EQ(short_.material, 1);
    EXPECT_EQ(short_.production, -1);
    EXPECT_EQ(short_.needed, 30);
    EXPECT_EQ(short_.available, 20);
}

TEST(Solve, NumbersThatAreNotFiniteCannotBeSolved) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float price, amount, available;
        Text message;
    };
    const Case cases[] = {
        {"price", inf, 2.5f, 500, u"Production Chair (ID C1): the unit profit is not a finite number."},
        {"amount", 35.5f, inf, 500, u"Production Chair (ID C1): the amount of Wood per unit is not a finite number."},
        {"available", 35.5f, 2.5f, std::nanf(""), u"Material Wood (ID W01): the amount available is not a finite number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto plan = std::make_unique<Plan>();
        AddMaterial(*plan, u"W01", u"Wood", c.available);
        AddProduction(*plan, u"C1", u"Chair", 20, c.price, 0, 100, {{u"W01", c.amount}});
        const SolveResult result = Solve(*plan);
        EXPECT_EQ(result.status, SolveStatus::NotSolvable);
        EXPECT_FALSE(result.hasPlan);
        ASSERT_EQ(result.problems.size(), 1u);
        EXPECT_EQ(result.problems[0].kind, PlanProblem::Kind::NotFinite);
        EXPECT_EQ(ToUtf8(result.problems[0].message), ToUtf8(c.message));
    }
}

TEST(Solve, PlansWithoutProductionsOrMaterials) {
    Plan empty;
    SolveResult result = Solve(empty);
    EXPECT_EQ(result.status, SolveStatus::Optimal);
    EXPECT_EQ(result.totalProfit, 0);

    Plan onlyMaterials;
    AddMaterial(onlyMaterials, u"A", u"Ash", 7.5f);
    result = Solve(onlyMaterials);
    ASSERT_EQ(result.status, SolveStatus::Optimal);
    ASSERT_EQ(result.materials.size(), 1u);
    EXPECT_EQ(result.materials[0].used, 0);
    EXPECT_EQ(result.materials[0].slack, 7.5);

    // Without materials only the bounds hold: a loss is made at its minimum.
    Plan onlyProductions;
    AddProduction(onlyProductions, u"G", u"Gain", 1, 3, 1, 4, {{u"nothing", 1}});
    AddProduction(onlyProductions, u"L", u"Loss", 3, 1, 2, 9, {});
    result = Solve(onlyProductions);
    ASSERT_EQ(result.status, SolveStatus::Optimal);
    EXPECT_EQ(result.productions[0].numberToMake, 4);
    EXPECT_EQ(result.productions[1].numberToMake, 2);
    EXPECT_EQ(result.totalProfit, 4);
}

TEST(Solve, CancelStopsWithTheBestPlanFound) {
    // Tight materials on 2,000 productions: proving the optimum takes minutes.
    RandomSource fresh;
    Plan plan;
    GenerateScaledPlan(plan, 2000, fresh, 0.3);
    const PlanModel model = BuildModel(plan);

    CancelToken cancel;
    int reports = 0;
    bool boundHeld = true;
    SolveOptions options;
    options.progress = [&](const SolveProgress& progress) {
        ++reports;
        if (progress.hasPlan) {
            boundHeld = boundHeld && progress.bound >= progress.bestProfit - 1e-6;
            cancel.Cancel();
        }
    };
    const SolveResult result = Solve(model, options, &cancel);
    EXPECT_GT(reports, 0);
    EXPECT_TRUE(boundHeld);
    ASSERT_EQ(result.status, SolveStatus::StoppedWithPlan);
    ExpectConsistentPlan(model, result);
    EXPECT_GE(result.bound, result.totalProfit - 1e-6);
    EXPECT_TRUE(result.hasSensitivity);

    // From another thread, as the application's Cancel button does, while a second
    // search runs too, and the searches of neighbourhoods and depth first that the
    // second starts (here at once, on however many cores): cancelled, the second is
    // killed at once, and their processes must go with it.
    // The second joins at the first event, before the first report.
    AdoptOrphans();
    CancelToken fromOutside;
    std::atomic<bool> searching{false}, returned{false};
    std::thread canceller([&] {
        while (!searching && !returned) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        fromOutside.Cancel();
    });
    SolveOptions withSecond;
    EveryWorkerAtOnce(withSecond);
    withSecond.progress = [&](const SolveProgress&) { searching = true; };
    const SolveResult cancelled = Solve(model, withSecond, &fromOutside);
    returned = true;
    canceller.join();
    ASSERT_EQ(cancelled.status, SolveStatus::StoppedWithPlan);
    ExpectConsistentPlan(model, cancelled);
    EXPECT_EQ(cancelled.searches, 4);
    ExpectNoProcessLeftUnder();
}

TEST(Solve, ProgressFollowsTheWholeSearch) {
    // CBC restarts these searches on the smaller model that reduced-cost fixing
    // leaves; most of the nodes, and better plans, belong to the restart.
    RandomSource fresh;
    Plan plan;
    GenerateScaledPlan(plan, 200, fresh, 0.7);
    const PlanModel model = BuildModel(plan);

    std::vector<SolveProgress> reports;
    SolveOptions options;
    options.progress = [&](const SolveProgress& progress) { reports.push_back(progress); };
    const SolveResult result = Solve(model, options);
    ASSERT_EQ(result.status, SolveStatus::Optimal);
    ASSERT_FALSE(reports.empty());
    for (size_t i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(i);
        if (reports[i].hasPlan) {
            EXPECT_GE(reports[i].bound, reports[i].bestProfit - 1e-6);
        }
        if (i == 0) continue;
        EXPECT_GE(reports[i].nodes, reports[i - 1].nodes);
        EXPECT_LE(reports[i].bound, reports[i - 1].bound + 1e-6);
        if (reports[i - 1].hasPlan) {
            EXPECT_GE(reports[i].bestProfit, reports[i - 1].bestProfit);
        }
    }
    EXPECT_TRUE(reports.back().hasPlan);
    EXPECT_EQ(reports.back().bestProfit, result.totalProfit);

    // Reports keep coming through a long search, most of which runs on the restart,
    // so a cancel can be given from them; the time limit only guards the test. These
    // are the first search's own reports: a second search would only share its core
    // with the other tests running beside this one (the cancel test covers it).
    RandomSource again;
    Plan tight;
    GenerateScaledPlan(tight, 2000, again, 0.3);
    const PlanModel tightModel = BuildModel(tight);
    CancelToken cancel;
    long long cancelledAt = -1;
    options.timeLimitSeconds = 20;
    options.secondSearch = false;
    options.progress = [&](const SolveProgress& progress) {
        if (cancelledAt < 0 && progress.nodes >= 5000) {
            cancelledAt = progress.nodes;
            cancel.Cancel();
        }
    };
    const SolveResult stopped = Solve(tightModel, options, &cancel);
    ASSERT_EQ(stopped.status, SolveStatus::StoppedWithPlan);
    EXPECT_GE(cancelledAt, 5000);
    EXPECT_LT(stopped.seconds, 10);
    EXPECT_GE(stopped.bound, stopped.totalProfit - 1e-6);
    ExpectConsistentPlan(tightModel, stopped);
}

TEST(Solve, LimitsStopTheSearch) {
    RandomSource fresh;
    Plan plan;
    GenerateScaledPlan(plan, 2000, fresh, 0.3);
    const PlanModel model = BuildModel(plan);
    struct Case {
        const char* what;
        SolveOptions options;
    };
    std::vector<Case> cases(3);
    // Even a search stopped at its first chance has a plan: the one it starts from.
    cases[0].what = "time";
    cases[0].options.timeLimitSeconds = 0.001;
    cases[1].what = "nodes";
    cases[1].options.nodeLimit = 50;
    cases[2].what = "gap";
    cases[2].options.relativeGap = 0.01;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SolveResult result = Solve(model, c.options);
        ASSERT_EQ(result.status, SolveStatus::StoppedWithPlan);
        ExpectConsistentPlan(model, result);
        EXPECT_GE(result.bound, result.totalProfit - 1e-6);
    }
}

TEST(Solve, ATimeLimitBringsTheBestPlanAndABoundInTime) {
    // Materials that bind on 500 productions: proving the optimum takes far longer.
    // The second search's searches of neighbourhoods and depth first run from the
    // start, on however many cores, and end with it.
    AdoptOrphans();
    Plan plan;
    GenerateBindingPlan(plan, 500, 500002);
    const PlanModel model = BuildModel(plan);
    SolveOptions options;
    options.timeLimitSeconds = 2;
    EveryWorkerAtOnce(options);  // their last plans are waited for, within the promise
    // Plans come from both searches, rounded nodes and exchanges: none reported is lost.
    double reported = -HUGE_VAL;
    options.progress = [&reported](const SolveProgress& p) {
        if (p.hasPlan) reported = std::max(reported, p.bestProfit);
    };
    const auto start = std::chrono::steady_clock::now();
    const SolveResult result = Solve(model, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, options.timeLimitSeconds + 1);
    ExpectConsistentPlan(model, result);
    EXPECT_GE(result.totalProfit, reported - 0.005);
    EXPECT_EQ(result.searches, 4);
    if (result.status == SolveStatus::StoppedWithPlan) {
        EXPECT_GE(result.bound, result.totalProfit);
        // The relaxation alone is far looser than any bound the search ends with.
        EXPECT_LT(result.bound - result.totalProfit, 1e-3 * result.totalProfit);
    } else {
        EXPECT_EQ(result.status, SolveStatus::Optimal);
    }
    ExpectNoProcessLeftUnder();
}

TEST(Solve, ASecondSearchOnTheOtherCoreReachesTheSameOptimum) {
    if (WorkerProcess::UsableCores() < 2) GTEST_SKIP() << "one core only: branch and cut never joins here";
    // Materials that bind on 500 productions; branch and cut joins at once, so that it
    // takes part however fast the machine proves the optimum: no process may be left.
    AdoptOrphans();
    Plan plan;
    GenerateBindingPlan(plan, 500, 500002);
    const PlanModel model = BuildModel(plan);
    SolveOptions alone;
    alone.secondSearch = false;
    const SolveResult one = Solve(model, alone);
    SolveOptions both;
    both.search.branchAndCut.startsAfter = 0;
    for (const char* other : {"large-neighbourhood search", "CBC default search"})
        ASSERT_TRUE(both.search.TurnOff(other));
    const SolveResult two = Solve(model, both);
    ASSERT_EQ(one.status, SolveStatus::Optimal);
    ASSERT_EQ(two.status, SolveStatus::Optimal);
    EXPECT_EQ(one.searches, 1);
    EXPECT_EQ(two.searches, 2);
    EXPECT_EQ(two.totalProfit, one.totalProfit);
    EXPECT_EQ(two.bound, two.totalProfit);
    ExpectConsistentPlan(model, two);
    ExpectNoProcessLeftUnder();

    // With every worker from the start, on however many cores: their plans pass
    // through the store, and the proof is a tree search's.
    SolveOptions all;
    EveryWorkerAtOnce(all);
    const SolveResult four = Solve(model, all);
    ASSERT_EQ(four.status, SolveStatus::Optimal);
    EXPECT_EQ(four.totalProfit, one.totalProfit);
    EXPECT_EQ(four.bound, four.totalProfit);
    ExpectConsistentPlan(model, four);
    ExpectNoProcessLeftUnder();
}

TEST(RoundedPlan, KeepsEveryBoundAndMaterialAndExchangesComeCloseToTheOptimum) {
    Plan plan;
    GenerateBindingPlan(plan, 100, 11);
    const PlanModel model = BuildModel(plan);
    const SolveResult optimum = Solve(model);
    ASSERT_EQ(optimum.status, SolveStatus::Optimal);
    const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Without the relaxation's numbers to make, and with numbers whose rounding breaks
    // every material (all maximums), it starts from the minimums.
    std::vector<double> prices;
    for (const MaterialResult& m : optimum.materials) prices.push_back(m.shadowPrice);
    std::vector<double> maximums;
    for (const ModelProduction& p : model.productions) maximums.push_back(p.maximum);
    for (const std::vector<double>& relaxed : {std::vector<double>{}, maximums}) {
        SCOPED_TRACE(relaxed.size());
        const std::vector<int> start = RoundedPlan(model, relaxed, prices);
        const std::vector<int> rounded = ImprovedPlan(model, start, prices, later);
        ASSERT_TRUE(PlanProfit(model, start));
        EXPECT_GT(PlanProfit(model, rounded).value_or(-1), *PlanProfit(model, start));
        ASSERT_EQ(rounded.size(), model.productions.size());
        double profit = 0;
        std::vector<double> use(model.materials.size(), 0.0);
        for (size_t k = 0; k < rounded.size(); ++k) {
            EXPECT_GE(rounded[k], model.productions[k].minimum);
            EXPECT_LE(rounded[k], model.productions[k].maximum);
            profit += model.productions[k].unitProfit * rounded[k];
            for (const ModelEntry& e : model.productions[k].entries) use[e.material] += e.amountPerUnit * rounded[k];
        }
        for (size_t j = 0; j < use.size(); ++j)
            EXPECT_LE(use[j], model.materials[j].available + 1e-6) << "material " << j;
        EXPECT_NEAR(PlanProfit(model, rounded).value_or(-1), profit, 1e-6);
        EXPECT_GE(profit, 0.99 * optimum.totalProfit);
    }

    // No plan at all when even the minimums need more than is available.
    Plan tooLittle;
    AddMaterial(tooLittle, u"M", u"Metal", 5);
    AddProduction(tooLittle, u"P", u"Pan", 1, 2, 3, 9, {{u"M", 2}});
    EXPECT_TRUE(RoundedPlan(BuildModel(tooLittle), {}, {}).empty());
}

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <CoinPackedVector.hpp>
#include <OsiClpSolverInterface.hpp>

#include "plan_builder.h"
#include "solver/conflict.h"
#include "solver/plan_solver.h"

using namespace tarnwick;
using namespace tarnwick::solver;
using namespace tarnwick::testing;

namespace {

using Kind = ConflictMember::Kind;

bool Has(const std::vector<ConflictMember>& limits, Kind kind, int index) {
    for (const ConflictMember& m : limits)
        if (m.kind == kind && m.index == index) return true;
    return false;
}

// Whether the given limits alone can hold with fractions of a unit: every other
// material is unlimited, every other minimum 0 and every other maximum gone. Built
// here from the model, apart from the code under test.
bool LimitsCanHold(const PlanModel& model, const std::vector<ConflictMember>& limits) {
    const int n = static_cast<int>(model.productions.size()), m = static_cast<int>(model.materials.size());
    OsiClpSolverInterface lp;
    lp.messageHandler()->setLogLevel(0);
    std::vector<double> lower(n, 0.0), upper(n, COIN_DBL_MAX), zero(n, 0.0);
    std::vector<double> rowLower(m, -COIN_DBL_MAX), rowUpper(m, COIN_DBL_MAX);
    for (int k = 0; k < n; ++k) {
        if (Has(limits, Kind::Minimum, k)) lower[k] = model.productions[k].minimum;
        if (Has(limits, Kind::Maximum, k)) upper[k] = model.productions[k].maximum;
    }
    for (int j = 0; j < m; ++j)
        if (Has(limits, Kind::MaterialLimit, j)) rowUpper[j] = model.materials[j].available;
    CoinPackedMatrix matrix(true, 0, 0);
    matrix.setDimensions(m, 0);
    for (const ModelProduction& p : model.productions) {
        CoinPackedVector column;
        for (const ModelEntry& e : p.entries) column.insert(e.material, e.amountPerUnit);
        matrix.appendCol(column);
    }
    lp.loadProblem(matrix, lower.data(), upper.data(), zero.data(), rowLower.data(), rowUpper.data());
    lp.initialSolve();
    EXPECT_TRUE(lp.isProvenOptimal() || lp.isProvenPrimalInfeasible());
    return lp.isProvenOptimal();
}

// The conflict really conflicts, and without any one member the rest can hold.
void ExpectSmallestConflict(const PlanModel& model, const std::vector<ConflictMember>& conflict) {
    ASSERT_FALSE(conflict.empty());
    EXPECT_FALSE(LimitsCanHold(model, conflict));
    for (size_t i = 0; i < conflict.size(); ++i) {
        std::vector<ConflictMember> rest = conflict;
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
        EXPECT_TRUE(LimitsCanHold(model, rest)) << "member " << i << " is not needed";
    }
}

ModelProduction Column(const char16_t* id, double profit, int minimum, int maximum,
                           std::vector<ModelEntry> entries) {
    return {id, id, profit, minimum, maximum, std::move(entries)};
}

}  // namespace

TEST(Conflict, NamesTheLimitsThatCannotHoldTogether) {
    struct Case {
        const char* what;
        PlanModel model;
        std::vector<ConflictMember> expected;
    };
    std::vector<Case> cases;
    // The workshop with 20 of wood: Table's minimum of 5 needs 30. Chair's minimum is
    // 0 and takes no part.
    cases.push_back({"minimum against a material", BuildModel(*WorkedExample(20)),
                     {{Kind::MaterialLimit, 1}, {Kind::Minimum, 1}}});
    // Two minimums together overrun Steel, each alone would not; Paint is plentiful.
    PlanModel two;
    two.materials = {{u"S", u"Steel", 10}, {u"P", u"Paint", 100}};
    two.productions = {Column(u"A", 5, 3, 9, {{0, 2}, {1, 1}}), Column(u"B", 5, 4, 9, {{0, 2}}),
                       Column(u"C", 5, 1, 9, {{1, 3}})};
    cases.push_back({"two minimums against a material", two,
                     {{Kind::MaterialLimit, 0}, {Kind::Minimum, 0}, {Kind::Minimum, 1}}});
    // G gives 5 of Steel back per unit, at most 1 unit; A's minimum needs 15 of it,
    // 5 are available: without G's maximum, making more of G would cover it.
    PlanModel givesBack;
    givesBack.materials = {{u"S", u"Steel", 5}};
    givesBack.productions = {Column(u"A", 5, 3, 9, {{0, 5}}), Column(u"G", 1, 0, 1, {{0, -5}})};
    cases.push_back({"a maximum of a production that gives material back", givesBack,
                     {{Kind::MaterialLimit, 0}, {Kind::Minimum, 0}, {Kind::Maximum, 1}}});
    // A minimum above the maximum conflicts by itself, whatever else the plan holds.
    auto stool = WorkedExample(20);
    AddProduction(*stool, u"S1", u"Stool", 1, 2, 3, 2, {});
    cases.push_back({"a minimum above its maximum", BuildModel(*stool), {{Kind::Minimum, 1}, {Kind::Maximum, 1}}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SolveResult result = Solve(c.model);
        ASSERT_EQ(result.status, SolveStatus::Infeasible);
        EXPECT_FALSE(result.wholeNumbersOnly);
        ASSERT_EQ(result.conflict.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(result.conflict[i].kind, c.expected[i].kind) << i;
            EXPECT_EQ(result.conflict[i].index, c.expected[i].index) << i;
        }
        ExpectSmallestConflict(c.model, result.conflict);
    }
}

TEST(Conflict, SaysWhenOnlyWholeNumbersAreMissing) {
    // Make between 1 and 2; Oak allows at most 1.5 of it, Returns ask for at least
    // 1.2 given back: 1.2 to 1.5 units would do, no whole number does.
    PlanModel model;
    model.materials = {{u"O", u"Oak", 1.5}, {u"R", u"Returns", -1.2}};
    model.productions = {Column(u"A", 5, 1, 2, {{0, 1}, {1, -1}})};
    const SolveResult result = Solve(model);
    ASSERT_EQ(result.status, SolveStatus::Infeasible);
    EXPECT_TRUE(result.wholeNumbersOnly);
    EXPECT_TRUE(result.conflict.empty());

    // A plan with a solution has no conflict to name.
    const SolveResult solved = Solve(*WorkedExample());
    EXPECT_TRUE(solved.conflict.empty());
    EXPECT_FALSE(solved.wholeNumbersOnly);
}

TEST(Conflict, IsSmallestInLargerPlans) {
    // Hundreds of productions with minimums, some giving material back, and a few
    // materials short of what the minimums need.
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        PlanModel model;
        const int materials = 6 + static_cast<int>(seed);
        std::vector<double> least(static_cast<size_t>(materials), 0.0);
        for (int k = 0; k < 300; ++k) {
            ModelProduction p = Column(u"P", uniform(1, 50), uniform(0, 4), 0, {});
            p.maximum = p.minimum + uniform(0, 10);
            const bool givesBack = uniform(0, 9) == 0;
            for (int j = 0; j < materials; ++j) {
                if (uniform(0, 3) != 0) continue;
                const double amount = (givesBack && j % 2 ? -1 : 1) * uniform(10, 500) / 100.0;
                p.entries.push_back({j, amount});
                least[static_cast<size_t>(j)] += std::min(amount * p.minimum, amount * p.maximum);
            }
            model.productions.push_back(p);
        }
        for (int j = 0; j < materials; ++j) {
            // Every third material falls short of the least use by up to a fifth.
            const double share = j % 3 == 0 ? uniform(80, 99) / 100.0 : 1.5;
            model.materials.push_back({u"M", u"M", std::floor(least[static_cast<size_t>(j)] * share)});
        }
        const Conflict conflict = FindConflict(model);
        ASSERT_TRUE(conflict.known);
        EXPECT_FALSE(conflict.wholeNumbersOnly);
        ExpectSmallestConflict(model, conflict.members);
    }
}

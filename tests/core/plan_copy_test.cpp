// SPDX-License-Identifier: MIT
// A copied plan is the same plan: records, fields and list order, runs of equal
// names included, and it owns its records apart from the original.
#include <gtest/gtest.h>

#include <random>

#include "model/plan_copy.h"
#include "plan_checks.h"

namespace tarnwick {
namespace {

using testing::BuildPlan;
using testing::DescribePlan;
using testing::PlanFault;

class EngineChooser : public testing::Chooser {
public:
    explicit EngineChooser(uint32_t seed) : engine_(seed) {}
    uint32_t Below(uint32_t bound) override { return std::uniform_int_distribution<uint32_t>(0, bound - 1)(engine_); }

private:
    std::mt19937 engine_;
};

TEST(CopyPlan, KeepsRunsOfEqualNamesInTheirOrder) {
    // Names that fold alike, added out of order, so that each list holds runs.
    testing::PlanSpec shape;
    shape.name = u"Week";
    const char16_t* names[] = {u"b", u"a", u"A", u"b", u"a", u"c", u"B"};
    int n = 0;
    for (const char16_t* name : names) {
        const Text id = u"m" + FormatCount(n++);
        shape.materials.push_back({id, name, 1.5f, 0, 10});
    }
    for (const char16_t* name : {u"p", u"q", u"P"}) {
        testing::ProductionSpec p{u"p" + FormatCount(n++), name, 3, 2, 1, 9, {}};
        for (const char16_t* ingredient : names) p.ingredients.push_back({u"i" + FormatCount(n++), ingredient, 0, 2, 0});
        shape.productions.push_back(p);
    }
    Plan plan;
    BuildPlan(shape, plan);
    for (Production* p = plan.productions.head; p; p = p->next) p->label = p->id + u"[1,9]";
    Plan copy;
    CopyPlan(plan, copy);
    EXPECT_EQ(DescribePlan(copy), DescribePlan(plan));
    EXPECT_EQ(PlanFault(copy), "");
}

TEST(CopyPlan, RandomPlansCopyWholeAndApart) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        EngineChooser choose(seed);
        Plan plan;
        BuildPlan(testing::RandomPlanSpec(choose), plan);
        Plan copy;
        copy.materials.Add(new Material);  // replaced, not added to
        CopyPlan(plan, copy);
        ASSERT_EQ(DescribePlan(copy), DescribePlan(plan)) << "seed " << seed;
        const std::string before = DescribePlan(copy);
        plan.materials.Clear();
        plan.productions.Clear();
        EXPECT_EQ(DescribePlan(copy), before) << "seed " << seed;
    }
}

}  // namespace
}  // namespace tarnwick

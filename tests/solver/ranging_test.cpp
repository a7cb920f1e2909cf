// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/demo_plan.h"
#include "solver/model_files.h"
#include "solver/plan_solver.h"
#include "solver/ranging.h"
#include "temp_folder.h"

using namespace tarnwick;
using namespace tarnwick::solver;
using namespace tarnwick::testing;

namespace {

// One entry of glpsol's sensitivity report (--ranges): its status and the two
// columns of ranges, each given low on the entry's first line and high on its second.
struct GlpsolEntry {
    std::string status;
    double activity = 0;
    double marginal = 0;  // a column's reduced cost, a row's shadow price
    ValueRange activityRange;
    ValueRange objectiveRange;
};

struct GlpsolReport {
    std::vector<GlpsolEntry> rows;     // r_1, r_2, ...: the materials
    std::vector<GlpsolEntry> columns;  // x_1, x_2, ...: the productions
};

double ReportNumber(const std::string& field) {
    if (field == ".") return 0;
    if (field == "+Inf") return HUGE_VAL;
    if (field == "-Inf") return -HUGE_VAL;
    return std::strtod(field.c_str(), nullptr);
}

std::vector<std::string> Fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string f; in >> f;) fields.push_back(f);
    return fields;
}

// Ranges the relaxation with glpsol: the model as export-lp writes it, integrality
// dropped with --nomip.
GlpsolReport GlpsolRanges(const PlanModel& model) {
    GlpsolReport report;
    const char* glpsol = "/usr/bin/glpsol";
    if (!std::filesystem::exists(glpsol)) {
        ADD_FAILURE() << "glpsol is missing: install the Debian package glpk-utils (scripts/install-deps.sh)";
        return report;
    }
    TempFolder folder;
    EXPECT_TRUE(WriteLpFile(model, folder.FileText("plan.lp")));
    const std::string command = std::string(glpsol) + " --lp " + folder.File("plan.lp") + " --nomip --ranges " +
                                folder.File("ranges.txt") + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::istringstream text(ReadBytes(folder.File("ranges.txt")));
    std::string line;
    while (std::getline(text, line)) {
        const std::vector<std::string> first = Fields(line);
        // "No. Name St Activity Slack|Coef Lower ActivityLow CoefLow ..." then
        // "Marginal Upper ActivityHigh CoefHigh ..."
        if (first.size() < 8 || first[0].find_first_not_of("0123456789") != std::string::npos) continue;
        std::string next;
        std::getline(text, next);
        const std::vector<std::string> second = Fields(next);
        if (second.size() < 4) continue;
        GlpsolEntry entry{first[2], ReportNumber(first[3]), ReportNumber(second[0]),
                          {ReportNumber(first[6]), ReportNumber(second[2])},
                          {ReportNumber(first[7]), ReportNumber(second[3])}};
        (first[1].rfind("r_", 0) == 0 ? report.rows : report.columns).push_back(entry);
    }
    return report;
}

void ExpectNear(double actual, double expected, const std::string& what) {
    if (std::isinf(expected)) {
        EXPECT_EQ(actual, expected) << what;
        return;
    }
    // The report shows five decimals.
    EXPECT_NEAR(actual, expected, 2e-5 * std::max(1.0, std::fabs(expected))) << what;
}

// Ranging agrees with glpsol's report. glpsol gives each column's "Obj coef range",
// which is our unit profit range as it stands. For a row it gives the "Activity
// range": for a row at its bound (NU, a material used up) that is the range over
// which the row can be moved with the basis kept, which is the available range
// over which the shadow price holds; for a basic row (BS, material left over) it
// ranges something else, and the range that keeps the shadow price of 0 runs from
// the row's activity, what the relaxation uses, upwards without end.
void ExpectAgreesWithGlpsol(const PlanModel& model, int& bindingRows) {
    Ranging ranging;
    ASSERT_TRUE(RangeRelaxation(model, ranging));
    const GlpsolReport report = GlpsolRanges(model);
    ASSERT_EQ(report.columns.size(), model.productions.size());
    ASSERT_EQ(report.rows.size(), model.materials.size());
    for (size_t k = 0; k < model.productions.size(); ++k) {
        const std::string what = "production " + std::to_string(k + 1) + " (" + report.columns[k].status + ")";
        ExpectNear(ranging.profit[k].low, report.columns[k].objectiveRange.low, what + " low");
        ExpectNear(ranging.profit[k].high, report.columns[k].objectiveRange.high, what + " high");
    }
    bindingRows = 0;
    for (size_t j = 0; j < model.materials.size(); ++j) {
        const GlpsolEntry& row = report.rows[j];
        const std::string what = "material " + std::to_string(j + 1) + " (" + row.status + ")";
        if (row.status == "NU") {
            ++bindingRows;
            ExpectNear(ranging.available[j].low, row.activityRange.low, what + " low");
            ExpectNear(ranging.available[j].high, row.activityRange.high, what + " high");
        } else {
            ASSERT_EQ(row.status, "BS") << what;
            ExpectNear(ranging.available[j].low, row.activity, what + " low");
            EXPECT_EQ(ranging.available[j].high, HUGE_VAL) << what;
        }
    }
}

// A plan whose materials bind: each is available at a quarter to a half of what the
// maximums would use, productions use a few materials each, and most minimums are 0.
PlanModel BindingPlan(unsigned seed, int productions, int materials) {
    std::mt19937 random(seed);
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    PlanModel model;
    std::vector<double> mostUse(static_cast<size_t>(materials), 0.0), leastUse(mostUse);
    for (int k = 0; k < productions; ++k) {
        ModelProduction& p = model.productions.emplace_back();
        p.id = u"P" + FromUtf8(std::to_string(k));
        p.name = p.id;
        p.unitProfit = uniform(100, 9999) / 100.0;
        p.minimum = uniform(0, 3) == 0 ? uniform(1, 2) : 0;
        p.maximum = p.minimum + uniform(5, 40);
        for (int j = 0; j < materials; ++j) {
            if (uniform(0, 2) == 0) continue;
            const double amount = uniform(10, 2000) / 100.0;
            p.entries.push_back({j, amount});
            mostUse[static_cast<size_t>(j)] += amount * p.maximum;
            leastUse[static_cast<size_t>(j)] += amount * p.minimum;
        }
    }
    for (int j = 0; j < materials; ++j) {
        ModelMaterial& m = model.materials.emplace_back();
        m.id = u"M" + FromUtf8(std::to_string(j));
        m.name = m.id;
        const double share = uniform(25, 50) / 100.0;
        m.available = std::round(std::max(share * mostUse[static_cast<size_t>(j)], leastUse[static_cast<size_t>(j)] + 1));
    }
    return model;
}

}  // namespace

TEST(Ranging, WorkedByHand) {
    // max 15.5 a + 30 b + 10 c; 10 a + 3 c <= 2000; 2.5 a + 6 b + 4 c <= 300;
    // 0 <= a <= 100, 5 <= b <= 40, 1 <= c <= 50, and a fixed d. The optimum makes
    // a = 100, c = 1 and b = 7.67 from the 300 of the second material, whose price is
    // 30 / 6 = 5 a unit.
    PlanModel model;
    model.materials = {{u"N", u"Nails", 2000}, {u"W", u"Wood", 300}};
    model.productions = {{u"A", u"A", 15.5, 0, 100, {{0, 10}, {1, 2.5}}},
                         {u"B", u"B", 30, 5, 40, {{1, 6}}},
                         {u"C", u"C", 10, 1, 50, {{0, 3}, {1, 4}}},
                         {u"D", u"D", 1, 2, 2, {{0, 1}}}};
    Ranging ranging;
    ASSERT_TRUE(RangeRelaxation(model, ranging));
    struct Expected {
        double low, high;
    };
    // A at its maximum stays there while its profit beats 2.5 units of wood at 5;
    // C at its minimum while below 4 units of wood at 5; B's range ends where A or
    // C would rather take the wood. A fixed production is made whatever it earns.
    const std::vector<Expected> profit = {{12.5, HUGE_VAL}, {15, 37.2}, {-HUGE_VAL, 20}, {-HUGE_VAL, HUGE_VAL}};
    for (size_t k = 0; k < profit.size(); ++k) {
        ExpectNear(ranging.profit[k].low, profit[k].low, "production " + std::to_string(k) + " low");
        ExpectNear(ranging.profit[k].high, profit[k].high, "production " + std::to_string(k) + " high");
    }
    // Nails: 1000 + 3 + 2 used, the rest left over. Wood's price holds while B,
    // between its bounds, takes up the change: from 5 to 40 of it, 30 to 240 wood
    // beyond the 250 + 4 that A and C take.
    EXPECT_NEAR(ranging.available[0].low, 1005, 1e-9);
    EXPECT_EQ(ranging.available[0].high, HUGE_VAL);
    EXPECT_NEAR(ranging.available[1].low, 284, 1e-9);
    EXPECT_NEAR(ranging.available[1].high, 494, 1e-9);
}

TEST(Ranging, AgreesWithGlpsolOnTheDemoPlans) {
    RandomSource random;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("demo plan " + std::to_string(i + 1));
        Plan plan;
        GenerateDemoPlan(plan, random);
        int bindingRows = 0;
        ExpectAgreesWithGlpsol(BuildModel(plan), bindingRows);
    }
}

TEST(Ranging, AgreesWithGlpsolOnPlansWhoseMaterialsBind) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        int bindingRows = 0;
        ExpectAgreesWithGlpsol(BindingPlan(seed, 10 + 5 * static_cast<int>(seed), 3 + static_cast<int>(seed) % 6),
                               bindingRows);
        EXPECT_GE(bindingRows, 2);
    }
}

// Where no production needs a plan material (none has ingredients, or none that
// is a plan material) the materials' rows are empty; the prices and ranges are
// those of glpsol all the same: one more unit of a production at its maximum adds
// its profit, and an unused material keeps its price of 0 from 0 up.
TEST(Ranging, ProductionsThatNeedNoPlanMaterial) {
    Plan plan;
    for (const char16_t* id : {u"M1", u"M2"}) {
        auto* m = new Material;
        m->id = id;
        m->available = 10;
        plan.materials.Add(m);
    }
    struct Made {
        const char16_t* id;
        float profit;
        uint16_t minimum, maximum;
        const char16_t* ingredient;  // or none
    };
    for (const Made& made : {Made{u"A", 5, 0, 4, nullptr}, Made{u"B", -2, 1, 3, u"X9"}, Made{u"C", 3, 2, 2, nullptr}}) {
        auto* p = new Production;
        p->id = made.id;
        p->price = made.profit;
        p->minimum = made.minimum;
        p->maximum = made.maximum;
        if (made.ingredient) {
            auto* i = new Material;
            i->id = made.ingredient;
            i->amountPerUnit = 7;
            p->ingredients.Add(i);
        }
        plan.productions.Add(p);
    }
    const PlanModel model = BuildModel(plan);
    int bindingRows = 0;
    ExpectAgreesWithGlpsol(model, bindingRows);
    EXPECT_EQ(bindingRows, 0);

    const SolveResult solved = Solve(model);
    ASSERT_EQ(solved.status, SolveStatus::Optimal);
    ASSERT_TRUE(solved.hasSensitivity && solved.hasRanging);
    EXPECT_EQ(solved.totalProfit, 5 * 4 - 2 * 1 + 3 * 2);
    const GlpsolReport report = GlpsolRanges(model);
    ASSERT_EQ(report.columns.size(), 3u);
    ASSERT_EQ(report.rows.size(), 2u);
    for (size_t k = 0; k < 3; ++k)
        ExpectNear(solved.productions[k].reducedCost, report.columns[k].marginal, "reduced cost " + std::to_string(k));
    for (const ProductionResult& p : solved.productions) {
        // One more unit at its maximum adds its profit; one fewer at its minimum saves its loss.
        if (p.id == u"A") {
            EXPECT_EQ(p.reducedCost, 5);
        } else if (p.id == u"B") {
            EXPECT_EQ(p.reducedCost, -2);
        }
    }
    for (size_t j = 0; j < 2; ++j) {
        SCOPED_TRACE("material " + std::to_string(j));
        EXPECT_EQ(solved.materials[j].used, 0);
        EXPECT_EQ(solved.materials[j].shadowPrice, report.rows[j].marginal);
        EXPECT_EQ(solved.materials[j].availableRange.low, 0);
        EXPECT_EQ(solved.materials[j].availableRange.high, HUGE_VAL);
    }
}

TEST(Ranging, TheSolveResultCarriesTheRangesOnlyWithAPlan) {
    PlanModel model = BindingPlan(7, 20, 4);
    const SolveResult solved = Solve(model);
    ASSERT_EQ(solved.status, SolveStatus::Optimal);
    ASSERT_TRUE(solved.hasRanging);
    Ranging ranging;
    ASSERT_TRUE(RangeRelaxation(model, ranging));
    for (size_t k = 0; k < model.productions.size(); ++k) {
        EXPECT_EQ(solved.productions[k].profitRange.low, ranging.profit[k].low);
        EXPECT_EQ(solved.productions[k].profitRange.high, ranging.profit[k].high);
        // The profit itself lies in its range.
        EXPECT_LE(solved.productions[k].profitRange.low, model.productions[k].unitProfit + 1e-9);
        EXPECT_GE(solved.productions[k].profitRange.high, model.productions[k].unitProfit - 1e-9);
    }
    for (size_t j = 0; j < model.materials.size(); ++j) {
        EXPECT_EQ(solved.materials[j].availableRange.low, ranging.available[j].low);
        EXPECT_LE(solved.materials[j].availableRange.low, model.materials[j].available + 1e-9);
        EXPECT_GE(solved.materials[j].availableRange.high, model.materials[j].available - 1e-9);
    }

    model.materials[0].available = -1;  // nothing can be made within it
    const SolveResult infeasible = Solve(model);
    ASSERT_EQ(infeasible.status, SolveStatus::Infeasible);
    EXPECT_FALSE(infeasible.hasRanging);
}

// The relaxation re-solved with one number moved to the end of its range (a unit
// profit, an amount available) or, for a bound, to a whole number inside it earns
// what the ranging said: the total profit at the end, or the dual's worth of the move.
TEST(Ranging, TotalProfitAtEachEndOfEachRange) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const PlanModel model = BindingPlan(seed, 12 + 3 * static_cast<int>(seed), 3 + static_cast<int>(seed) % 4);
        Ranging ranging;
        ASSERT_TRUE(RangeRelaxation(model, ranging));
        auto profitOf = [](const PlanModel& changed) {
            Ranging again;
            EXPECT_TRUE(RangeRelaxation(changed, again));
            return again.totalProfit;
        };
        int bounds = 0;
        for (size_t k = 0; k < model.productions.size(); ++k) {
            for (const double end : {ranging.profit[k].low, ranging.profit[k].high}) {
                const double expected =
                    end == ranging.profit[k].low ? ranging.profitTotalProfit[k].low : ranging.profitTotalProfit[k].high;
                if (!std::isfinite(end)) continue;
                PlanModel changed = model;
                changed.productions[k].unitProfit = end;
                ExpectNear(profitOf(changed), expected, "profit range end of production " + std::to_string(k));
            }
            const Ranging::ActiveBound& held = ranging.bound[k];
            if (held.kind == ProductionResult::Bound::None) continue;
            const bool maximum = held.kind == ProductionResult::Bound::Maximum;
            const int today = maximum ? model.productions[k].maximum : model.productions[k].minimum;
            for (const int step : {-1, 1}) {
                const int moved = today + step;
                if (moved < held.range.low || moved > held.range.high || moved < 0) continue;
                PlanModel changed = model;
                (maximum ? changed.productions[k].maximum : changed.productions[k].minimum) = moved;
                if (changed.productions[k].minimum > changed.productions[k].maximum) continue;
                ++bounds;
                ExpectNear(profitOf(changed), ranging.totalProfit + held.dual * step,
                           "bound of production " + std::to_string(k));
            }
        }
        EXPECT_GT(bounds, 0);
        for (size_t j = 0; j < model.materials.size(); ++j)
            for (const bool low : {true, false}) {
                const double end = low ? ranging.available[j].low : ranging.available[j].high;
                if (!std::isfinite(end)) continue;
                PlanModel changed = model;
                changed.materials[j].available = end;
                ExpectNear(profitOf(changed),
                           low ? ranging.availableTotalProfit[j].low : ranging.availableTotalProfit[j].high,
                           "available range end of material " + std::to_string(j));
            }
    }
}

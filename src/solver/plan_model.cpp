// SPDX-License-Identifier: MIT
#include "solver/plan_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "text/number.h"

namespace tarnwick::solver {

// Turns a plan's linked lists into a flat model and finds the problems that show without solving
// it. In BuildModel a material's position in the vector becomes the row index that entries refer
// to, and amounts and profits pass through WorkbookNumber. FindPlanProblems works on the model
// alone: it stops at numbers that are not finite, and otherwise compares the limits and adds up
// the least use of each material.
double WorkbookNumber(float value) {
    // Passed on unchanged, so that FindPlanProblems can still see and report it.
    if (!std::isfinite(value)) return value;
    // Goes through text and back so that the model holds the number as formatted, not the float's
    // own binary value.
    const std::string text = FormatFixed2(value, 0);
    double number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

PlanModel BuildModel(const Plan& plan) {
    PlanModel model;
    model.planName = plan.name;
    // Keyed by node address, so the row.at call below relies on FindMaterial returning a node of
    // plan.materials; for any other pointer it would throw.
    std::unordered_map<const Material*, int> row;
    for (const Material* m = plan.materials.head; m; m = m->next) {
        row.emplace(m, static_cast<int>(model.materials.size()));
        model.materials.push_back({m->id, m->name, WorkbookNumber(m->available)});
    }
    for (const Production* p = plan.productions.head; p; p = p->next) {
        ModelProduction& column = model.productions.emplace_back();
        column.id = p->id;
        column.name = p->name;
        // Subtracted in single precision before it is widened, as the workbook does.
        const float profit = p->price - p->cost;
        column.unitProfit = WorkbookNumber(profit);
        column.minimum = p->minimum;
        column.maximum = p->maximum;
        for (const Material* ingredient = p->ingredients.head; ingredient; ingredient = ingredient->next) {
            const Material* m = plan.FindMaterial(ingredient->id);
            // An ingredient the plan has no material for has no row and no limit, so it is left
            // out of the model.
            if (!m) continue;
            const double amount = WorkbookNumber(ingredient->amountPerUnit);
            // Tested after WorkbookNumber, so an amount that is formatted as zero leaves no entry
            // either.
            if (amount != 0) column.entries.push_back({row.at(m), amount});
        }
        // Makes the order of entries follow the material list, however the ingredients were
        // listed.
        std::sort(column.entries.begin(), column.entries.end(),
                  [](const ModelEntry& a, const ModelEntry& b) { return a.material < b.material; });
    }
    return model;
}

namespace {

// Widens byte by byte, which is right only for ASCII such as formatted numbers.
Text Ascii(const std::string& s) { return Text(s.begin(), s.end()); }

Text Amount(double value) { return Ascii(FormatFixed2(value, 0)); }

Text Describe(const ModelProduction& p) { return u"Production " + p.name + u" (ID " + p.id + u")"; }

Text Describe(const ModelMaterial& m) { return u"Material " + m.name + u" (ID " + m.id + u")"; }

}  // namespace

std::vector<PlanProblem> FindPlanProblems(const PlanModel& model) {
    std::vector<PlanProblem> problems;
    // An index of -1 means that no production or no material is concerned. The returned pointer
    // goes into the vector and holds only until the next add.
    auto add = [&](PlanProblem::Kind kind, int production, int material, Text message) {
        PlanProblem& problem = problems.emplace_back();
        problem.kind = kind;
        problem.production = production;
        problem.material = material;
        problem.message = std::move(message);
        return &problem;
    };

    for (size_t j = 0; j < model.materials.size(); ++j) {
        const ModelMaterial& m = model.materials[j];
        if (!std::isfinite(m.available))
            add(PlanProblem::Kind::NotFinite, -1, static_cast<int>(j),
                Describe(m) + u": the amount available is not a finite number.");
    }
    for (size_t k = 0; k < model.productions.size(); ++k) {
        const ModelProduction& p = model.productions[k];
        const int index = static_cast<int>(k);
        if (!std::isfinite(p.unitProfit))
            add(PlanProblem::Kind::NotFinite, index, -1, Describe(p) + u": the unit profit is not a finite number.");
        for (const ModelEntry& e : p.entries) {
            if (!std::isfinite(e.amountPerUnit))
                add(PlanProblem::Kind::NotFinite, index, e.material,
                    Describe(p) + u": the amount of " + model.materials[e.material].name +
                        u" per unit is not a finite number.");
        }
    }
    // A model with numbers that cannot be computed with says nothing about feasibility.
    if (!problems.empty()) return problems;

    for (size_t k = 0; k < model.productions.size(); ++k) {
        const ModelProduction& p = model.productions[k];
        // Equal limits are no problem; they just fix the number to make.
        if (p.minimum > p.maximum)
            add(PlanProblem::Kind::MinimumAboveMaximum, static_cast<int>(k), -1,
                Describe(p) + u": the minimum " + FormatCount(p.minimum) + u" is above the maximum " +
                    FormatCount(p.maximum) + u".");
    }
    // The least use of each material that the bounds allow; a production that gives a
    // material back (a negative amount) does so most at its maximum. Where a minimum is
    // above its maximum the minimum counts: that is what the planner asked for.
    std::vector<double> leastUse(model.materials.size(), 0.0);
    for (const ModelProduction& p : model.productions) {
        // With limits 3 and 10, an amount of 2 adds min(6, 20) = 6 and an amount of -2 adds
        // min(-6, -20) = -20. With minimum 5 and maximum 3, both ends become 5.
        const double low = p.minimum, high = std::max(p.minimum, p.maximum);
        for (const ModelEntry& e : p.entries)
            leastUse[e.material] += std::min(e.amountPerUnit * low, e.amountPerUnit * high);
    }
    // Each material is judged by itself, with every production at the end of its range that suits
    // that material best. One production may be counted at different ends for different materials,
    // so an empty result does not prove that a plan exists.
    for (size_t j = 0; j < model.materials.size(); ++j) {
        const ModelMaterial& m = model.materials[j];
        // Absorbs rounding in the sums: three units at 0.1 need 0.30000000000000004, which must
        // not count as more than 0.3. It grows with the amount, to 0.005 at 5000000.
        const double tolerance = 1e-9 * std::max(1.0, std::fabs(m.available));
        // A negative available amount is reported even when nothing uses the material, since a use
        // of 0 is already above it.
        if (leastUse[j] <= m.available + tolerance) continue;
        PlanProblem* problem =
            add(PlanProblem::Kind::MaterialShort, -1, static_cast<int>(j),
                Describe(m) + u": the minimums need " + Amount(leastUse[j]) + u" but only " + Amount(m.available) +
                    u" is available.");
        problem->needed = leastUse[j];
        problem->available = m.available;
    }
    return problems;
}

}  // namespace tarnwick::solver

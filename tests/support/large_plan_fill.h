// SPDX-License-Identifier: MIT
#pragma once
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "model/plan.h"

namespace tarnwick::testing {

constexpr int kLargeProductions = 2000;
constexpr int kLargeMaterials = 500;

// 2,000 productions by 500 materials, every production needing every material: a
// million ingredients, a 283 MB plan file. The same plan on every run. With
// `binding`, every minimum is 0 and each material's availability a quarter to a half
// of what the maximums would use, so that the plan has solutions and a long search.
inline void FillLargePlan(Plan& plan, bool binding = false) {
    auto decimal = [](long long value) {
        const std::string s = std::to_string(value);
        return Text(s.begin(), s.end());
    };
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> price(1, 2000), amount(0, 120);
    std::vector<double> most(kLargeMaterials, 0.0);  // what the maximums would use
    for (int k = 1; k <= kLargeMaterials; ++k) {
        auto* m = new Material;
        m->id = decimal(k);
        m->name = u"Material " + decimal(k);
        m->price = price(random);
        m->available = price(random) * 100;
        plan.materials.Add(m);
    }
    for (int i = 1; i <= kLargeProductions; ++i) {
        auto* p = new Production;
        p->id = decimal(10000 + i);
        p->name = u"Production " + decimal(i);
        p->price = price(random);
        p->cost = price(random);
        p->minimum = binding ? 0 : 1;
        p->maximum = 9;
        size_t j = 0;
        for (const Material* m = plan.materials.head; m; m = m->next, ++j) {
            auto* ingredient = new Material;
            ingredient->id = m->id;
            ingredient->name = m->name;
            ingredient->amountPerUnit = amount(random);
            most[j] += double(ingredient->amountPerUnit) * p->maximum;
            p->ingredients.Add(ingredient);
        }
        plan.productions.Add(p);
    }
    if (!binding) return;
    std::uniform_real_distribution<double> share(0.25, 0.5);
    size_t j = 0;
    for (Material* m = plan.materials.head; m; m = m->next, ++j)
        m->available = static_cast<float>(std::floor(share(random) * most[j]));
}

}  // namespace tarnwick::testing

// SPDX-License-Identifier: MIT
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/plan.h"
#include "model/random_source.h"

namespace tarnwick::testing {

// A plan whose materials really bind, the kind whose search takes long: 15
// materials M1..M15 that every production needs, two-decimal amounts of 1 to 110
// per unit, minimums of 0 to 3 with ranges of 3 to 20, two-decimal costs and
// prices, and each material's availability a quarter to a half of what the
// maximums would use (never below what the minimums need, so a plan exists).
// The same seed gives the same plan.
//
// `margins` sets how price and cost relate: Wide draws each on its own (costs of 500
// to 1,500, prices of 1,000 to 2,500, so some productions lose); Narrow gives every
// production a margin of 100 to 300 on its cost; Tied makes the margin follow what a
// unit uses, give or take a tenth, so that no production is plainly better than
// another per unit of material (the hardest kind to prove).
enum class Margins { Wide, Narrow, Tied };

inline void GenerateBindingPlan(Plan& plan, int productions, uint32_t seed, Margins margins = Margins::Wide) {
    RandomSource random;
    random.Reset(seed);
    // Two draws, as one holds only 15 bits.
    auto draw = [&random](int below) { return (random.Next() * 32768 + random.Next()) % below; };
    auto decimal = [](int value) {
        const std::string s = std::to_string(value);
        return Text(s.begin(), s.end());
    };
    constexpr int kMaterials = 15;
    std::vector<double> least(kMaterials + 1, 0.0), most(kMaterials + 1, 0.0);
    for (int i = 1; i <= productions; ++i) {
        auto* p = new Production;
        p->cost = static_cast<float>(50000 + draw(100000)) / 100.0f;
        p->price = static_cast<float>(100000 + draw(150000)) / 100.0f;
        p->minimum = static_cast<uint16_t>(draw(4));
        p->maximum = static_cast<uint16_t>(p->minimum + 3 + draw(18));
        if (margins == Margins::Narrow) p->price = p->cost + static_cast<float>(10000 + draw(20001)) / 100.0f;
        p->id = decimal(i + 1000);
        p->name = u"P" + p->id;
        p->label = p->name + u"[" + decimal(p->minimum) + u"," + decimal(p->maximum) + u"]";
        for (int j = 1; j <= kMaterials; ++j) {
            auto* ingredient = new Material;
            ingredient->id = decimal(j);
            ingredient->name = u"M" + ingredient->id;
            ingredient->amountPerUnit = static_cast<float>(100 + draw(10901)) / 100.0f;
            least[j] += double(ingredient->amountPerUnit) * p->minimum;
            most[j] += double(ingredient->amountPerUnit) * p->maximum;
            p->ingredients.Add(ingredient);
        }
        if (margins == Margins::Tied) {
            double use = 0;
            for (const Material* m = p->ingredients.head; m; m = m->next) use += m->amountPerUnit;
            // About 0.4 a unit of material, so margins are of the Wide kind's size.
            const double margin = 0.4 * use * (0.9 + 0.2 * draw(10001) / 10000.0);
            p->price = static_cast<float>(std::round(100 * (p->cost + margin)) / 100);
        }
        plan.productions.Add(p);
    }
    for (int j = 1; j <= kMaterials; ++j) {
        auto* m = new Material;
        m->id = decimal(j);
        m->name = u"M" + m->id;
        m->price = static_cast<float>(20 + 5 * j);
        const double share = 0.25 + 0.25 * draw(10001) / 10000.0;
        m->available = static_cast<float>(std::round(100 * std::max(least[j], share * most[j])) / 100);
        plan.materials.Add(m);
    }
}

}  // namespace tarnwick::testing

// SPDX-License-Identifier: MIT
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "model/plan.h"
#include "model/random_source.h"

namespace tarnwick::testing {

// A demo-like plan of any size: `productions` productions drawn as the demo plan
// draws them (costs, prices, bounds five apart, 15 ingredients each), and the 15
// materials M1..M15 with an amount available between the least use the minimums
// need and the most the maximums could use, at a fraction from `tightness` to
// `tightness` + 0.4 of the way. Below 1 the materials bind; never below the least
// use, so the plan always has a solution.
inline void GenerateScaledPlan(Plan& plan, int productions, RandomSource& random, double tightness = 0.6) {
    auto decimal = [](int value) {
        const std::string s = std::to_string(value);
        return Text(s.begin(), s.end());
    };
    std::vector<double> least(16, 0.0), most(16, 0.0);
    for (int i = 1; i <= productions; ++i) {
        auto* p = new Production;
        p->cost = static_cast<float>(random.Next() % 1000 + 500);
        p->price = static_cast<float>(random.Next() % 1000 + 1000);
        const int d = random.Next() % 10;
        p->minimum = static_cast<uint16_t>(d + 1);
        p->maximum = static_cast<uint16_t>(d + 6);
        p->id = decimal(i + 1000);
        p->name = u"P" + p->id;
        p->label = p->name + u"[" + decimal(p->minimum) + u"," + decimal(p->maximum) + u"]";
        for (int j = 1; j <= 15; ++j) {
            auto* ingredient = new Material;
            ingredient->id = decimal(j);
            ingredient->name = u"M" + ingredient->id;
            // Two decimals, as a plan file holds them.
            ingredient->amountPerUnit = static_cast<float>(1000 + random.Next() % 10000) / 100.0f;
            least[j] += double(ingredient->amountPerUnit) * p->minimum;
            most[j] += double(ingredient->amountPerUnit) * p->maximum;
            p->ingredients.Add(ingredient);
        }
        plan.productions.Add(p);
    }
    for (int j = 1; j <= 15; ++j) {
        auto* m = new Material;
        m->id = decimal(j);
        m->name = u"M" + m->id;
        m->price = static_cast<float>(20 + 5 * j);
        const double fraction = tightness + 0.4 * random.Next() / 32767.0;
        m->available = static_cast<float>(std::ceil(least[j] + fraction * (most[j] - least[j])));
        plan.materials.Add(m);
    }
}

}  // namespace tarnwick::testing

// SPDX-License-Identifier: MIT
#include "model/demo_plan.h"

#include <string>

namespace tarnwick {

namespace {
// Makes demo records from a stream of random numbers. The order of the draws decides which number
// lands in which field, so moving, adding or dropping one changes the values after it for the same
// stream. GenerateDemoPlan adds the materials first, because its ingredients then look up their
// available amount among them by ID; CompleteDemoProduction has no plan at hand and draws that
// amount instead.
Text Decimal(int value) {
    const std::string s = std::to_string(value);
    return Text(s.begin(), s.end());
}
}  // namespace

void GenerateDemoPlan(Plan& plan, RandomSource& random) {
    int k = 1;
    // Prices from 25 to 95 in steps of 5 give 15 rounds, so the IDs run from 1 to 15, the same IDs
    // the ingredients below use.
    for (int price = 25; price < 100; price += 5, ++k) {
        auto* m = new Material;
        m->price = static_cast<float>(price);
        m->id = Decimal(k);
        m->name = u"M" + m->id;
        // Computed in double, then narrowed, as the original arithmetic did.
        m->available = static_cast<float>(random.Next() * 1.1 + 5000.0);
        plan.materials.Add(m);
    }
    for (int i = 1; i <= 10; ++i) {
        auto* p = new Production;
        p->cost = static_cast<float>(random.Next() % 1000 + 500);
        p->price = static_cast<float>(random.Next() % 1000 + 1000);
        // One draw sets both limits, so the maximum is 5 above the minimum: d = 4 gives 5 to 10.
        const int d = random.Next() % 10;
        p->minimum = static_cast<uint16_t>(d + 1);
        p->maximum = static_cast<uint16_t>(d + 6);
        p->id = Decimal(i + 1000);
        p->label = u"P" + p->id + u" [" + Decimal(p->minimum) + u"," + Decimal(p->maximum) + u"]";
        p->name = u"P" + p->id;
        for (int j = 1; j <= 15; ++j) {
            auto* ingredient = new Material;
            ingredient->id = Decimal(j);
            ingredient->name = u"M" + ingredient->id;
            // Single-precision ratio and scale, then the offset in double.
            const float scaled = static_cast<float>(random.Next()) / 32767.0f * 100.0f;
            // A draw of 0 gives 10 and one of 32767 gives 110.
            ingredient->amountPerUnit = static_cast<float>(static_cast<double>(scaled) + 10.0);
            if (const Material* m = plan.FindMaterial(ingredient->id)) ingredient->available = m->available;
            p->ingredients.Add(ingredient);
        }
        plan.productions.Add(p);
    }
}

void CompleteDemoProduction(Production& production, RandomSource& random) {
    production.cost = static_cast<float>(random.Next() % 1000 + 500);
    production.price = static_cast<float>(random.Next() % 1000 + 1000);
    for (int i = 1; i <= 15; ++i) {
        auto* ingredient = new Material;
        ingredient->id = Decimal(i);
        ingredient->name = u"M" + ingredient->id;
        // Single-precision ratio and scale, then the offset in double.
        const float perUnit = static_cast<float>(random.Next()) / 32767.0f * 500.0f;
        ingredient->amountPerUnit = static_cast<float>(static_cast<double>(perUnit) + 100.0);
        const float available = static_cast<float>(random.Next()) / 32767.0f * 100.0f;
        ingredient->available = static_cast<float>(static_cast<double>(available) + 10.0);
        production.ingredients.Add(ingredient);
    }
}

}  // namespace tarnwick

// SPDX-License-Identifier: MIT
#pragma once
#include <initializer_list>
#include <memory>
#include <utility>

#include "model/plan.h"

namespace tarnwick::testing {

inline void AddMaterial(Plan& plan, const Text& id, const Text& name, float available) {
    auto* m = new Material;
    m->id = id;
    m->name = name;
    m->available = available;
    plan.materials.Add(m);
}

// Takes the values unchecked: a minimum above the maximum or an ingredient ID that no material has
// is stored as given, which lets tests build plans that cannot be solved.
inline void AddProduction(Plan& plan, const Text& id, const Text& name, float cost, float price, uint16_t minimum,
                          uint16_t maximum, std::initializer_list<std::pair<Text, float>> ingredients) {
    auto* p = new Production;
    p->id = id;
    p->name = name;
    p->cost = cost;
    p->price = price;
    p->minimum = minimum;
    p->maximum = maximum;
    for (const auto& [ingredientId, amount] : ingredients) {
        auto* i = new Material;
        // An ingredient is a Material with just an ID and an amount; the ID is its only tie to the
        // plan's material.
        i->id = ingredientId;
        i->amountPerUnit = amount;
        p->ingredients.Add(i);
    }
    plan.productions.Add(p);
}

// Chair and Table on Nails and Wood: the workbook's own example. Table's ingredient
// w01 matches the material W01; Solver's optimum is 100 chairs and 40 tables.
inline std::unique_ptr<Plan> WorkedExample(float woodAvailable = 500) {
    auto plan = std::make_unique<Plan>();
    plan->name = u"Workshop";
    AddMaterial(*plan, u"N01", u"Nails", 2000);
    // At 500 both maximums fit: 100 * 2.5 + 40 * 6 = 490. Below 30 even Table's minimum of 5 does
    // not.
    AddMaterial(*plan, u"W01", u"Wood", woodAvailable);
    AddProduction(*plan, u"C1", u"Chair", 20, 35.5f, 0, 100, {{u"N01", 10}, {u"W01", 2.5f}});
    AddProduction(*plan, u"T1", u"Table", 50, 80, 5, 40, {{u"w01", 6}});
    return plan;
}

}  // namespace tarnwick::testing

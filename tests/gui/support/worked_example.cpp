// SPDX-License-Identifier: MIT
#include "support/worked_example.h"

namespace worked_example {

namespace {

// Serves both roles: an ingredient's amount is the need per unit, a plan material's is the stock.
// The other field keeps its default.
tarnwick::Material* NewMaterial(const char16_t* id, const char16_t* name, float amount, bool ingredient) {
    auto* m = new tarnwick::Material;
    m->id = id;
    m->name = name;
    (ingredient ? m->amountPerUnit : m->available) = amount;
    return m;
}

tarnwick::Production* NewProduction(const char16_t* id, const char16_t* name, float cost, float price, int minimum,
                                    int maximum) {
    auto* p = new tarnwick::Production;
    p->id = id;
    p->name = name;
    p->label = name;
    p->cost = cost;
    p->price = price;
    p->minimum = static_cast<uint16_t>(minimum);
    p->maximum = static_cast<uint16_t>(maximum);
    return p;
}

}  // namespace

// At 100 chairs and 40 tables the profit is 100 * 15.5 + 40 * 30 = 2750. Nails need 1000 of 2000,
// wood 250 + 240 = 490 of 500. With less than 490 wood that plan no longer fits.
void Fill(tarnwick::Plan& plan, float woodAvailable) {
    auto* chair = NewProduction(u"P01", u"Chair", 20, 35.5f, 0, 100);
    chair->ingredients.Add(NewMaterial(u"N01", u"Nails", 10, true));
    chair->ingredients.Add(NewMaterial(u"W01", u"Wood", 2.5f, true));
    auto* table = NewProduction(u"P02", u"Table", 50, 80, 5, 40);
    // The id differs from the stock's W01 in case only; the wood total above counts both as one
    // material.
    table->ingredients.Add(NewMaterial(u"w01", u"Wood", 6, true));
    plan.productions.Add(chair);
    plan.productions.Add(table);
    plan.materials.Add(NewMaterial(u"N01", u"Nails", 2000, false));
    plan.materials.Add(NewMaterial(u"W01", u"Wood", woodAvailable, false));
}

}  // namespace worked_example

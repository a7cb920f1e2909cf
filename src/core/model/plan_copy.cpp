// SPDX-License-Identifier: MIT
#include "model/plan_copy.h"

namespace tarnwick {

Material* CopyMaterial(const Material& from) {
    auto* to = new Material;
    to->name = from.name;
    to->price = from.price;
    to->amountPerUnit = from.amountPerUnit;
    to->available = from.available;
    to->id = from.id;
    return to;
}

namespace {

Production* CopyProduction(const Production& from);

// Among equal names a list puts the record added last first, so each run of equal
// names is added back to front to keep the order it had.
template <typename Record, typename List, typename Copy>
void CopyList(const List& from, List& to, Copy copy) {
    to.Clear();
    const Record* run = from.head;
    while (run) {
        const Record* end = run->next;
        while (end && EqualIgnoringAsciiCase(end->name, run->name)) end = end->next;
        const Record* last = end ? end->prev : from.tail;
        for (const Record* r = last;; r = r->prev) {
            to.Add(copy(*r));
            if (r == run) break;
        }
        run = end;
    }
}

Production* CopyProduction(const Production& from) {
    auto* to = new Production;
    to->name = from.name;
    to->label = from.label;
    to->cost = from.cost;
    to->price = from.price;
    to->minimum = from.minimum;
    to->maximum = from.maximum;
    to->id = from.id;
    CopyList<Material>(from.ingredients, to->ingredients, CopyMaterial);
    return to;
}

}  // namespace

void CopyPlan(const Plan& from, Plan& to) {
    to.name = from.name;
    CopyList<Production>(from.productions, to.productions, CopyProduction);
    CopyList<Material>(from.materials, to.materials, CopyMaterial);
}

}  // namespace tarnwick

// SPDX-License-Identifier: MIT
#include "demo_data.h"

#include <cmath>

#include "model/demo_plan.h"
#include "model/random_source.h"

namespace tarnwick::data::detail {

namespace {
// The plan holds amounts to two decimals; so do the demo rows.
double Cents(double value) { return std::round(value * 100.0) / 100.0; }
}  // namespace

Date WeekStart(const Date& day) {
    // Sakamoto's weekday rule: 0 is a Sunday.
    static constexpr int kMonthOffset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const int y = day.year - (day.month < 3 ? 1 : 0);
    const int sunday0 = (y + y / 4 - y / 100 + y / 400 + kMonthOffset[day.month - 1] + day.day) % 7;
    return AddDays(day, -((sunday0 + 6) % 7));
}

DemoData MakeDemoData(const Date& today) {
    RandomSource random;  // fresh: the rows never depend on what else drew before
    Plan plan;
    GenerateDemoPlan(plan, random);
    DemoData data;
    for (const Material* m = plan.materials.head; m; m = m->next)
        data.materials.push_back({ToUtf8(m->id), ToUtf8(m->name), m->price});
    for (const Production* p = plan.productions.head; p; p = p->next) {
        data.productions.push_back({ToUtf8(p->id), ToUtf8(p->name), p->price, p->cost});
        for (const Material* i = p->ingredients.head; i; i = i->next)
            data.ingredients.push_back({ToUtf8(p->id), ToUtf8(i->id), Cents(i->amountPerUnit)});
    }
    const Date thisWeek = WeekStart(today);
    for (int week = -4; week <= 4; ++week) {
        const Date start = AddDays(thisWeek, 7 * week);
        for (const Material* m = plan.materials.head; m; m = m->next) {
            // The demo plan's stock, give or take a fifth from week to week.
            const double factor = 0.8 + (random.Next() % 41) / 100.0;
            data.stock.push_back({ToUtf8(m->id), start, Cents(m->available * factor)});
        }
        for (const Production* p = plan.productions.head; p; p = p->next) {
            const int d = random.Next() % 10;
            data.limits.push_back({ToUtf8(p->id), start, d + 1, d + 6});
        }
    }
    for (int week = -52; week <= -1; ++week) {
        const Date start = AddDays(thisWeek, 7 * week);
        for (const Production* p = plan.productions.head; p; p = p->next) {
            const double made = random.Next() % 12;
            const double price = double{p->price} + (random.Next() % 201 - 100);
            const double cost = double{p->cost} + (random.Next() % 101 - 50);
            data.history.push_back({ToUtf8(p->id), start, made, price, cost});
        }
    }
    return data;
}

}  // namespace tarnwick::data::detail

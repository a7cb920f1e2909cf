// SPDX-License-Identifier: MIT
// What the application's benches share: the large plan they open, save and snapshot,
// and the clocks and the median they report with.
#pragma once
#include <algorithm>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "model/plan.h"

namespace tarnwick::bench {

constexpr int kLargeProductions = 2000;
constexpr int kLargeMaterials = 500;

inline Text Decimal(long long value) {
    const std::string s = std::to_string(value);
    return Text(s.begin(), s.end());
}

// 2,000 productions by 500 materials, every production needing every material: a
// million ingredients, a 283 MB plan file. The same plan on every run.
inline void FillLargePlan(Plan& plan) {
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> price(1, 2000), amount(0, 120);
    for (int k = 1; k <= kLargeMaterials; ++k) {
        auto* m = new Material;
        m->id = Decimal(k);
        m->name = u"Material " + Decimal(k);
        m->price = price(random);
        m->available = price(random) * 100;
        plan.materials.Add(m);
    }
    for (int i = 1; i <= kLargeProductions; ++i) {
        auto* p = new Production;
        p->id = Decimal(10000 + i);
        p->name = u"Production " + Decimal(i);
        p->price = price(random);
        p->cost = price(random);
        p->minimum = 1;
        p->maximum = 9;
        for (const Material* m = plan.materials.head; m; m = m->next) {
            auto* ingredient = new Material;
            ingredient->id = m->id;
            ingredient->name = m->name;
            ingredient->amountPerUnit = amount(random);
            p->ingredients.Add(ingredient);
        }
        plan.productions.Add(p);
    }
}

// This thread's processor time, in milliseconds.
inline double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace tarnwick::bench

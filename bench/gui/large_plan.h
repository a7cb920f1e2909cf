// SPDX-License-Identifier: MIT
// What the application's benches share: the large plan they open, save and snapshot,
// and the clocks and the median they report with.
#pragma once
#include <algorithm>
#include <ctime>
#include <vector>

#include "../../tests/support/large_plan_fill.h"
#include "model/plan.h"

namespace tarnwick::bench {

using testing::FillLargePlan;
using testing::kLargeMaterials;
using testing::kLargeProductions;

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

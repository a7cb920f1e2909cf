// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "plan_checks.h"
#include "temp_folder.h"

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

class RandomChooser : public Chooser {
public:
    explicit RandomChooser(uint32_t seed) : engine_(seed) {}
    uint32_t Below(uint32_t bound) override { return std::uniform_int_distribution<uint32_t>(0, bound - 1)(engine_); }

private:
    std::mt19937 engine_;
};

}  // namespace

// Ten thousand random plans, texts from all of Unicode with the file's own markers in
// them, and numbers at the float range's edges. A plan with a text that the file
// cannot carry is refused and leaves the previous file; once its texts are edited it
// is written, read back with the same records, and written again to the same lines
// (in the same order after a second round, since each read reverses equal names).
TEST(RoundTrip, TenThousandRandomPlans) {
    constexpr uint32_t kPlans = 10000;
    TempFolder folder(FastTempBase());
    uint32_t refused = 0;
    for (uint32_t seed = 0; seed < kPlans; ++seed) {
        RandomChooser choose(seed);
        bool wasRefused = false;
        ASSERT_EQ(RoundTripFault(RandomPlanSpec(choose), folder.Path().string(), &wasRefused), "") << "seed " << seed;
        refused += wasRefused;
    }
    // The generator must exercise both sides of the check.
    EXPECT_GT(refused, kPlans / 10);
    EXPECT_LT(refused, kPlans);
}

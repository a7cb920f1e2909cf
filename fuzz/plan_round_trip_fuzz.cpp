// SPDX-License-Identifier: MIT
// A plan built from the fuzzer's bytes, with any texts and numbers: written exactly
// when the plan file can carry every text (a refusal leaves the previous file), and
// once its texts are made carriable, read back with the same records and written
// again to the same bytes.
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.h"
#include "plan_checks.h"

using namespace tarnwick;

namespace {

class FuzzChooser : public testing::Chooser {
public:
    explicit FuzzChooser(FuzzedDataProvider& data) : data_(data) {}
    uint32_t Below(uint32_t bound) override { return data_.ConsumeIntegralInRange<uint32_t>(0, bound - 1); }

private:
    FuzzedDataProvider& data_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    FuzzChooser choose(provider);
    testing::PlanLimits limits;
    limits.pieces = 24;
    fuzz::Check(testing::RoundTripFault(testing::RandomPlanSpec(choose, limits), fuzz::ScratchFolder()), "round trip");
    return 0;
}

// SPDX-License-Identifier: MIT
// The plan file reader on any bytes: UTF-16 in either byte order, UTF-8, or neither.
// Whatever the outcome, the plan's lists keep their rules; a plan that was read is one
// the file carries, so it must write, read back the same and write the same bytes.
// Two threads, wherever the second starts and matching ingredients in place, must
// read exactly what one thread reads line by line.
#include <cstdint>

#include "fuzz_support.h"
#include "plan_checks.h"
#include "planfile/plan_file.h"

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzz::ScratchFolder();
    const std::string in = folder + "/in.tkw";
    fuzz::WriteFile(in, data, size);

    Plan plan;
    const ReadOutcome outcome = ReadPlanFile(plan, FromUtf8(in), PlanReadTuning{~uint64_t{0}, 0, false});
    fuzz::Check(testing::PlanFault(plan), "the read plan breaks a list rule");
    Plan split;
    const double at = static_cast<double>(size % 61) / 60;  // any point, from the input's own length
    const ReadOutcome splitOutcome = ReadPlanFile(split, FromUtf8(in), PlanReadTuning{0, at, true});
    fuzz::Check(splitOutcome == outcome ? "" : "another outcome", "two threads");
    fuzz::Check(testing::PlanDifference(testing::DescribePlan(split), testing::DescribePlan(plan)), "two threads");
    if (outcome != ReadOutcome::Read) return 0;

    plan.name = u"fuzz";
    const Text out = FromUtf8(folder + "/out.tkw");
    std::string reason;
    // Only length can stop a plan that was read: the writer indents every line.
    if (!WritePlanFile(plan, out, &reason)) {
        const auto uncarried = FindUncarriedText(plan);
        fuzz::Check(uncarried && uncarried->problem == CarryProblem::TooLong ? "" : reason, "a read plan is refused");
        return 0;
    }
    fuzz::Check(testing::ReReadFault(plan, out, testing::FileBytes(folder + "/out.tkw")), "round trip");
    return 0;
}

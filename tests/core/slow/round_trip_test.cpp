#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "plan_checks.h"
#include "planfile/carried_text.h"
#include "planfile/plan_file.h"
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

// The lines of a plan file's bytes, sorted: two files with the same lines in another
// order give the same result.
std::vector<std::string> SortedLines(const std::string& bytes) {
    std::vector<std::string> lines;
    const std::string crlf("\r\0\n\0", 4);
    size_t start = 0;
    for (size_t at = bytes.find(crlf); at != std::string::npos; at = bytes.find(crlf, start)) {
        lines.push_back(bytes.substr(start, at - start));
        start = at + crlf.size();
    }
    lines.push_back(bytes.substr(start));
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

// Ten thousand random plans, texts from all of Unicode with the file's own markers in
// them, and numbers at the float range's edges. A plan with a text that the file
// cannot carry is refused and leaves the previous file; once its texts are edited it
// is written, read back with the same records, and written again to the same lines
// (in the same order after a second round, since each read reverses equal names).
TEST(RoundTrip, TenThousandRandomPlans) {
    constexpr uint32_t kPlans = 10000;
    TempFolder folder(FastTempBase());
    const Text path = folder.FileText("plan.tkw");
    const std::string file = folder.File("plan.tkw");
    uint32_t refused = 0;
    for (uint32_t seed = 0; seed < kPlans; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomChooser choose(seed);
        PlanSpec spec = RandomPlanSpec(choose);

        const std::string before = ReadBytes(file);
        Plan raw;
        BuildPlan(spec, raw);
        const auto uncarried = FindUncarriedText(raw);
        std::string reason;
        ASSERT_EQ(WritePlanFile(raw, path, &reason), !uncarried) << reason;
        if (uncarried) {
            ++refused;
            ASSERT_EQ(reason, DescribeUncarriedText(*uncarried));
            ASSERT_EQ(ReadBytes(file), before);
        }

        MakeCarriable(spec);
        Plan plan;
        BuildPlan(spec, plan);
        ASSERT_EQ(PlanFault(plan), "");
        ASSERT_TRUE(WritePlanFile(plan, path, &reason)) << reason;
        const std::string first = ReadBytes(file);

        Plan read;
        ASSERT_EQ(ReadPlanFile(read, path), ReadOutcome::Read);
        ASSERT_EQ(PlanFault(read), "");
        ASSERT_EQ(ReadBackFault(plan, read), "");

        read.name = plan.name;  // the reader names a plan after its file
        ASSERT_TRUE(WritePlanFile(read, path, &reason)) << reason;
        ASSERT_EQ(SortedLines(ReadBytes(file)), SortedLines(first));

        Plan again;
        ASSERT_EQ(ReadPlanFile(again, path), ReadOutcome::Read);
        again.name = plan.name;
        ASSERT_TRUE(WritePlanFile(again, path, &reason)) << reason;
        ASSERT_EQ(ReadBytes(file), first);
    }
    // The generator must exercise both sides of the check.
    EXPECT_GT(refused, kPlans / 10);
    EXPECT_LT(refused, kPlans);
}

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "model/demo_plan.h"
#include "run_cli.h"

using namespace tarnwick;
using namespace tarnwick::testing;

// Checks what the demo, resave and export commands write: the plan file byte for byte, and the
// workbook that goes with it. The expected plans are generated in the test itself or made by
// patching the bytes of the sample file, then compared with what the tool left in a temporary
// folder. The last test puts directories at output paths so that writing the workbook fails.
TEST(Cli, DemoWritesTheDemoPlanOfAFreshRun) {
    TempFolder folder;
    const Result r = RunCli(folder, {"demo", "week 1.tkw"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    Plan expected;
    RandomSource random;
    GenerateDemoPlan(expected, random);
    // Without --name the plan is called after the output file, less its ending.
    expected.name = u"week 1";
    EXPECT_EQ(ReadBytes(folder.File("week 1.tkw")), PlanFileBytes(expected, folder));
    EXPECT_TRUE(LooksLikeAWorkbook(folder.File("week 1.xml")));

    // --skip 2 discards two plans: the third of a run, under the given name.
    ASSERT_EQ(RunCli(folder, {"demo", "third.tkw", "--skip", "2", "--name", "Third plan"}).status, 0);
    // The three plans draw from one source in turn; a new source for each would give the first
    // plan three times.
    RandomSource run;
    Plan first, second, third;
    GenerateDemoPlan(first, run);
    GenerateDemoPlan(second, run);
    GenerateDemoPlan(third, run);
    third.name = u"Third plan";
    EXPECT_EQ(ReadBytes(folder.File("third.tkw")), PlanFileBytes(third, folder));

    // The sequence repeats after 2^32 draws, so skipping 2^32 plans comes back to the first.
    ASSERT_EQ(RunCli(folder, {"demo", "cycle.tkw", "--skip", "4294967296", "--name", "week 1"}).status, 0);
    // Holds for any fixed number of draws per plan: d draws times 2^32 plans is a multiple of
    // 2^32. The command passes --name because the name is part of the bytes compared.
    EXPECT_EQ(ReadBytes(folder.File("cycle.tkw")), ReadBytes(folder.File("week 1.tkw")));
}

TEST(Cli, ResaveWritesThePlanAsReadAndItsWorkbook) {
    TempFolder folder;
    const Result r = RunCli(folder, {"resave", kSmallPlan, "copy.tkw"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    // The plan keeps the name it was read under; its labels are not stored.
    std::string expected = ReadBytes(kSmallPlan);
    // The sample stores another name; changing it to the file's own is the sole difference
    // expected in the bytes.
    const std::string written = Utf16FileBytes(u"name=\"Small & <Plan>\"", false);
    expected.replace(expected.find(written), written.size(), Utf16FileBytes(u"name=\"small_plan\"", false));
    EXPECT_EQ(ReadBytes(folder.File("copy.tkw")), expected);
    EXPECT_TRUE(LooksLikeAWorkbook(folder.File("copy.xml")));

    // Without ".tkw" in the name the workbook gets ".xml" appended, never the plan's own name.
    ASSERT_EQ(RunCli(folder, {"resave", "copy.tkw", "plain"}).status, 0);
    // The name comes from the file read, copy.tkw, and not from the output `plain`.
    expected.replace(expected.find(Utf16FileBytes(u"small_plan", false)), Utf16FileBytes(u"small_plan", false).size(),
                     Utf16FileBytes(u"copy", false));
    EXPECT_EQ(ReadBytes(folder.File("plain")), expected);
    EXPECT_TRUE(LooksLikeAWorkbook(folder.File("plain.xml")));
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"copy.tkw", "copy.xml", "plain", "plain.xml"}));
}

TEST(Cli, ExportWritesOnlyTheWorkbook) {
    TempFolder folder;
    WriteBytes(folder.File("plan.tkw"), ReadBytes(kSmallPlan));
    const Result r = RunCli(folder, {"export", "plan.tkw"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_TRUE(LooksLikeAWorkbook(folder.File("plan.xml")));
    ASSERT_EQ(RunCli(folder, {"export", "plan.tkw", "other name.xml"}).status, 0);
    // Equal bytes mean that the workbook must not depend on the name it is written under.
    EXPECT_EQ(ReadBytes(folder.File("other name.xml")), ReadBytes(folder.File("plan.xml")));
    EXPECT_EQ(ReadBytes(folder.File("plan.tkw")), ReadBytes(kSmallPlan));
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"other name.xml", "plan.tkw", "plan.xml"}));
}

TEST(Cli, WorkbookWriteFailuresNameThePathAndTheReason) {
    TempFolder folder;
    // The last case reports plan.xml although the command named plan.tkw, since resave derives the
    // workbook's path from the plan's.
    std::filesystem::create_directory(folder.File("taken.xml"));
    std::filesystem::create_directory(folder.File("plan.xml"));
    struct Case { std::vector<std::string> args; std::string err; };
    const std::vector<Case> cases = {
        {{"export", kSmallPlan, "no/out.xml"}, "Writing no/out.xml failed: No such file or directory.\n"},
        {{"export", kSmallPlan, "taken.xml"}, "Writing taken.xml failed: Is a directory.\n"},
        {{"resave", kSmallPlan, "plan.tkw"}, "Writing plan.xml failed: Is a directory.\n"},
    };
    for (const Case& c : cases) {
        const Result r = RunCli(folder, c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
}

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "model/demo_plan.h"
#include "planfile/plan_lock.h"
#include "run_cli.h"
#include "second_user.h"

using namespace tarnwick;
using namespace tarnwick::testing;

// The help is checked by fragments, so it may gain text around them, while the version line is
// compared whole, newline included, and has to be edited here whenever the program's version
// changes.
TEST(Cli, HelpAndVersion) {
    TempFolder folder;
    const Result help = RunCli(folder, {"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* synopsis : {"resave IN.tkw OUT.tkw", "export IN.tkw [OUT.xml]",
                                 "demo OUT.tkw [--skip K] [--name NAME]", "dump IN.tkw"})
        EXPECT_NE(help.out.find(synopsis), std::string::npos) << synopsis;
    EXPECT_EQ(help.err, "");
    const Result version = RunCli(folder, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tarnwick-cli 0.1.0\n");
}

// Status 2 stands for a command line that cannot be carried out as written; the tests further down
// expect status 1 where a file fails to open, parse or be written.
TEST(Cli, UsageErrorsExitTwoWithTheUsage) {
    TempFolder folder;
    // No file named here exists. A command that ignored a surplus argument, as in `dump a.tkw
    // b.tkw`, would go on to open a.tkw and end with status 1, so the expected 2 also shows that
    // arguments are checked before files. The --skip values cover a missing number, a negative
    // one, trailing letters and one too large for 64 bits.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"--helpme"},
        {"resave", "in.tkw"},
        {"resave", "a.tkw", "b.tkw", "c.tkw"},
        {"export"},
        {"dump"},
        {"dump", "a.tkw", "b.tkw"},
        {"demo"},
        {"demo", "d.tkw", "--skip"},
        {"demo", "d.tkw", "--skip", "-1"},
        {"demo", "d.tkw", "--skip", "2x"},
        {"demo", "d.tkw", "--skip", "99999999999999999999999"},
        {"demo", "d.tkw", "--colour", "red"},
        {"dump", "--verbose", "a.tkw"},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        const Result r = RunCli(folder, args);
        EXPECT_EQ(r.status, 2) << line;
        EXPECT_EQ(r.out, "") << line;
        EXPECT_NE(r.err.find("usage: tarnwick-cli"), std::string::npos) << line;
    }
    // All cases share one folder, so this single look after the loop covers every one of them.
    EXPECT_TRUE(Entries(folder).empty()) << "nothing is written";
}

TEST(Cli, PlansThatCannotBeReadAreNamedAsGiven) {
    TempFolder folder;
    // Properly encoded UTF-16 whose XML breaks off, so that opening succeeds and the failure comes
    // from parsing.
    WriteBytes(folder.File("broken.tkw"), Utf16FileBytes(u"<?xml\n<tarnwick\n"));
    // On Linux a folder can be opened for reading and only fails at the first read, yet the user
    // is to see it as a failure to open.
    std::filesystem::create_directory(folder.File("folder.tkw"));
    // These bytes dump well under the fixture's own name, so only the upper-case extension is left
    // to fail on: extensions are matched by case, and a mismatch counts as a parsing failure.
    WriteBytes(folder.File("plan.TKW"), ReadBytes(kSmallPlan));
    struct Case { std::vector<std::string> args; std::string err; };
    const std::vector<Case> cases = {
        {{"dump", "missing.tkw"}, "Opening missing.tkw failed.\n"},
        {{"dump", "./folder.tkw"}, "Opening ./folder.tkw failed.\n"},
        {{"dump", "broken.tkw"}, "Parsing broken.tkw failed.\n"},
        {{"dump", "plan.TKW"}, "Parsing plan.TKW failed.\n"},
        {{"resave", "broken.tkw", "out.tkw"}, "Parsing broken.tkw failed.\n"},
        {{"export", "missing.tkw"}, "Opening missing.tkw failed.\n"},
        {{"export", "broken.tkw", "out.xml"}, "Parsing broken.tkw failed.\n"},
    };
    for (const Case& c : cases) {
        const Result r = RunCli(folder, c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "") << c.err;
    }
    // Neither out.tkw nor out.xml is here: a failed read leaves no output begun.
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"broken.tkw", "folder.tkw", "plan.TKW"}));
}

// The resave case reads a good plan, so its only failure is the missing folder `no`. The reason is
// the system's own text for ENOENT, so this expects English messages.
TEST(Cli, WriteFailuresNameThePathAndTheReason) {
    TempFolder folder;
    struct Case { std::vector<std::string> args; std::string err; };
    const std::vector<Case> cases = {
        {{"resave", kSmallPlan, "no/out.tkw"}, "Writing no/out.tkw failed: No such file or directory.\n"},
        {{"demo", "no/demo.tkw"}, "Writing no/demo.tkw failed: No such file or directory.\n"},
    };
    for (const Case& c : cases) {
        const Result r = RunCli(folder, c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_TRUE(Entries(folder).empty());
}

// Values are printed as stored, without being reconciled: a minimum of 65535 stays above a maximum
// of 3, and Coal costs -2 among the materials but 0 as an ingredient. The comparison is of the
// whole output, so any change to spacing or key order has to be made here too.
TEST(Cli, DumpPrintsThePlanAsJson) {
    TempFolder folder;
    const Result r = RunCli(folder, {"dump", kSmallPlan});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "{\n"
              "  \"name\": \"small_plan\",\n"
              "  \"materials\": [\n"
              "    {\"id\": \"1\", \"name\": \"Coal\", \"price\": -2, \"available\": 7.5, \"amountPerUnit\": 0},\n"
              "    {\"id\": \"2\", \"name\": \"Iron & <ore>\", \"price\": 5, \"available\": 1234.5, \"amountPerUnit\": 0}\n"
              "  ],\n"
              "  \"productions\": [\n"
              "    {\"id\": \"11\", \"name\": \"Bare\", \"label\": \"Bare[0,0]\", \"cost\": 0, \"price\": 0, "
              "\"minimum\": 0, \"maximum\": 0, \"ingredients\": []},\n"
              "    {\"id\": \"10\", \"name\": \"Widget <A> & \\\"B\\\"\", \"label\": \"Widget <A> & \\\"B\\\"[65535,3]\", "
              "\"cost\": 991, \"price\": 1995, \"minimum\": 65535, \"maximum\": 3, \"ingredients\": [\n"
              "      {\"id\": \"1\", \"name\": \"Coal\", \"amountPerUnit\": 24.73, \"price\": 0, \"available\": 0},\n"
              "      {\"id\": \"2\", \"name\": \"Iron & <ore>\", \"amountPerUnit\": 0.5, \"price\": 5, \"available\": 0}\n"
              "    ]}\n"
              "  ]\n"
              "}\n");
    // Empty lists close on the same line, unlike filled ones, which put each entry on its own.
    const Result empty = RunCli(folder, {"dump", kData + "/empty_plan.tkw"});
    EXPECT_EQ(empty.out, "{\n  \"name\": \"empty_plan\",\n  \"materials\": [],\n  \"productions\": []\n}\n");
}

TEST(Cli, DumpEscapesTextsAndKeepsFloatsExact) {
    TempFolder folder;
    Plan plan;
    auto* m = new Material;
    // Quote, backslash, tab, a control character, a lone surrogate, a pair and a non-ASCII letter.
    m->id = u"7";
    m->name = u"q\"b\\t\tc\x01s\xD800 \U0001F600 caf\u00E9";
    m->price = 0.1f;
    // The largest finite float. Both numbers must come out in the fewest digits that read back to
    // the same float: 0.1f printed as a double would show as 0.10000000149011612.
    m->available = 3.4028235e38f;
    plan.materials.Add(m);
    ASSERT_TRUE(WritePlanFile(plan, folder.FileText("odd.tkw")));
    const Result r = RunCli(folder, {"dump", "odd.tkw"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("{\"id\": \"7\", \"name\": \"q\\\"b\\\\t\\tc\\u0001s\\ud800 \xF0\x9F\x98\x80 caf\xC3\xA9\", "
                         "\"price\": 0.1, \"available\": 3.4028235e+38, "),
              std::string::npos)
        << r.out;

    // A value beyond the float range reads as infinity, which JSON can only carry as a string.
    std::string bytes = ReadBytes(kSmallPlan);
    // This has to be the bare text, since a byte order mark in front would keep it from being
    // found in the middle of the file.
    const std::string price = Utf16FileBytes(u"<price>-2.00</price>", false);
    // Should the fixture lose this price, find() gives npos and replace() throws, so the test
    // fails rather than passing on an unchanged plan.
    bytes.replace(bytes.find(price), price.size(), Utf16FileBytes(u"<price>1e39</price>", false));
    WriteBytes(folder.File("big.tkw"), bytes);
    const Result big = RunCli(folder, {"dump", "big.tkw"});
    EXPECT_NE(big.out.find("\"price\": \"inf\""), std::string::npos) << big.out;
}


TEST(Cli, LockedPlansAreWorkedOnWithAWarning) {
    TempFolder folder;
    WriteBytes(folder.File("open.tkw"), ReadBytes(kSmallPlan));
    WriteBytes(folder.File("target.tkw"), ReadBytes(kSmallPlan));
    // Held by a live process on this host (the test itself), and one lock left by a
    // process that is gone, which is no lock.
    LockOwner live = ThisProcessOwner();
    // A copy that differs in the process id alone, so that nothing else can explain why one lock
    // counts and the other does not.
    LockOwner gone = live;
    // Far above the highest process id Linux hands out (4194304), so no running process can have
    // it.
    gone.pid = 999999999;
    WriteBytes(folder.File(".~lock.open.tkw#"), FormatOwner(live));
    WriteBytes(folder.File(".~lock.target.tkw#"), FormatOwner(gone));
    const std::string warning = "Warning: open.tkw is open in Tarnwick, by " + DescribeOwner(live) + ".\n";

    const Result exported = RunCli(folder, {"export", "open.tkw"});
    EXPECT_EQ(exported.status, 0);
    EXPECT_EQ(exported.err, warning);
    EXPECT_TRUE(std::filesystem::exists(folder.File("open.xml")));

    // Exactly one warning, for the plan read: the stale lock on the target adds nothing.
    const Result resaved = RunCli(folder, {"resave", "open.tkw", "target.tkw"});
    EXPECT_EQ(resaved.status, 0);
    EXPECT_EQ(resaved.err, warning);
    Plan written;
    EXPECT_EQ(ReadPlanFile(written, folder.FileText("target.tkw")), ReadOutcome::Read);

    // The other way round, the locked plan is the one written, and the warning is the same.
    const Result intoLocked = RunCli(folder, {"resave", "target.tkw", "open.tkw"});
    EXPECT_EQ(intoLocked.status, 0);
    EXPECT_EQ(intoLocked.err, warning);
    // The locks are the application's: a command leaves them as they were.
    EXPECT_EQ(ReadBytes(folder.File(".~lock.open.tkw#")), FormatOwner(live));
    EXPECT_TRUE(std::filesystem::exists(folder.File(".~lock.target.tkw#")));
}

// Opening a named pipe blocks until its other end is opened, for reading as for writing, so a
// command that simply opened the lock would hang here. Something that cannot be read as a lock
// still counts as one, by an unknown user.
TEST(Cli, ALockThatIsNoFileIsNeitherWaitedOnNorWrittenThrough) {
    ::alarm(60);  // a wait on the pipe ends the run instead of holding it
    TempFolder folder;
    WriteBytes(folder.File("plan.tkw"), ReadBytes(kSmallPlan));
    ASSERT_EQ(::mkfifo(folder.File(".~lock.plan.tkw#").c_str(), 0600), 0);
    const std::string warning = "Warning: plan.tkw is open in Tarnwick, by an unknown user.\n";
    const Result exported = RunCli(folder, {"export", "plan.tkw"});
    EXPECT_EQ(exported.status, 0);
    EXPECT_EQ(exported.err, warning);
    // The plan is both input and output here, yet it is warned of once.
    const Result resaved = RunCli(folder, {"resave", "plan.tkw", "plan.tkw"});
    EXPECT_EQ(resaved.status, 0);
    EXPECT_EQ(resaved.err, warning);
    EXPECT_TRUE(std::filesystem::is_fifo(folder.File(".~lock.plan.tkw#")));
    ::alarm(0);
}

TEST(Cli, TheWorkbookOfAPrivatePlanIsPrivate) {
    TempFolder folder;
    // Fixes the mode of new files at 0644 whatever mask the tests are run under; the mask belongs
    // to the whole process, so it is put back at the end.
    const mode_t oldMask = ::umask(022);
    // Gives 0 for a file that is missing, which matches none of the modes expected below.
    const auto modeOf = [&](const std::string& name) {
        struct stat st {};
        return ::stat(folder.File(name).c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    };
    WriteBytes(folder.File("private.tkw"), ReadBytes(kSmallPlan));
    ASSERT_EQ(::chmod(folder.File("private.tkw").c_str(), 0600), 0);
    // An earlier workbook that others could read is narrowed too.
    WriteBytes(folder.File("private.xml"), "old");
    ASSERT_EQ(::chmod(folder.File("private.xml").c_str(), 0644), 0);
    ASSERT_EQ(RunCli(folder, {"export", "private.tkw"}).status, 0);
    EXPECT_EQ(modeOf("private.xml"), 0600u);
    ASSERT_EQ(RunCli(folder, {"resave", "private.tkw", "private.tkw"}).status, 0);
    EXPECT_EQ(modeOf("private.tkw"), 0600u);
    EXPECT_EQ(modeOf("private.xml"), 0600u);
    // A new name takes its mode from the mask, not from the private plan it was read from, and the
    // workbook follows the plan beside it.
    ASSERT_EQ(RunCli(folder, {"resave", "private.tkw", "shared.tkw"}).status, 0);
    EXPECT_EQ(modeOf("shared.tkw"), 0644u);
    EXPECT_EQ(modeOf("shared.xml"), 0644u);
    ::umask(oldMask);
}

TEST(Cli, AWorkbookIsNeverWrittenThroughAnotherUsersLink) {
    // Another user of a shared folder links the workbook's name to a file of yours
    // elsewhere; a link of your own there is followed, as ever.
    TempFolder folder, elsewhere;
    WriteBytes(folder.File("plan.tkw"), ReadBytes(kSmallPlan));
    WriteBytes(folder.File("own.tkw"), ReadBytes(kSmallPlan));
    WriteBytes(elsewhere.File("yours"), "yours");
    WriteBytes(elsewhere.File("own workbook"), "old");
    std::filesystem::create_symlink(elsewhere.File("yours"), folder.File("plan.xml"));
    std::filesystem::create_symlink(elsewhere.File("own workbook"), folder.File("own.xml"));
    ASSERT_EQ(GiveToSecondUser(folder.File("plan.xml")), "");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"export", "plan.tkw"},
                                                 std::vector<std::string>{"resave", "plan.tkw", "plan.tkw"}}) {
        const Result r = RunCli(folder, args);
        EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
        EXPECT_EQ(ReadBytes(elsewhere.File("yours")), "yours") << args[0];
        // The link itself is replaced by a real file, which leaves its target alone; the check
        // after this one shows that a workbook was in fact written.
        EXPECT_FALSE(std::filesystem::is_symlink(folder.File("plan.xml"))) << args[0];
        EXPECT_TRUE(LooksLikeAWorkbook(folder.File("plan.xml"))) << args[0];
    }
    ASSERT_EQ(RunCli(folder, {"export", "own.tkw"}).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("own.xml")));
    EXPECT_TRUE(LooksLikeAWorkbook(elsewhere.File("own workbook")));
}

TEST(Cli, AnOutputThatIsThePlanBeingReadIsRefused) {
    // The same file by another name, a link or a hard link: refused before anything
    // is read or written. A plan saved over itself is a resave, as ever.
    TempFolder folder;
    const std::string plan = ReadBytes(kSmallPlan);
    WriteBytes(folder.File("x.tkw"), plan);
    std::filesystem::create_symlink("x.tkw", folder.File("link.xml"));
    // A hard link has a path of its own that resolves to nothing else, so comparing resolved paths
    // would miss it; only the file's identity gives it away.
    std::filesystem::create_hard_link(folder.File("x.tkw"), folder.File("y.xml"));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The name in brackets appears only when the output is spelled differently from the input. In
    // the last two cases the clash is with the workbook's name, derived from the plan's: y.tkw
    // gives y.xml, which is x.tkw by its hard link.
    const std::vector<Case> cases = {
        {{"export", "x.tkw", "x.tkw"}, "x.tkw is the file being read; name another file to write"},
        {{"export", "x.tkw", "./link.xml"}, "./link.xml is the file being read (x.tkw); name another file to write"},
        {{"export", "y.tkw"}, "y.xml is the file being read (y.tkw); name another file to write"},
        {{"resave", "x.tkw", "y.tkw"}, "y.xml is the file being read (x.tkw); name another file to write"},
    };
    std::filesystem::create_symlink("x.tkw", folder.File("y.tkw"));
    for (const Case& c : cases) {
        const Result r = RunCli(folder, c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_TRUE(r.err.starts_with("tarnwick-cli: " + c.message + "\n")) << r.err;
        EXPECT_EQ(ReadBytes(folder.File("x.tkw")), plan) << c.message;
    }
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"link.xml", "x.tkw", "y.tkw", "y.xml"}));
    // Spelled differently but the same plan, so it is accepted. It comes after the listing because
    // a resave also writes a workbook, which would add x.xml.
    EXPECT_EQ(RunCli(folder, {"resave", "x.tkw", "./x.tkw"}).status, 0);
}

// A demo reads no plan, so the warning here can only be for the file it overwrites.
TEST(Cli, DemoOverAPlanOpenInTarnwickWarns) {
    TempFolder folder;
    WriteBytes(folder.File("open.tkw"), ReadBytes(kSmallPlan));
    const LockOwner live = ThisProcessOwner();
    WriteBytes(folder.File(".~lock.open.tkw#"), FormatOwner(live));
    const Result r = RunCli(folder, {"demo", "open.tkw"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Warning: open.tkw is open in Tarnwick, by " + DescribeOwner(live) + ".\n");
    EXPECT_EQ(ReadBytes(folder.File(".~lock.open.tkw#")), FormatOwner(live));
}

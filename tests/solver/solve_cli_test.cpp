// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "plan_builder.h"
#include "run_cli.h"
#include "scaled_plan.h"

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// A failed ASSERT leaves only this helper, not the test that called it, which then goes on without
// the file.
void SavePlan(const Plan& plan, const TempFolder& folder, const std::string& name) {
    ASSERT_TRUE(WritePlanFile(plan, folder.FileText(name)));
}

// Matches anywhere in the text, so the column spacing and the line ends inside the expected parts
// are checked as well.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(SolveCli, SolvesAPlanFile) {
    TempFolder folder;
    SavePlan(*WorkedExample(), folder, "workshop.tkw");

    const Result text = RunCli(folder, {"solve", "workshop.tkw"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");
    // 100 chairs at 15.50 and 40 tables at 30 make 1550 + 1200 = 2750.
    EXPECT_TRUE(Contains(text.out, "Optimal plan: total profit 2750.00\n")) << text.out;
    EXPECT_TRUE(Contains(text.out, "Chair       C1   100        0      100        15.50         15.50  from 0.00\n")) << text.out;
    // Wood used is 100 * 2.5 + 40 * 6 = 490 of 500. With 10 left over, one more unit is worth
    // nothing, and that holds for any amount from 490 up, so the range has no upper end.
    EXPECT_TRUE(Contains(text.out, "Wood      W01   490.00     500.00    10.00  no               0.00  from 490.00\n")) << text.out;

    const Result json = RunCli(folder, {"solve", "--json", "workshop.tkw"});
    EXPECT_EQ(json.status, 0);
    EXPECT_TRUE(Contains(json.out, "\"status\": \"optimal\"")) << json.out;
    EXPECT_TRUE(Contains(json.out, "\"totalProfit\": 2750,")) << json.out;
    // An open end of a range is null here, where the text form prints "from 0.00".
    EXPECT_TRUE(Contains(json.out,
                         "{\"id\": \"C1\", \"name\": \"Chair\", \"numberToMake\": 100, \"minimum\": 0, \"maximum\": 100, "
                         "\"unitProfit\": 15.5, \"reducedCost\": 15.5, \"profitRange\": [0, null]}"))
        << json.out;
    EXPECT_TRUE(Contains(json.out, "{\"id\": \"W01\", \"name\": \"Wood\", \"used\": 490, \"available\": 500, "
                                   "\"slack\": 10, \"binding\": false, \"shadowPrice\": 0, \"availableRange\": [490, null]}"))
        << json.out;
}

// Another program reads the search as it goes: progress lines, then the --json
// result on the last line, alone in having no "progress" key.
TEST(SolveCli, ProgressAsJsonLines) {
    TempFolder folder;
    SavePlan(*WorkedExample(), folder, "workshop.tkw");
    RandomSource fresh;
    Plan hard;
    // Large enough that the half second given below is expected to run out before the optimum is
    // proved, which the exit status of 4 relies on.
    GenerateScaledPlan(hard, 2000, fresh, 0.3);
    SavePlan(hard, folder, "hard.tkw");

    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> inResult;
        size_t leastLines;  // a search stopped by its limit has reported on its way
    };
    // The option stands after the file in one case and before it in the other, so its place must
    // not matter.
    const Case cases[] = {
        {{"solve", "workshop.tkw", "--progress=json-lines"},
         0,
         {"\"status\": \"optimal\"", "\"totalProfit\": 2750,",
          "{\"id\": \"W01\", \"name\": \"Wood\", \"used\": 490, \"available\": 500, \"slack\": 10, "
          "\"binding\": false, \"shadowPrice\": 0, \"availableRange\": [490, null]}"},
         1},
        {{"solve", "--progress=json-lines", "hard.tkw", "--time-limit", "0.5"}, 4, {"\"status\": \"stoppedWithPlan\""}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        const Result r = RunCli(folder, c.args);
        EXPECT_EQ(r.status, c.status);
        ASSERT_FALSE(r.out.empty());
        // The splitting below needs this newline. Without it the last find would give npos, end +
        // 1 would wrap to 0, and the loop would start over without end.
        ASSERT_EQ(r.out.back(), '\n');
        std::vector<std::string> lines;
        // Each line is cut without its newline, and the next starts just past it. The loop stops
        // when start reaches the size, so the final newline adds no empty line.
        for (size_t start = 0, end; start < r.out.size(); start = end + 1) {
            end = r.out.find('\n', start);
            lines.push_back(r.out.substr(start, end - start));
        }
        // Every line but the last, which is the result. Writing i + 1 on the left avoids
        // subtracting from an unsigned size.
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            // rfind with position 0 can match only at the start, so this asks whether the line
            // begins with the text.
            EXPECT_EQ(lines[i].rfind("{\"progress\": {\"seconds\": ", 0), 0u) << lines[i];
            EXPECT_TRUE(Contains(lines[i], "\"nodes\": ") && Contains(lines[i], "\"hasPlan\": ") &&
                        Contains(lines[i], "\"bestProfit\": ") && Contains(lines[i], "\"bound\": "))
                << lines[i];
            // Who found the plan, one of the workers, and when: no later than the line.
            if (!Contains(lines[i], "\"hasPlan\": true")) continue;
            const std::string head = ", \"foundBy\": {\"worker\": \"";
            const size_t by = lines[i].find(head);
            ASSERT_NE(by, std::string::npos) << lines[i];
            bool named = false;
            // The comparison takes in one character more than the name, the closing quote, so a
            // longer name that merely begins with one of these does not pass.
            for (const char* worker : {"MIP start", "branch and bound", "branch and cut", "large-neighbourhood search",
                                       "CBC default search"})
                named = named || lines[i].compare(by + head.size(), std::string(worker).size() + 1, worker + std::string("\"")) == 0;
            EXPECT_TRUE(named) << lines[i];
            // The colon after "progress" is at index 11, so a search from 13 finds the one after
            // "seconds", at 23. stod skips the space there and stops at the comma.
            const double line = std::stod(lines[i].substr(lines[i].find(':', 13) + 1));
            // Searching from foundBy passes over the line's own seconds, and 11 is the length of
            // the key with its quotes, colon and space.
            const double found = std::stod(lines[i].substr(lines[i].find("\"seconds\": ", by) + 11));
            EXPECT_LE(found, line) << lines[i];
        }
        // The small plan may be solved before any progress is reported, so its result line alone
        // is enough; the stopped search must have at least one progress line before its result.
        EXPECT_GE(lines.size(), c.leastLines);
        const std::string& result = lines.back();
        EXPECT_FALSE(Contains(result, "\"progress\"")) << result;
        EXPECT_EQ(result.rfind("{\"plan\": ", 0), 0u) << result;
        for (const std::string& part : c.inResult) EXPECT_TRUE(Contains(result, part)) << result;
    }
}

TEST(SolveCli, ShowsTheRangesOfABindingMaterial) {
    // With 300 of wood the relaxation runs out of it: wood is worth 30 / 6 = 5 a unit
    // while between 250 + 30 and 250 + 240 of it (5 to 40 tables beside the 100
    // chairs), and tables set that price from a profit of 0 up to 37.20, where chairs
    // would rather have the wood (15.50 for 2.5 of it).
    TempFolder folder;
    SavePlan(*WorkedExample(300), folder, "tight.tkw");
    const Result text = RunCli(folder, {"solve", "tight.tkw"});
    EXPECT_EQ(text.status, 0);
    EXPECT_TRUE(Contains(text.out, "  Unit profit range\n")) << text.out;
    // Chairs earn 15.50 / 2.5 = 6.20 per unit of wood, and a table takes 6 units, so above 6 *
    // 6.20 = 37.20 tables would come first.
    EXPECT_TRUE(Contains(text.out, "40        30.00          0.00  0.00 to 37.20\n")) << text.out;
    // Not binding although it has a price: the price is the relaxation's, which uses all 300,
    // while the plan is in whole numbers. 100 chairs and 8 tables take 250 + 48 = 298, and a ninth
    // table does not fit.
    EXPECT_TRUE(Contains(text.out, "  no               5.00  280.00 to 490.00\n")) << text.out;
    const Result json = RunCli(folder, {"solve", "tight.tkw", "--json"});
    EXPECT_TRUE(Contains(json.out, "\"shadowPrice\": 5, \"availableRange\": [280, 490]}")) << json.out;
    // A chair's 2.5 of wood costs 2.5 * 5 = 12.50 at that price, leaving 15.50 - 12.50 = 3 as
    // reduced cost. Chairs stay at their maximum while they earn at least 12.50, with no upper
    // end.
    EXPECT_TRUE(Contains(json.out, "\"reducedCost\": 3, \"profitRange\": [12.5, null]}")) << json.out;
}

TEST(SolveCli, ExitStatusSaysHowTheSearchEnded) {
    TempFolder folder;
    // The minimum of 5 tables needs 5 * 6 = 30 of wood, more than the 20 there is.
    SavePlan(*WorkedExample(20), folder, "short.tkw");
    RandomSource fresh;
    Plan hard;
    GenerateScaledPlan(hard, 2000, fresh, 0.3);
    SavePlan(hard, folder, "hard.tkw");

    const Result infeasible = RunCli(folder, {"solve", "short.tkw"});
    EXPECT_EQ(infeasible.status, 3);
    EXPECT_EQ(infeasible.out,
              "No plan is possible:\n  Material Wood (ID W01): the minimums need 30.00 but only 20.00 is available.\n"
              "These limits cannot all be met together; without any one of them the rest could be met (allowing "
              "fractions of a unit):\n"
              "  Material Wood (ID W01): use no more than the 20.00 available\n"
              "  Production Table (ID T1): make at least the minimum of 5\n");
    const Result infeasibleJson = RunCli(folder, {"solve", "short.tkw", "--json"});
    EXPECT_EQ(infeasibleJson.status, 3);
    EXPECT_TRUE(Contains(infeasibleJson.out, "{\"kind\": \"materialShort\", \"material\": \"W01\", \"needed\": 30, "
                                             "\"available\": 20, \"message\": \"Material Wood"))
        << infeasibleJson.out;
    // Either limit alone can be met: with more wood the 5 tables fit, and with no minimum none
    // need be made. Fractions do not help, since 5 tables is already the least allowed, so
    // wholeNumbersOnly is false.
    EXPECT_TRUE(Contains(infeasibleJson.out,
                         "\"conflict\": [\n"
                         "    {\"kind\": \"material\", \"id\": \"W01\", \"name\": \"Wood\", \"limit\": 20},\n"
                         "    {\"kind\": \"minimum\", \"id\": \"T1\", \"name\": \"Table\", \"limit\": 5}\n"
                         "  ],\n  \"wholeNumbersOnly\": false,"))
        << infeasibleJson.out;
    // No plan, so no ranges.
    EXPECT_TRUE(Contains(infeasibleJson.out, "\"profitRange\": null}")) << infeasibleJson.out;

    const Result stopped = RunCli(folder, {"solve", "hard.tkw", "--time-limit", "0.5"});
    EXPECT_EQ(stopped.status, 4);
    EXPECT_TRUE(Contains(stopped.out, "Stopped before the optimum was proved. Best plan found: total profit "))
        << stopped.out;
}

// With no plan there is no profit, bound, number to make, use or slack: each is
// null, as sweep --json has it and as --csv leaves the field empty, never a 0 that
// reads like a plan. The prices of a relaxation that has none are null too.
TEST(SolveCli, AnImpossiblePlanHasNoNumbersOfAPlan) {
    TempFolder folder;
    SavePlan(*WorkedExample(20), folder, "short.tkw");
    // Both forms must give the same nulls; the second carries them on its result line.
    for (const char* form : {"--json", "--progress=json-lines"}) {
        SCOPED_TRACE(form);
        const Result r = RunCli(folder, {"solve", "short.tkw", form});
        EXPECT_EQ(r.status, 3);
        for (const char* part : {"\"totalProfit\": null,", "\"bound\": null,",
                                 "{\"id\": \"T1\", \"name\": \"Table\", \"numberToMake\": null, \"minimum\": 5, "
                                 "\"maximum\": 40, \"unitProfit\": 30, \"reducedCost\": null, \"profitRange\": null}",
                                 "{\"id\": \"W01\", \"name\": \"Wood\", \"used\": null, \"available\": 20, "
                                 "\"slack\": null, \"binding\": null, \"shadowPrice\": null, \"availableRange\": null}"})
            EXPECT_TRUE(Contains(r.out, part)) << part << "\n" << r.out;
    }
    // Where only whole numbers fail, the relaxation has prices while the plan has no numbers.
    // 2 P - 3 Q between -0.9 and -0.5: fractions meet it (P 1, Q 0.9), whole numbers never.
    auto plan = std::make_unique<Plan>();
    // The two materials are one expression with opposite signs: Metal keeps 2 P - 3 Q at or below
    // -0.5, and Nickel keeps 3 Q - 2 P at or below 0.9. Whole P and Q make a whole number, and
    // none lies between -0.9 and -0.5.
    AddMaterial(*plan, u"M", u"Metal", -0.5f);
    AddMaterial(*plan, u"N", u"Nickel", 0.9f);
    AddProduction(*plan, u"P", u"Part", 0, 1, 1, 3, {{u"M", 2}, {u"N", -2}});
    AddProduction(*plan, u"Q", u"Piece", 0, 1, 0, 5, {{u"M", -3}, {u"N", 3}});
    SavePlan(*plan, folder, "whole.tkw");
    const Result whole = RunCli(folder, {"solve", "whole.tkw", "--json"});
    EXPECT_EQ(whole.status, 3);
    EXPECT_TRUE(Contains(whole.out, "\"wholeNumbersOnly\": true")) << whole.out;
    // The text ends before the reduced cost's value, which the relaxation decides; the check after
    // it only rules out null for every production.
    EXPECT_TRUE(Contains(whole.out, "\"numberToMake\": null, \"minimum\": 1, \"maximum\": 3, \"unitProfit\": 1, "
                                    "\"reducedCost\": ")) << whole.out;
    EXPECT_FALSE(Contains(whole.out, "\"reducedCost\": null")) << whole.out;
}

TEST(SolveCli, ExportsTheModelBesideThePlanOrWhereAsked) {
    TempFolder folder;
    // A plan file's path must hold ".tkw" to be read; where it does not end with it,
    // the extension is appended.
    for (const char* name : {"workshop.tkw", "workshop.tkw.bak"}) SavePlan(*WorkedExample(), folder, name);
    // Made beforehand for the last case; the failing export further down names a folder that does
    // not exist.
    std::filesystem::create_directory(folder.File("out"));
    struct Case {
        std::vector<std::string> args;
        std::string written;
        std::string head;
    };
    // The heads are comments in each format, a backslash in LP and an asterisk in MPS. The title
    // drops everything from ".tkw" on, even where the file name written keeps it.
    const std::vector<Case> cases = {
        {{"export-lp", "workshop.tkw"}, "workshop.lp", "\\ Tarnwick plan \"workshop\"\n"},
        {{"export-mps", "workshop.tkw"}, "workshop.mps", "* Tarnwick plan \"workshop\"\n"},
        {{"export-mps", "workshop.tkw.bak"}, "workshop.tkw.bak.mps", "* Tarnwick plan \"workshop\"\n"},
        {{"export-lp", "workshop.tkw", "out/model.txt"}, "out/model.txt", "\\ Tarnwick plan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        // Whatever is read afterwards must come from this run. Removing a file that is not there
        // is no error.
        std::filesystem::remove(folder.File(c.written));
        const Result r = RunCli(folder, c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        // Compares only the first characters with the head; a file shorter than the head counts as
        // different.
        EXPECT_EQ(ReadBytes(folder.File(c.written)).compare(0, c.head.size(), c.head), 0);
    }
    // A failed write exits with 1, as an unreadable plan does, and not with the 2 of a wrong
    // command line.
    const Result unwritable = RunCli(folder, {"export-lp", "workshop.tkw", "missing/model.lp"});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_TRUE(Contains(unwritable.err, "Writing missing/model.lp failed: ")) << unwritable.err;
}

TEST(SolveCli, PlansThatCannotBeReadAndWrongCommandLines) {
    TempFolder folder;
    // The file opens and its encoding is right, but the XML declaration is never closed, so it
    // fails in parsing and gets a different message from the missing file.
    WriteBytes(folder.File("broken.tkw"), Utf16FileBytes(u"<?xml\n<tarnwick\n"));
    for (const char* command : {"solve", "export-lp", "export-mps"}) {
        SCOPED_TRACE(command);
        const Result missing = RunCli(folder, {command, "missing.tkw"});
        EXPECT_EQ(missing.status, 1);
        EXPECT_EQ(missing.err, "Opening missing.tkw failed.\n");
        const Result broken = RunCli(folder, {command, "broken.tkw"});
        EXPECT_EQ(broken.status, 1);
        EXPECT_EQ(broken.err, "Parsing broken.tkw failed.\n");
    }
    // None of these plan files exists, yet 2 is expected rather than the 1 of a failed opening, so
    // the command line has to be judged before any file is opened.
    const std::vector<std::vector<std::string>> usage = {
        {"solve"},
        {"solve", "a.tkw", "b.tkw"},
        {"solve", "a.tkw", "--time-limit"},
        {"solve", "a.tkw", "--time-limit", "0"},
        {"solve", "a.tkw", "--time-limit", "-1"},
        {"solve", "a.tkw", "--time-limit", "1,5"},
        {"solve", "a.tkw", "--verbose"},
        {"solve", "a.tkw", "--progress"},
        {"solve", "a.tkw", "--progress=text"},
        {"export-lp"},
        {"export-lp", "a.tkw", "b.lp", "c.lp"},
        {"export-mps", "--json", "a.tkw"},
    };
    for (const auto& args : usage) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        const Result r = RunCli(folder, args);
        EXPECT_EQ(r.status, 2) << line;
        EXPECT_EQ(r.out, "") << line;
        EXPECT_TRUE(Contains(r.err, "usage: tarnwick-cli")) << line;
    }
    // The help text goes to standard output, while the usage shown for a wrong command line goes
    // to standard error.
    const Result help = RunCli(folder, {"--help"});
    for (const char* synopsis : {"solve PLAN.tkw [--json | --csv | --progress=json-lines] [--time-limit SECONDS]", "export-lp PLAN.tkw [OUT.lp]",
                                 "export-mps PLAN.tkw [OUT.mps]", "4 stopped with the best plan found",
                                 "sweep PLAN.tkw --material ID | --production ID --from A --to B --steps N"})
        EXPECT_TRUE(Contains(help.out, synopsis)) << synopsis;
}

TEST(SolveCli, TheModelIsNoWiderThanItsPlanAndNeverReplacesIt) {
    TempFolder folder;
    // Under this mask a new file would normally be 0644, so a model of 0600 shows that the export
    // set the narrower mode itself. The mask belongs to the whole process, so the old one is kept
    // to be put back.
    const mode_t oldMask = ::umask(022);
    // Gives the permission bits without the file type, and 0 where stat fails, which cannot be
    // mistaken for the 0600 expected.
    const auto modeOf = [&](const std::string& name) {
        struct stat st {};
        return ::stat(folder.File(name).c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    };
    SavePlan(*WorkedExample(), folder, "private.tkw");
    ASSERT_EQ(::chmod(folder.File("private.tkw").c_str(), 0600), 0);
    // An earlier model that others could read is narrowed too.
    WriteBytes(folder.File("private.mps"), "old");
    ASSERT_EQ(::chmod(folder.File("private.mps").c_str(), 0644), 0);
    // private.lp is created here while private.mps already exists, so the two commands cover a new
    // file and one being replaced.
    for (const char* command : {"export-lp", "export-mps"}) ASSERT_EQ(RunCli(folder, {command, "private.tkw"}).status, 0);
    EXPECT_EQ(modeOf("private.lp"), 0600u);
    EXPECT_EQ(modeOf("private.mps"), 0600u);
    ::umask(oldMask);

    const std::string plan = ReadBytes(folder.File("private.tkw"));
    // The link's target is relative to the folder it stands in. Through it the plan has a second
    // name, so comparing the paths as text would not show that both are one file.
    std::filesystem::create_symlink("private.tkw", folder.File("model.lp"));
    for (const std::vector<std::string>& args : {std::vector<std::string>{"export-lp", "private.tkw", "private.tkw"},
                                                 std::vector<std::string>{"export-mps", "private.tkw", "model.lp"}}) {
        const Result r = RunCli(folder, args);
        EXPECT_EQ(r.status, 2) << args[2];
        EXPECT_TRUE(Contains(r.err, "is the file being read")) << r.err;
        // The exit status alone would not show whether the plan had been truncated before the
        // refusal, so its bytes are compared too.
        EXPECT_EQ(ReadBytes(folder.File("private.tkw")), plan) << args[2];
    }
}

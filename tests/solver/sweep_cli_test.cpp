// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "csv_reader.h"
#include "plan_builder.h"
#include "run_cli.h"

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Splits at each newline and drops it. An empty line in the middle is kept, but a newline at the
// very end opens no further line, so "a\nb\n" and "a\nb" both give two lines. The tests count and
// index output lines on that basis.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        // Without a last newline, `end` is npos and the length is far too large; substr cuts it to
        // what is left.
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The text after each `key` up to the first of `stops` (std::regex trips GCC 12's
// uninitialised-use warning in sanitizer builds).
std::vector<std::string> ValuesAfter(const std::string& json, const std::string& key, const char* stops) {
    std::vector<std::string> values;
    for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
        at += key.size();
        // If none of the stops follows, the length runs past the end and substr takes the rest of
        // the text.
        values.push_back(json.substr(at, json.find_first_of(stops, at) - at));
    }
    return values;
}

// The total profit and the numbers to make of a solve --json or of a sweep step line.
std::string Outcome(const std::string& json) {
    // Brings two shapes to one text so that they can be compared: a solve has one "numberToMake"
    // per production, joined here with ", ", while a sweep step has a ready "make" list, which
    // wins if present. Both give, for example, "1790 / 100, 8".
    const std::vector<std::string> profit = ValuesAfter(json, "\"totalProfit\": ", ",");
    std::string makes;
    for (const std::string& number : ValuesAfter(json, "\"numberToMake\": ", ",}"))
        makes += (makes.empty() ? "" : ", ") + number;
    const std::vector<std::string> make = ValuesAfter(json, "\"make\": [", "]");
    if (!make.empty()) makes = make.front();
    return (profit.empty() ? std::string() : profit.front()) + " / " + makes;
}

// Runs tarnwick-cli with its standard output on a pipe, as another program reads
// it: once `lines` lines have come (or `seconds` have passed) it is interrupted
// with SIGINT, as Ctrl-C does, and the rest is read to the end.
struct Interrupted {
    bool linesCame = false;  // before the time ran out and before the program ended
    std::string out;
    // Stays -1 if the pipe could not be made or the program did not end by exiting, as when a
    // signal killed it.
    int status = -1;
};

// The child puts its output on the pipe, enters the folder and becomes the CLI, so file names in
// `args` are relative to the folder. The parent alternates between reading and checking whether to
// interrupt, and collects the exit status only after the pipe has ended.
Interrupted InterruptAfterLines(const TempFolder& folder, const std::vector<std::string>& args, size_t lines,
                                double seconds) {
    Interrupted result;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (::dup2(pipeEnds[1], 1) < 0 || null < 0 || ::dup2(null, 2) < 0 || ::chdir(folder.Path().c_str()) != 0)
            ::_exit(127);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::close(null);
        // execv wants the program's own name first and a null pointer last. The pointers lead into
        // `args`, which lives until the child's image is replaced.
        std::vector<char*> argv{const_cast<char*>(TARNWICK_CLI)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(TARNWICK_CLI, argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool ended = false;
    // The far end of time stands for "not interrupted yet", so the condition for the first
    // interrupt can hold only once.
    auto nextInterrupt = std::chrono::steady_clock::time_point::max();
    while (!ended) {
        const auto now = std::chrono::steady_clock::now();
        if (nextInterrupt == std::chrono::steady_clock::time_point::max() &&
            (static_cast<size_t>(std::count(result.out.begin(), result.out.end(), '\n')) >= lines || now > deadline)) {
            result.linesCame = now <= deadline;
            // Due at once: the check below sends the first signal in this same pass.
            nextInterrupt = now;
        }
        // Again after a while, as a user would press Ctrl-C again: CLP catches the
        // signal itself while it solves a relaxation, and then only that step stops.
        if (now >= nextInterrupt) {
            ::kill(pid, SIGINT);
            nextInterrupt = now + std::chrono::seconds(3);
        }
        // Waits a tenth of a second at most, so that the deadline and the repeated interrupt are
        // still looked at while the program prints nothing.
        pollfd ready{pipeEnds[0], POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        char buffer[65536];
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got > 0) result.out.append(buffer, static_cast<size_t>(got));
        // A read of 0 bytes means that no process holds the write end any more, which is why the
        // parent closed its own copy before the loop. Reading on after the interrupt also keeps
        // the program from blocking on a full pipe while it writes its last lines.
        ended = got <= 0;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

}  // namespace

TEST(SolveCsv, WritesTheResultAsOneTable) {
    TempFolder folder;
    auto plan = WorkedExample(300);
    // No production uses this material; it is there for the comma and the quotes, which the CSV
    // has to escape.
    AddMaterial(*plan, u"G,1", u"Glue \"strong\", 1 l", 10);
    ASSERT_TRUE(WritePlanFile(*plan, folder.FileText("tight.tkw")));
    const Result csv = RunCli(folder, {"solve", "tight.tkw", "--csv"});
    EXPECT_EQ(csv.status, 0);
    const auto records = ReadCsv(csv.out);
    // The header, the plan, two productions and three materials. All share the same 19 columns,
    // and a row leaves empty those that do not apply to its kind.
    ASSERT_EQ(records.size(), 7u) << csv.out;
    for (const auto& record : records) EXPECT_EQ(record.size(), 19u) << csv.out;
    EXPECT_EQ(records[0][0], "Kind");
    EXPECT_EQ(records[0][18], "Available to");
    // The total is 100 chairs at 15.5, which is 1550, and 8 tables at 30, which is 240.
    const std::vector<std::string> planRow{"plan", "", "tight", "optimal", "1790", "", "", "", "", "", "",
                                           "",     "", "",      "",        "",     "", "", ""};
    EXPECT_EQ(records[1], planRow);
    // Chair at its maximum: its range has no upper end.
    const std::vector<std::string> chair{"production", "C1", "Chair", "", "", "100", "0", "100", "15.5", "3", "12.5",
                                         "",           "",   "",      "", "", "",    "",  ""};
    EXPECT_EQ(records[2], chair);
    // 100 chairs at 2.5 and 8 tables at 6 use 298 of the 300. One more unit of wood is worth 5, a
    // table's profit of 30 over its 6 of wood. That holds from 280, where 100 chairs leave just
    // enough for the minimum of 5 tables, up to 490.
    const std::vector<std::string> wood{"material", "W01", "Wood", "", "", "", "", "", "", "", "", "", "298", "300",
                                        "2",        "no",  "5",    "280", "490"};
    EXPECT_EQ(records[6], wood);
    EXPECT_EQ(records[5][17], "1000");
    // An ID and a name with commas and quotes come back whole.
    EXPECT_EQ(records[4][1], "G,1");
    EXPECT_EQ(records[4][2], "Glue \"strong\", 1 l");
    // Looks at the raw text as well, since the reader has already undone the doubled quotes in the
    // records.
    EXPECT_NE(csv.out.find("\"Glue \"\"strong\"\", 1 l\""), std::string::npos) << csv.out;

    const Result both = RunCli(folder, {"solve", "tight.tkw", "--csv", "--json"});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.out, "");
}

TEST(Sweep, EndPointsAreSingleSolvesAndThePlanStaysAsItWas) {
    TempFolder folder;
    ASSERT_TRUE(WritePlanFile(*WorkedExample(300), folder.FileText("plan.tkw")));
    const std::string before = ReadBytes(folder.File("plan.tkw"));
    struct Case {
        // The order matters: the checks below take the first value from index 3 and the last from
        // index 5.
        std::vector<std::string> vary;
        std::unique_ptr<Plan> atFrom, atTo;
    };
    std::vector<Case> cases;
    // The ID is in lower case on purpose, as the plan has W01 and the sweep must still find it.
    // 250.5 is exact in binary, so the plan file and the command line mean the same amount.
    cases.push_back({{"--material", "w01", "--from", "250.5", "--to", "1000"}, WorkedExample(250.5f),
                     WorkedExample(1000)});
    // Chair's unit profit from 0 to 20: price 20 to 40 on its cost of 20.
    auto cheap = WorkedExample(300), dear = WorkedExample(300);
    cheap->productions.head->price = 20;
    dear->productions.head->price = 40;
    cases.push_back({{"--production", "C1", "--from", "0", "--to", "20"}, std::move(cheap), std::move(dear)});
    for (Case& c : cases) {
        SCOPED_TRACE(c.vary[0]);
        std::vector<std::string> args{"sweep", "plan.tkw", "--steps", "5", "--json"};
        args.insert(args.end(), c.vary.begin(), c.vary.end());
        const Result sweep = RunCli(folder, args);
        EXPECT_EQ(sweep.status, 0) << sweep.err;
        const std::vector<std::string> lines = Lines(sweep.out);
        // One heading line and five steps, so the steps' numbers are also their indexes in
        // `lines`.
        ASSERT_EQ(lines.size(), 6u) << sweep.out;
        EXPECT_NE(lines[0].find("\"steps\": 5, \"productions\": [\"C1\", \"T1\"]}"), std::string::npos) << lines[0];
        ASSERT_TRUE(WritePlanFile(*c.atFrom, folder.FileText("from.tkw")));
        ASSERT_TRUE(WritePlanFile(*c.atTo, folder.FileText("to.tkw")));
        // Each end is solved again from a plan file of its own, so a step that kept something from
        // the steps before it, or changed the wrong number, would show.
        EXPECT_EQ(Outcome(lines[1]), Outcome(RunCli(folder, {"solve", "from.tkw", "--json"}).out));
        EXPECT_EQ(Outcome(lines[5]), Outcome(RunCli(folder, {"solve", "to.tkw", "--json"}).out));
        // The comma closes the value: without it, an expected 0 would also match 0.5.
        EXPECT_NE(lines[1].find("\"step\": 1, \"value\": " + c.vary[3] + ","), std::string::npos) << lines[1];
        EXPECT_NE(lines[5].find("\"step\": 5, \"value\": " + c.vary[5] + ","), std::string::npos) << lines[5];
    }
    EXPECT_EQ(ReadBytes(folder.File("plan.tkw")), before);
    // Only the three files written here may be there: the sweep leaves none of its own behind.
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"from.tkw", "plan.tkw", "to.tkw"}));
}

TEST(Sweep, MarksWhereThePlanChangesAndSaysWhenNoPlanIsPossible) {
    TempFolder folder;
    ASSERT_TRUE(WritePlanFile(*WorkedExample(300), folder.FileText("plan.tkw")));
    // Table's minimum needs 30 of wood: no plan at 0; then 5 tables and as many chairs
    // as the rest of the wood allows (a chair earns more per unit of wood).
    const Result text = RunCli(folder, {"sweep", "plan.tkw", "--material", "W01", "--from", "0", "--to", "300",
                                        "--steps", "4"});
    // One step without a plan sets the exit status, although the other three are optimal.
    EXPECT_EQ(text.status, 3);
    // At 100, 5 tables take 30 of wood and the other 70 makes 28 chairs: 5 x 30 + 28 x 15.5 = 584.
    // At 200 there are 68 chairs, for 1204. At 300 the chairs stop at their maximum of 100 and the
    // tables rise to 8. Step 2 is marked although the step before it has no plan to differ from.
    EXPECT_EQ(text.out, "Amount available of material Wood (ID W01) from 0.00 to 300.00 in 4 steps\n\n"
                        "Step   Value  Result               Total profit  Plan changes\n"
                        "   1    0.00  no plan possible                   \n"
                        "   2  100.00  optimal                    584.00  *\n"
                        "   3  200.00  optimal                   1204.00  *\n"
                        "   4  300.00  optimal                   1790.00  *\n"
                        "\n* the numbers to make differ from the step before.\n");
    const Result csv = RunCli(folder, {"sweep", "plan.tkw", "--material", "W01", "--from", "0", "--to", "300",
                                       "--steps", "4", "--csv"});
    EXPECT_EQ(csv.status, 3);
    const auto records = ReadCsv(csv.out);
    ASSERT_EQ(records.size(), 5u) << csv.out;
    EXPECT_EQ(records[0], (std::vector<std::string>{"Step", "Value", "Status", "Total profit", "Bound",
                                                    "Plan changed", "C1", "T1"}));
    // With no plan there is no profit, bound or number to make; those fields are empty rather than
    // 0.
    EXPECT_EQ(records[1], (std::vector<std::string>{"1", "0", "infeasible", "", "", "no", "", ""}));
    EXPECT_EQ(records[4], (std::vector<std::string>{"4", "300", "optimal", "1790", "1790", "yes", "100", "8"}));

    // Beyond the range a plan file can hold, a step cannot be solved, and the steps
    // between far-apart ends stay finite.
    const std::string huge = "1" + std::string(40, '0');
    const Result far = RunCli(folder, {"sweep", "plan.tkw", "--production", "C1", "--from", "-" + huge, "--to", huge,
                                       "--steps", "3", "--json"});
    EXPECT_EQ(far.status, 3);
    const std::vector<std::string> lines = Lines(far.out);
    ASSERT_EQ(lines.size(), 4u) << far.out;
    EXPECT_NE(lines[1].find("\"value\": null, \"status\": \"notSolvable\""), std::string::npos) << lines[1];
    // The middle of three steps lies halfway between the two ends, at 0, and is solved although
    // both its neighbours fail.
    EXPECT_NE(lines[2].find("\"value\": 0, \"status\": \"optimal\""), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("\"status\": \"notSolvable\""), std::string::npos) << lines[3];
}

TEST(Sweep, PrintsEachStepAsItIsSolved) {
    TempFolder folder;
    ASSERT_TRUE(WritePlanFile(*WorkedExample(300), folder.FileText("plan.tkw")));
    // A million steps take far longer than the test waits: the first steps must come
    // while the sweep goes on, in every form, and Ctrl-C ends it with what it solved.
    const std::vector<std::string> sweep{"sweep", "plan.tkw", "--material", "W01", "--from", "0", "--to", "300",
                                         "--steps", "1000000"};
    struct Case {
        const char* form;
        // Text output has a title, an empty line and the column heads; the other forms have one
        // line. It is also the index of the first step in `lines`.
        size_t linesBeforeSteps;
        // In text the step number is padded to seven characters, the width of 1000000. The CSV
        // line keeps its \r because only the \n is split off.
        const char* firstStep;
        // How the output must end even when interrupted: with a whole line, and in text with the
        // note below the table.
        const char* last;
    };
    const Case cases[] = {
        {nullptr, 3, "      1    0.00  no plan possible", "\n* the numbers to make differ from the step before.\n"},
        {"--csv", 1, "1,0,infeasible,,,no,,\r", "\r\n"},
        {"--json", 1, "{\"step\": 1, \"value\": 0, \"status\": \"infeasible\"", "}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form ? c.form : "text");
        std::vector<std::string> args = sweep;
        if (c.form) args.push_back(c.form);
        // Waits for the heading and two steps, so at least one step has followed the first before
        // the signal goes out.
        const Interrupted run = InterruptAfterLines(folder, args, c.linesBeforeSteps + 2, 30);
        EXPECT_TRUE(run.linesCame) << run.out.substr(0, 1000);
        // That of the worst step: no plan at the first, and perhaps a search cut short.
        EXPECT_GE(run.status, 3);
        EXPECT_LE(run.status, 5);
        const std::vector<std::string> lines = Lines(run.out);
        // Has to stop the test here, as the next check indexes the first step's line.
        ASSERT_GT(lines.size(), c.linesBeforeSteps + 1) << run.out.substr(0, 1000);
        EXPECT_EQ(lines[c.linesBeforeSteps].rfind(c.firstStep, 0), 0u) << lines[c.linesBeforeSteps];
        // Shows that the interrupt really cut the sweep short.
        EXPECT_LT(lines.size(), 1000000u);
        const std::string last = c.last;
        // The min keeps the start position inside the output if that is shorter than the expected
        // ending; the comparison then fails instead of throwing.
        EXPECT_EQ(run.out.compare(run.out.size() - std::min(run.out.size(), last.size()), last.size(), last), 0)
            << run.out.substr(run.out.size() - std::min<size_t>(run.out.size(), 300));
    }
}

TEST(Sweep, OptionValuesAreNeverTakenForSwitches) {
    TempFolder folder;
    auto plan = WorkedExample(300);
    // IDs that look like the sweep's switches, the end of its options, or an option
    // with its value; no production needs these materials.
    const std::vector<std::string> ids{"--csv", "--json", "--", "--steps=2", "-5"};
    for (const std::string& id : ids) AddMaterial(*plan, FromUtf8(id), u"Spare", 10);
    ASSERT_TRUE(WritePlanFile(*plan, folder.FileText("plan.tkw")));
    for (const std::string& id : ids) {
        // Each ID is given both ways, as an argument of its own and joined with an equals sign.
        for (const std::vector<std::string>& material : {std::vector<std::string>{"--material", id},
                                                         std::vector<std::string>{"--material=" + id}}) {
            SCOPED_TRACE(material[0]);
            // The plan comes after one switch and before the other options, so the parser cannot
            // count on a fixed place for it.
            std::vector<std::string> args{"sweep", "--json", "plan.tkw"};
            args.insert(args.end(), material.begin(), material.end());
            args.insert(args.end(), {"--from=0", "--to", "2", "--steps=3"});
            const Result sweep = RunCli(folder, args);
            EXPECT_EQ(sweep.status, 0) << sweep.err;
            const std::vector<std::string> lines = Lines(sweep.out);
            ASSERT_EQ(lines.size(), 4u) << sweep.out;
            EXPECT_NE(lines[0].find("\"vary\": \"available\", \"id\": \"" + id + "\""), std::string::npos) << lines[0];
            // The same result as without the spare materials, since varying one that nothing uses
            // cannot change the plan.
            EXPECT_EQ(Outcome(lines[1]), "1790 / 100, 8");
            EXPECT_EQ(Outcome(lines[3]), "1790 / 100, 8");
        }
    }
}

TEST(Sweep, WrongCommandLines) {
    TempFolder folder;
    ASSERT_TRUE(WritePlanFile(*WorkedExample(), folder.FileText("plan.tkw")));
    // Complete and valid, and put before each case's own options, so only those can be wrong. A
    // case may repeat an option: with a second --steps the later value counts, and the message
    // names 1, not 3.
    const std::vector<std::string> range{"--from", "1", "--to", "2", "--steps", "3"};
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--material", "X9"}, "the plan has no material with the ID X9"},
        {{"--production", "W01"}, "the plan has no production with the ID W01"},
        {{"--material", "W01", "--production", "C1"}, "sweep takes either --material ID or --production ID"},
        {{}, "sweep takes either --material ID or --production ID"},
        {{"--material", "W01", "--steps", "1"}, "--steps takes a whole number from 2, not 1"},
        {{"--material", "W01", "--from", "1,5"}, "--from takes a number, not 1,5"},
        {{"--material", "W01", "--json", "--csv"}, "sweep takes --json or --csv, not both"},
        {{"--material=W01", "--json=yes"}, "option --json takes no value"},
        {{"--material=W01", "--steps=x"}, "--steps takes a whole number from 2, not x"},
        {{"--material"}, "option --material needs a value"},
        {{"--material=W01", "--", "--json"}, "sweep takes PLAN.tkw"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"sweep", "plan.tkw"};
        args.insert(args.end(), range.begin(), range.end());
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.message);
        const Result r = RunCli(folder, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // The message must come first on the error output; more text may follow it.
        EXPECT_EQ(r.err.rfind("tarnwick-cli: " + c.message + "\n", 0), 0u) << r.err;
    }
    // Needs a call of its own, as the cases above all get --steps from `range`.
    const Result noSteps = RunCli(folder, {"sweep", "plan.tkw", "--material", "W01", "--from", "1", "--to", "2"});
    EXPECT_EQ(noSteps.status, 2);
    const Result missing = RunCli(folder, {"sweep", "missing.tkw", "--material", "W01", "--from", "1", "--to", "2",
                                           "--steps", "2"});
    // A file that cannot be opened gives 1, unlike the 2 of a wrong command line.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Opening missing.tkw failed.\n");
}

TEST(SolveCsv, NamesASpreadsheetWouldRunAreWrittenAsTextAndNumbersStayNumbers) {
    TempFolder folder;
    auto plan = WorkedExample(300);
    // Spreadsheets take a cell that starts with =, +, - or @ for a formula. An apostrophe in front
    // makes it text.
    AddMaterial(*plan, u"=1+1", u"=HYPERLINK(\"http://example.org\",\"open\")", 10);
    AddProduction(*plan, u"@P", u"-Loss", 20, 10, 0, 3, {});
    ASSERT_TRUE(WritePlanFile(*plan, folder.FileText("odd.tkw")));
    const Result solve = RunCli(folder, {"solve", "odd.tkw", "--csv"});
    EXPECT_EQ(solve.status, 0) << solve.err;
    const auto records = ReadCsv(solve.out);
    // Finds a row by its ID as written, apostrophe included. The size check lets the callers read
    // the name at index 2.
    const auto find = [&](const std::string& id) {
        return std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.size() > 2 && r[1] == id; });
    };
    const auto material = find("'=1+1");
    ASSERT_NE(material, records.end()) << solve.out;
    EXPECT_EQ((*material)[2], "'=HYPERLINK(\"http://example.org\",\"open\")");
    const auto loss = find("'@P");
    ASSERT_NE(loss, records.end()) << solve.out;
    EXPECT_EQ((*loss)[2], "'-Loss");
    // It starts with a minus like the name -Loss, but must not get the apostrophe, or a
    // spreadsheet could no longer calculate with it.
    EXPECT_EQ((*loss)[8], "-10") << "a negative unit profit stays a number";
    // A sweep's header names the productions by their IDs.
    const Result sweep = RunCli(folder, {"sweep", "odd.tkw", "--production", "@P", "--from", "-1", "--to", "1",
                                         "--steps", "2", "--csv"});
    EXPECT_EQ(sweep.status, 0) << sweep.err;
    EXPECT_NE(sweep.out.find(",Plan changed,'@P,"), std::string::npos) << sweep.out;
    EXPECT_NE(sweep.out.find("\r\n1,-1,optimal,"), std::string::npos) << sweep.out;
}

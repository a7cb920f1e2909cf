// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <string>
#include <vector>

#include "model/demo_plan.h"
#include "plan_checks.h"
#include "planfile/plan_file.h"
#include "temp_folder.h"
#include "text/number.h"
#include "text/text_file.h"

using namespace tarnwick;
using tarnwick::testing::ReadBytes;
using tarnwick::testing::TempFolder;
using tarnwick::testing::Utf16FileBytes;
using tarnwick::testing::WriteBytes;

namespace {

// The build supplies TARNWICK_TEST_DATA as the folder of the golden files, without a closing
// slash, so the tests append "/small_plan.tkw" or "/empty_plan.tkw" themselves.
const std::string kData = TARNWICK_TEST_DATA;

// Serves plan materials and ingredients alike. Mind the order of the three floats: price, amount
// per unit, available. The text that ReadsTheGoldenFile expects prints them in other orders. The
// record is allocated here and meant for a list's Add; nothing here frees it.
Material* NewMaterial(const Text& id, const Text& name, float price, float amountPerUnit, float available) {
    auto* m = new Material;
    m->id = id;
    m->name = name;
    m->price = price;
    m->amountPerUnit = amountPerUnit;
    m->available = available;
    return m;
}

// Leaves `label` alone, and takes a minimum above the maximum as it comes: the golden widget has
// 65535 and 3.
Production* NewProduction(const Text& id, const Text& name, float price, float cost, uint16_t minimum,
                          uint16_t maximum) {
    auto* p = new Production;
    p->id = id;
    p->name = name;
    p->price = price;
    p->cost = cost;
    p->minimum = minimum;
    p->maximum = maximum;
    return p;
}

// The plan that tests/core/data/small_plan.tkw holds, byte for byte.
void FillSmallPlan(Plan& plan) {
    // This name reaches the file but not a plan read from it, because the reader names a plan
    // after its path: small_plan.tkw gives "small_plan".
    plan.name = u"Small & <Plan>";
    // Iron is added before Coal, yet the file lists Coal first: lists are kept in name order and
    // the writer follows them. The tests that edit this file by line number depend on that order.
    plan.materials.Add(NewMaterial(u"2", u"Iron & <ore>", 5, 0, 1234.5f));
    plan.materials.Add(NewMaterial(u"1", u"Coal", -2, 0, 7.5f));
    // 65535 is the largest value a uint16_t holds, so this record also shows that the full range
    // of the field survives writing and reading.
    auto* widget = NewProduction(u"10", u"Widget <A> & \"B\"", 1995, 991, 65535, 3);
    // An ingredient's record in the file has no place for the available amount, so the 7.5 given
    // here is lost and a read gives 0.
    widget->ingredients.Add(NewMaterial(u"1", u"Coal", 0, 24.73f, 7.5f));
    widget->ingredients.Add(NewMaterial(u"2", u"Iron & <ore>", 5, 0.5f, 0));
    plan.productions.Add(widget);
    // Added last but first by name, so Bare stands ahead of the widget both in the list and in the
    // file.
    plan.productions.Add(NewProduction(u"11", u"Bare", 0, 0, 0, 0));
}

// How many records a list gets, and how many in a row share a name: equal names come
// back reversed, in both lists.
struct Run {
    int records;
    // Used as a divisor, so it must be at least 1. With {300, 3}, P0 to P2 are all "Production 0"
    // and P3 to P5 "Production 1"; with 1 each record has a name of its own.
    int sameName;
};

// Plan materials 0, 1, ... and productions P0, P1, ..., each needing the same ingredients.
void FillRepeatingPlan(Plan& plan, int materials, Run productions, Run ingredients) {
    plan.name = u"Repeating";
    for (int j = 0; j < materials; ++j) plan.materials.Add(NewMaterial(FormatCount(j), u"Material " + FormatCount(j), 2, 0, 9));
    for (int k = 0; k < productions.records; ++k) {
        // Integer division makes the runs: with three to a name, P150, P151 and P152 all become
        // "Production 50".
        auto* p = NewProduction(u"P" + FormatCount(k), u"Production " + FormatCount(k / productions.sameName), 5, 1, 1, 9);
        // Ingredient IDs start again at "0" in each production, so they are unique only within
        // one. The price 1.25 and amount 0.5 are exact both as floats and with two decimals, so
        // tests can compare them for equality after a round trip.
        for (int j = 0; j < ingredients.records; ++j)
            p->ingredients.Add(
                NewMaterial(FormatCount(j), u"Ingredient " + FormatCount(j / ingredients.sameName), 1.25f, 0.5f, 0));
        plan.productions.Add(p);
    }
}

// The text of small_plan.tkw, line by line, to be edited into faulty variants.
std::vector<Text> SmallPlanLines() {
    return tarnwick::testing::ReadFileLines(kData + "/small_plan.tkw");
}

// Breaks go between lines and not after the last one, as the writer leaves its files, so joining
// unedited lines gives back the text of the file they came from.
Text Join(const std::vector<Text>& lines) {
    Text out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += u'\n';
        out += lines[i];
    }
    return out;
}

// The lines of a plan's file, to be edited into variants.
struct EditableLines {
    std::vector<Text> good;

    // The edit works on a copy, so `good` stays as written and the cases built from it do not
    // affect one another.
    template <typename Edit>
    std::vector<Text> With(Edit edit) const {
        std::vector<Text> lines = good;
        edit(lines);
        return lines;
    }
    // The index is used unchecked and must lie within `good`. The tests assert a few known lines
    // first, so that a change of layout shows up there and not as an edit of the wrong line.
    std::vector<Text> Replace(size_t index, const Text& text) const {
        return With([&](std::vector<Text>& l) { l[index] = text; });
    }
};

// The lines of a repeating plan's file, written in `folder`.
EditableLines RepeatingPlanLines(const TempFolder& folder, int materials, Run productions, Run ingredients) {
    Plan plan;
    FillRepeatingPlan(plan, materials, productions, ingredients);
    // EXPECT and not ASSERT, since the ASSERT macros return without a value and cannot stand in a
    // function that returns one. A failed write is recorded and the function goes on to read the
    // file.
    EXPECT_TRUE(WritePlanFile(plan, folder.FileText("written.tkw")));
    return {tarnwick::testing::ReadFileLines(folder.File("written.tkw"))};
}

// What a read gives: its outcome and the plan it leaves.
struct ReadResult {
    ReadOutcome outcome;
    // Text and not a Plan, so that results outlive the plans they describe and a difference can be
    // shown in the failure message.
    std::string plan;
};

// Reads into a fresh plan each time, so nothing from an earlier read can hide a difference between
// two tunings.
ReadResult ReadWith(const Text& path, const PlanReadTuning& tuning) {
    Plan plan;
    const ReadOutcome outcome = ReadPlanFile(plan, path, tuning);
    return {outcome, tarnwick::testing::DescribePlan(plan)};
}

// Outcome and plan are checked apart, because two failed reads with the same outcome may still
// have kept different parts of the file. An empty PlanDifference means the plans are alike.
void ExpectSameRead(const ReadResult& got, const ReadResult& expected, const std::string& what) {
    EXPECT_EQ(got.outcome, expected.outcome) << what;
    EXPECT_EQ(tarnwick::testing::PlanDifference(got.plan, expected.plan), "") << what;
}

}  // namespace

// Holds the empty plan to its bytes twice, once spelled out here and once through the golden file,
// so that the two cannot drift apart unnoticed.
TEST(WritePlanFile, EmptyPlanIsSevenLinesWithoutAFinalBreak) {
    TempFolder folder;
    Plan plan;
    plan.name = u"Empty";
    ASSERT_TRUE(WritePlanFile(plan, folder.FileText("empty.tkw")));
    const std::string bytes = ReadBytes(folder.File("empty.tkw"));
    // Utf16FileBytes turns the literal into the form on disk: UTF-16 behind a byte order mark,
    // with a carriage return before each line feed.
    EXPECT_EQ(bytes, Utf16FileBytes(u"<?xml version=\"1.0\" standalone=\"yes\" ?>\n"
                                    u"<tarnwick name=\"Empty\">\n"
                                    u"<material_list count=\"0\">\n"
                                    u"</material_list>\n"
                                    u"<production_list count=\"0\">\n"
                                    u"</production_list>\n"
                                    u"</tarnwick>"));
    EXPECT_EQ(bytes, ReadBytes(kData + "/empty_plan.tkw"));
}

TEST(WritePlanFile, WritesTheGoldenBytes) {
    // Blank-padded amounts, -2.00, 65535, markup characters unescaped, a production
    // without ingredients, the tab before an ingredient's name.
    TempFolder folder;
    Plan plan;
    FillSmallPlan(plan);
    ASSERT_TRUE(WritePlanFile(plan, folder.FileText("small.tkw")));
    EXPECT_EQ(ReadBytes(folder.File("small.tkw")), ReadBytes(kData + "/small_plan.tkw"));
}

TEST(WritePlanFile, ReplacesAnExistingFileWhole) {
    TempFolder folder;
    // Far longer than the empty plan's file, so that writing over it without cutting it off would
    // leave a tail of x behind.
    WriteBytes(folder.File("p.tkw"), std::string(100000, 'x'));
    Plan plan;
    plan.name = u"Empty";
    ASSERT_TRUE(WritePlanFile(plan, folder.FileText("p.tkw")));
    EXPECT_EQ(ReadBytes(folder.File("p.tkw")), ReadBytes(kData + "/empty_plan.tkw"));
    // A default directory_iterator is the end, so the distance counts the folder's entries. One
    // entry means that no temporary file stayed beside the plan.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(WritePlanFile, FailureGivesTheSystemsReasonAndKeepsTheOldFile) {
    TempFolder folder;
    Plan plan;
    std::string reason;
    // The folder is missing, so nothing can be created there, and the reason is the system's own
    // text for that error.
    EXPECT_FALSE(WritePlanFile(plan, folder.FileText("no such folder/p.tkw"), &reason));
    EXPECT_EQ(reason, "No such file or directory");
    // A folder stands where the file should go. The write must fail and leave the folder as it is.
    std::filesystem::create_directory(folder.File("dir.tkw"));
    EXPECT_FALSE(WritePlanFile(plan, folder.FileText("dir.tkw"), &reason));
    EXPECT_EQ(reason, "Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("dir.tkw")));

    // A write that fails part way (here a file size limit, as a full disk would) keeps the old file.
    WriteBytes(folder.File("kept.tkw"), "previous");
    // The empty plan used so far would fit under the limit set below. The demo plan's file is
    // longer than 4096 bytes, which is 2048 UTF-16 units, so its write stops part way.
    GenerateDemoPlan(plan);
    // By default, going over the file size limit raises SIGXFSZ and ends the process. With the
    // signal ignored, the write fails with an error code instead, which is what this test needs to
    // see.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Lowers just the soft limit. The hard limit stays, so an ordinary process may raise the soft
    // one again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit is back, because the limit holds for the
    // whole process and could also cut off a log the test run writes to a file.
    const bool written = WritePlanFile(plan, folder.FileText("kept.tkw"), &reason);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(written);
    EXPECT_EQ(reason, "File too large");
    EXPECT_EQ(ReadBytes(folder.File("kept.tkw")), "previous");
    // The two entries are dir.tkw from the check above and kept.tkw.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2) << "no temporary is left";
}

TEST(ReadPlanFile, ReadsTheGoldenFile) {
    Plan plan;
    ASSERT_EQ(ReadPlanFile(plan, FromUtf8(kData + "/small_plan.tkw")), ReadOutcome::Read);
    // A material prints as ID, name, price, available and amount; an ingredient as ID, name,
    // amount, price and available. So the first "1:Coal:-2:7.5:0" has price -2 and 7.5 available,
    // while "1:Coal:24.73:0:0" inside the widget has amount 24.73, price 0 and nothing available.
    // The production's label is its name followed by "[minimum,maximum]".
    EXPECT_EQ(tarnwick::testing::DescribePlan(plan),
              "small_plan|1:Coal:-2:7.5:0 2:Iron & <ore>:5:1234.5:0 |"
              "11:Bare:Bare[0,0]:0:0:0:0() "
              "10:Widget <A> & \"B\":Widget <A> & \"B\"[65535,3]:1995:991:65535:3(1:Coal:24.73:0:0 "
              "2:Iron & <ore>:0.5:5:0 ) ");
}

TEST(ReadPlanFile, ReadsTheEmptyPlanItsWriterSaved) {
    // A material count of 0 is what the writer saves for a plan without materials.
    Plan plan;
    // Something for the read to remove: the plan must end up with what the file holds, not with
    // that added to what it had.
    plan.materials.Add(NewMaterial(u"x", u"left over", 0, 0, 0));
    ASSERT_EQ(ReadPlanFile(plan, FromUtf8(kData + "/empty_plan.tkw")), ReadOutcome::Read);
    EXPECT_EQ(plan.name, u"empty_plan");
    EXPECT_EQ(plan.materials.count, 0);
    EXPECT_EQ(plan.productions.count, 0);
}

TEST(ReadPlanFile, WrittenAndReadBackDiffersOnlyAsDocumented) {
    TempFolder folder;
    Plan demo;
    RandomSource random;
    GenerateDemoPlan(demo, random);
    demo.name = u"Demo";
    // Names that compare equal come back in reverse order.
    demo.materials.Add(NewMaterial(u"b1", u"beta", 1, 0, 1));
    // "beta" and "Beta" differ in case alone and compare equal. The later one added stands first,
    // so the first file has b2 before b1. Reading adds them in that order, which puts b1 in front
    // again.
    demo.materials.Add(NewMaterial(u"b2", u"Beta", 2, 0, 2));
    ASSERT_TRUE(WritePlanFile(demo, folder.FileText("first.tkw")));

    Plan back;
    ASSERT_EQ(ReadPlanFile(back, folder.FileText("first.tkw")), ReadOutcome::Read);
    EXPECT_EQ(back.name, u"first");
    // Fifteen materials from the demo plan and the two added above.
    ASSERT_EQ(back.materials.count, 17);
    ASSERT_EQ(back.productions.count, 10);
    const Material* m = back.materials.head;
    EXPECT_EQ(m->name, u"beta");
    EXPECT_EQ(m->next->name, u"Beta");
    EXPECT_EQ(back.FindMaterial(u"1")->available, 5045.1f);
    const Production* p = back.productions.head;
    EXPECT_EQ(p->label, u"P1001[3,8]");  // the demo's blank before the bracket is gone
    EXPECT_EQ(p->cost, 991.0f);
    EXPECT_EQ(p->ingredients.head->amountPerUnit, 24.73f);  // rounded to two decimals
    EXPECT_EQ(p->ingredients.head->available, 0.0f);        // not stored

    // Writing the plan just read shows what a round trip changes: apart from the plan's name and
    // the order of the two equal names, the files must agree byte for byte.
    ASSERT_TRUE(WritePlanFile(back, folder.FileText("second.tkw")));
    std::string first = ReadBytes(folder.File("first.tkw"));
    std::string second = ReadBytes(folder.File("second.tkw"));
    // Made without the byte order mark, which stands at the start of a file and would keep these
    // bytes from being found in the middle of one.
    const std::string demoName = Utf16FileBytes(u"name=\"Demo\"", false);
    const std::string readName = Utf16FileBytes(u"name=\"first\"", false);
    // The first file carries "Demo", the second the name its plan took from first.tkw. This puts
    // the read name into the first file, so that the name no longer differs.
    first.replace(first.find(demoName), demoName.size(), readName);
    // Swap back the two equal names' records, 5 lines each, to compare the rest.
    const size_t lower = second.find(Utf16FileBytes(u"  <material id=\"b1\">", false));
    const size_t upper = second.find(Utf16FileBytes(u"  <material id=\"b2\">", false));
    ASSERT_LT(lower, upper);
    // The distance between the starts of two neighbouring records is the size of the first. It
    // serves for both, since b1 and b2 have IDs, names and numbers of equal length.
    const size_t recordSize = upper - lower;
    // Puts together what comes before the pair, then b2, then b1, then the rest, which is the
    // order in the first file.
    second = second.substr(0, lower) + second.substr(upper, recordSize) + second.substr(lower, recordSize) +
             second.substr(upper + recordSize);
    EXPECT_EQ(first, second);
}

// Files of several megabytes span many refills of the reader's buffer, with lines
// handed out in place; they must read exactly as small ones do, in success and in failure.
TEST(ReadPlanFile, LargeFilesReadAsSmallOnes) {
    TempFolder folder;
    Plan plan;
    // 300 productions with 100 ingredients each make 30,000 ingredient records of five lines,
    // which is what brings the file above the 8 MiB asserted below. Runs of three and of two equal
    // names also test the list order at this size.
    FillRepeatingPlan(plan, 100, {300, 3}, {100, 2});
    const Text path = folder.FileText("large.tkw");
    ASSERT_TRUE(WritePlanFile(plan, path));
    const std::string bytes = ReadBytes(folder.File("large.tkw"));
    ASSERT_GT(bytes.size(), size_t{8} << 20) << "too small to span many refills";
    EXPECT_EQ(tarnwick::testing::ReReadFault(plan, path, bytes), "");

    // A production whose ID is taken is read into nothing; a broken line ends the read
    // with what came before it, down to the ingredient's amount without its price.
    std::vector<Text> lines = tarnwick::testing::ReadFileLines(folder.File("large.tkw"));
    // Gives lines.size() when the text is not there, so a result has to be compared with the size
    // before it can be trusted as an index.
    const auto find = [&](TextView text, size_t from = 0) {
        return static_cast<size_t>(std::find(lines.begin() + static_cast<long>(from), lines.end(), text) - lines.begin());
    };
    // P150 comes after P151 in the file, as the later of two equal names stands first.
    const size_t taken = find(u"  <production id=\"P150\">");
    ASSERT_LT(find(u"  <production id=\"P151\">"), taken);
    // IDs compare without regard to case, so "p151" is already taken by the P151 read before it.
    // This record's lines must still be matched, but none of it may reach the plan.
    lines[taken] = u"  <production id=\"p151\">";
    // A production takes six lines before its ingredients and five for each of them, the price
    // being the fourth. Counted from the line of P250, prices stand at 9, 14, ... 39, 44. The
    // search starts at 40 and so finds 44, the price of the eighth ingredient. The production's
    // own price line is indented less and does not match.
    const size_t broken = find(u"        <price> 1.25</price>", find(u"  <production id=\"P250\">") + 40);
    ASSERT_LT(taken, broken);
    ASSERT_LT(broken, lines.size());
    lines[broken] = u"        <price> 1.25";
    const auto productionsBefore =
        std::count_if(lines.begin(), lines.begin() + static_cast<long>(broken),
                      [](const Text& line) { return line.starts_with(u"  <production id="); });
    WriteBytes(folder.File("broken.tkw"), Utf16FileBytes(Join(lines)));
    Plan back;
    ASSERT_EQ(ReadPlanFile(back, folder.FileText("broken.tkw")), ReadOutcome::NotParsed);
    EXPECT_EQ(back.materials.count, 100);
    // The count includes P250, whose first line comes before the broken one and which stays in the
    // plan half read. One is taken off for the second p151, which was dropped.
    ASSERT_EQ(back.productions.count, productionsBefore - 1);
    EXPECT_EQ(back.productions.FindById(u"P150"), nullptr);
    ASSERT_NE(back.productions.FindById(u"P151"), nullptr);
    // Still 100: the ingredients of the dropped record were not added to the production that
    // already had the ID.
    EXPECT_EQ(back.productions.FindById(u"P151")->ingredients.count, 100);
    const Production* last = back.productions.FindById(u"P250");
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->ingredients.count, 8);  // the eighth ingredient in file order is the broken one
    for (const Material* i = last->ingredients.head; i; i = i->next) {
        EXPECT_EQ(i->amountPerUnit, 0.5f);
        // Three lines above the broken price is the ingredient's first line. Its opening up to the
        // quote is 22 characters and its end another 2, so the substring is the ID. That
        // ingredient keeps price 0, while the seven read before it have 1.25.
        EXPECT_EQ(i->price, i->id == lines[broken - 3].substr(22, lines[broken - 3].size() - 24) ? 0.0f : 1.25f);
    }
}

// Wherever the second thread starts and whatever the file holds, two threads read
// exactly what one reads: the same outcome, and on failure the same partial plan.
TEST(ReadPlanFile, TwoThreadsReadAsOne) {
    TempFolder folder;
    const EditableLines lines = RepeatingPlanLines(folder, 6, {40, 2}, {12, 1});
    const std::vector<Text>& good = lines.good;
    // Line numbers in the file: productions start at 35 and take 68 lines each, six
    // before their ingredients and five for each ingredient.
    const auto productionLine = [](int k) { return size_t(35 + 68 * k); };
    // These two checks tie the arithmetic to the file: P-number 39 is the last of the 40
    // productions by position, and 19 lines into a production (6 + 2 * 5 + 3) is the price of its
    // third ingredient. Should the written layout change, the test stops here instead of editing
    // other lines than the cases name.
    ASSERT_TRUE(good[productionLine(39)].starts_with(u"  <production id=\"P"));
    ASSERT_EQ(good[productionLine(4) + 19], u"        <price> 1.25</price>");
    // Three opening lines, 6 * 5 lines of materials and the closing line of their list fill 0 to
    // 33, so the production count stands at 34.
    const size_t countLine = 34, lastLine = good.size() - 1;
    const auto with = [&](auto edit) { return lines.With(edit); };
    const auto replace = [&](size_t index, const Text& text) { return lines.Replace(index, text); };
    // The cases put trouble before, after and around the places where the second thread may start:
    // counts that disagree with the records, IDs met twice, broken or missing lines, and lines
    // that resemble a production's first line without being one. The numbers given to
    // productionLine are positions in the file, not the numbers in the IDs.
    const struct {
        const char* what;
        std::vector<Text> lines;
    } cases[] = {
        {"as written", good},
        {"production count one short", replace(countLine, u"<production_list count=\"39\">")},
        {"production count far short", replace(countLine, u"<production_list count=\"3\">")},
        {"production count one over", replace(countLine, u"<production_list count=\"41\">")},
        {"production count 0", replace(countLine, u"<production_list count=\"0\">")},
        {"IDs taken from the first half and from the second",
         with([&](auto& l) { l[productionLine(30)] = u"  <production id=\"p3\">";
                             l[productionLine(36)] = u"  <production id=\"P31\">"; })},
        {"a broken line late", replace(productionLine(33) + 19, u"        <price>")},
        {"a broken line early", replace(productionLine(4) + 19, u"        <price>")},
        {"an ingredient line that looks like a production's first line",
         replace(productionLine(25) + 11, u"  <production id=\"X\"><ingredient id=\"0\">")},
        {"a production's first line where its ingredients should be",
         replace(productionLine(28) + 6, u"  <production id=\"Y\">")},
        {"cut off late", with([&](auto& l) { l.resize(productionLine(35) + 3); })},
        {"ingredient count one short late", replace(productionLine(37) + 5, u"    <ingredients count=\"11\">")},
        {"ingredient count one over late", replace(productionLine(37) + 5, u"    <ingredients count=\"13\">")},
        {"a name with white space around it late", replace(productionLine(32) + 1, u"    <name>  Production 7 </name>")},
        {"closing lines missing", with([&](auto& l) { l.resize(lastLine - 1); })},
        {"a line of the production list's end inside a production's first line",
         with([&](auto& l) { l[countLine] = u"<production_list count=\"38\">";
                             l[productionLine(38)] = u"  <production id=\"</production_list>\">"; })},
    };
    for (const auto& c : cases) {
        WriteBytes(folder.File("case.tkw"), Utf16FileBytes(Join(c.lines)));
        const Text path = folder.FileText("case.tkw");
        // The baseline, with the first value at its maximum so that one thread does the read. The
        // two-thread reads are compared with this result and not with a fixed outcome, so a case
        // need not say whether its file reads or fails.
        const ReadResult one = ReadWith(path, PlanReadTuning{~uint64_t{0}, 0});
        // Tries 51 starting points from 0 to 1 in steps of 0.02, both ends included. That makes
        // the second thread start in the materials, within records and at the very end of the
        // file.
        for (int step = 0; step <= 50; ++step)
            ExpectSameRead(ReadWith(path, PlanReadTuning{0, step / 50.0}), one,
                           std::string(c.what) + " at " + std::to_string(step));
    }
}

// Ingredients laid out as written are matched where they stand in the read buffer;
// whatever the lines hold, that reads exactly what reading them line by line reads.
TEST(ReadPlanFile, IngredientsReadInPlaceAsLineByLine) {
    TempFolder folder;
    const EditableLines lines = RepeatingPlanLines(folder, 6, {3, 1}, {4, 1});
    const std::vector<Text>& good = lines.good;
    // The third ingredient of the second production: its five lines from `b`.
    const size_t b = static_cast<size_t>(
        std::find(std::find(good.begin(), good.end(), u"  <production id=\"P1\">"), good.end(),
                  u"      <ingredient id=\"2\">") - good.begin());
    // `b` must leave room for the whole ingredient and a line after it, as the cases replace,
    // insert and erase lines from b to b + 4. The checks that follow pin down the layout those
    // edits rely on.
    ASSERT_LT(b + 5, good.size());
    ASSERT_EQ(good[b + 1], u"\t<name>Ingredient 2</name>");
    ASSERT_EQ(good[b + 2], u"        <amount> 0.50</amount>");
    ASSERT_EQ(good[b + 4], u"      </ingredient>");

    const auto with = [&](auto edit) { return Utf16FileBytes(Join(lines.With(edit))); };
    const auto replace = [&](size_t index, const Text& text) { return Utf16FileBytes(Join(lines.Replace(index, text))); };
    std::string lineFeedsAlone;
    const std::string written = Utf16FileBytes(Join(good));
    // Walks the file one UTF-16 unit of two bytes at a time and drops the carriage returns. The
    // length 2 is given to the string because its second byte is a zero, which would otherwise end
    // it.
    for (size_t i = 0; i + 1 < written.size(); i += 2)
        if (written.compare(i, 2, std::string("\r\0", 2)) != 0) lineFeedsAlone.append(written, i, 2);
    // Each case departs in one way from what the writer produces, inside a single ingredient whose
    // neighbours stay as written. So the in-place match has to give way to reading line by line
    // and take over again without losing its place.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"as written", written},
        {"line feeds alone", lineFeedsAlone},
        {"a name line indented by spaces", replace(b + 1, u"        <name>Ingredient 2</name>")},
        {"text after the name", replace(b + 1, u"\t<name>Ingredient 2</name> and more")},
        {"a name holding \"<\"", replace(b + 1, u"\t<name>a<b</nam</name>")},
        {"a name with white space around it", replace(b + 1, u"\t<name>  Ingredient 2 </name>")},
        {"an empty ID and name", with([&](auto& l) { l[b] = u"      <ingredient id=\"\">"; l[b + 1] = u"\t<name></name>"; })},
        {"an ID holding a carriage return", replace(b, u"      <ingredient id=\"a\rb\">")},
        {"an ID without its closing quote", replace(b, u"      <ingredient id=\"2>")},
        {"an ID taken before", replace(b, u"      <ingredient id=\"1\">")},
        {"an ID broken over two lines",
         with([&](auto& l) { l[b] = u"      <ingredient id=\"2"; l.insert(l.begin() + static_cast<long>(b + 1), u"\">"); })},
        {"a name broken over two lines",
         with([&](auto& l) { l[b + 1] = u"\t<name>Ingredient 2"; l.insert(l.begin() + static_cast<long>(b + 2), u"</name>"); })},
        {"an amount not as written", replace(b + 2, u"        <amount>5e-1</amount>")},
        {"an amount with a space after it", replace(b + 2, u"        <amount> 0.50 </amount>")},
        {"a price cut off", replace(b + 3, u"        <price> 1.25")},
        {"the end line with more text", replace(b + 4, u"      </ingredient> ")},
        {"the end line missing", with([&](auto& l) { l.erase(l.begin() + static_cast<long>(b + 4)); })},
        {"the file ending inside the ingredient", with([&](auto& l) { l.resize(b + 3); })},
    };
    for (const auto& c : cases) {
        WriteBytes(folder.File("case.tkw"), c.bytes);
        const Text path = folder.FileText("case.tkw");
        // The two tunings differ in the last value alone, which chooses between matching in place
        // and reading line by line. The first value keeps both reads on one thread, so threads
        // cannot be the cause of a difference.
        ExpectSameRead(ReadWith(path, PlanReadTuning{~uint64_t{0}, 0, true}),
                       ReadWith(path, PlanReadTuning{~uint64_t{0}, 0, false}), c.what);
    }
}

TEST(ReadPlanFile, NamesThePlanAfterTheFile) {
    struct Case { const char16_t* path; const char16_t* name; };
    // Both kinds of slash separate folders, even mixed in one path. The name comes out as if the
    // path were cut at its first ".tkw" and the part after the last separator kept:
    // "/srv/a.tkw/b.tkw" becomes "/srv/a" and then "a". A path without the extension keeps its
    // last part whole.
    for (const Case& c : {Case{u"C:\\plans\\week 12.tkw", u"week 12"}, Case{u"C:\\a.tkw\\b.tkw", u"a"},
                          Case{u"/home/me/plans/week 12.tkw", u"week 12"}, Case{u"/srv/a.tkw/b.tkw", u"a"},
                          Case{u"mixed\\dir/x.tkw", u"x"}, Case{u"mixed/dir\\x.tkw", u"x"},
                          Case{u"plain.tkw", u"plain"}, Case{u"/tmp/no extension", u"no extension"}}) {
        EXPECT_EQ(PlanNameForPath(c.path), c.name) << ToUtf8(c.path);
    }
    TempFolder folder;
    // Repeats the odd case through a real read, with a folder that itself ends in ".tkw": the plan
    // is named after the folder and not after the file.
    std::filesystem::create_directory(folder.File("a.tkw"));
    WriteBytes(folder.File("a.tkw/b.tkw"), ReadBytes(kData + "/empty_plan.tkw"));
    Plan plan;
    ASSERT_EQ(ReadPlanFile(plan, folder.FileText("a.tkw/b.tkw")), ReadOutcome::Read);
    EXPECT_EQ(plan.name, u"a");
}

TEST(ReadPlanFile, OutcomeForEachKindOfMismatch) {
    // Each case edits the golden file's lines; `read` is what the plan holds afterwards
    // as counts of materials and productions.
    const std::vector<Text> good = SmallPlanLines();
    // The cases use fixed line numbers. Coal takes 3 to 7 and Iron 8 to 12, the production count
    // is at 14, Bare takes 15 to 22 and the widget 23 to 40, with its ingredients starting at 29
    // and 34. The root closes at 42.
    ASSERT_EQ(good.size(), 43u);
    struct Case {
        const char* what;
        std::vector<Text> lines;
        ReadOutcome outcome;
        // A record counts from the moment its first line is read, so a production that fails at
        // its number line is still included.
        int materials;
        int productions;
    };
    auto with = [&](auto edit) {
        std::vector<Text> lines = good;
        edit(lines);
        return lines;
    };
    auto replace = [&](size_t index, const Text& text) { return with([&](auto& l) { l[index] = text; }); };
    // Removing or inserting a line moves the ones after it, so an edit that does both must work
    // out its later indexes from the changed list.
    auto erase = [&](size_t index) { return with([&](auto& l) { l.erase(l.begin() + index); }); };
    auto insert = [&](size_t index, const Text& text) { return with([&](auto& l) { l.insert(l.begin() + index, text); }); };
    // The counts in the file decide how many records are read. With a material count of 3, the
    // closing line is taken for a third record and fails after two. With 0 or -1 no material is
    // read, one line is passed over unexamined, and the next must open the production list. That
    // is why -1 with one line in between succeeds, while 0 in front of the records fails.
    const std::vector<Case> cases = {
        {"unchanged", good, ReadOutcome::Read, 2, 2},
        {"first line without <?xml", replace(0, u"<?xm version"), ReadOutcome::NotParsed, 0, 0},
        {"root line missing", erase(1), ReadOutcome::NotParsed, 0, 0},
        {"marker in odd case", replace(2, u"<Material_list count=\"2\">"), ReadOutcome::NotParsed, 0, 0},
        {"indentation and text around markers do not matter",
         with([](auto& l) { l[3] = u"x<material id=\"1\">y"; l[4] = u"<name>Coal</name> trailing"; }),
         ReadOutcome::Read, 2, 2},
        {"empty line where an element is expected", insert(4, u""), ReadOutcome::NotParsed, 0, 0},
        {"price terminator missing", replace(5, u"    <price>-2.00"), ReadOutcome::NotParsed, 1, 0},
        {"material count 0 before materials", replace(2, u"<material_list count=\"0\">"), ReadOutcome::NotParsed, 0, 0},
        {"material count larger than the records", replace(2, u"<material_list count=\"3\">"),
         ReadOutcome::NotParsed, 2, 0},
        // One record too few: the closing line is swallowed by the surplus record's first line.
        {"material count smaller than the records", replace(2, u"<material_list count=\"1\">"),
         ReadOutcome::NotParsed, 1, 0},
        {"material count -1 with one line before the production list",
         with([](auto& l) { l.erase(l.begin() + 3, l.begin() + 14); l[2] = u"<material_list count=\"-1\">";
                            l.insert(l.begin() + 3, u"anything"); }),
         ReadOutcome::Read, 0, 2},
        {"the line after the materials is not examined", replace(13, u"garbage"), ReadOutcome::Read, 2, 2},
        {"an extra line after the materials", insert(13, u"</material_list>"), ReadOutcome::NotParsed, 2, 0},
        {"production count 0 followed by the closing lines",
         with([](auto& l) { l.erase(l.begin() + 15, l.begin() + 41); l[14] = u"<production_list count=\"0\">"; }),
         ReadOutcome::Read, 2, 0},
        {"production count larger than the records", replace(14, u"<production_list count=\"3\">"),
         ReadOutcome::NotParsed, 2, 2},
        {"production count smaller than the records", replace(14, u"<production_list count=\"1\">"),
         ReadOutcome::NotParsed, 2, 1},
        {"ingredient count smaller than the records", replace(28, u"    <ingredients count=\"1\">"),
         ReadOutcome::NotParsed, 2, 2},
        {"number line without a comma", replace(27, u"    <number>[65535 3]</number>"), ReadOutcome::NotParsed, 2, 2},
        {"number line without a closing bracket", replace(27, u"    <number>[65535,3</number>"),
         ReadOutcome::NotParsed, 2, 2},
        {"marker at the end of the line, skip beyond it", replace(15, u"  <production id="),
         ReadOutcome::NotParsed, 2, 0},
        {"ingredient marker shorter than its skip", replace(29, u"<ingredient"), ReadOutcome::NotParsed, 2, 2},
        {"</tarnwick> missing", erase(42), ReadOutcome::NotParsed, 2, 2},
        {"lines after </tarnwick> are not read", insert(43, u"trailing garbage"), ReadOutcome::Read, 2, 2},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        WriteBytes(folder.File("case.tkw"), Utf16FileBytes(Join(c.lines)));
        Plan plan;
        EXPECT_EQ(ReadPlanFile(plan, folder.FileText("case.tkw")), c.outcome) << c.what;
        // Checked on failure as well, since a read that stops leaves its records in the plan.
        EXPECT_EQ(plan.materials.count, c.materials) << c.what;
        EXPECT_EQ(plan.productions.count, c.productions) << c.what;
    }
}

TEST(ReadPlanFile, FailureKeepsWhatWasReadBeforeTheFailingLine) {
    std::vector<Text> lines = SmallPlanLines();
    lines[37] = u"        <price>";  // the second ingredient's price line loses its terminator
    TempFolder folder;
    WriteBytes(folder.File("f.tkw"), Utf16FileBytes(Join(lines)));
    Plan plan;
    ASSERT_EQ(ReadPlanFile(plan, folder.FileText("f.tkw")), ReadOutcome::NotParsed);
    ASSERT_EQ(plan.productions.count, 2);
    // Bare sorts first, so the widget is the tail.
    const Production* widget = plan.productions.tail;
    ASSERT_EQ(widget->ingredients.count, 2);
    // The amount line comes before the price line. So the amount has been stored when the price
    // fails, and the price keeps its 0.
    EXPECT_EQ(widget->ingredients.tail->amountPerUnit, 0.5f);
    EXPECT_EQ(widget->ingredients.tail->price, 0.0f);
}

TEST(ReadPlanFile, CutsValuesAsTheFormatSays) {
    std::vector<Text> lines = SmallPlanLines();
    lines[4] = u"    <name>Steel</b></name>";                   // a material name ends at the first "</"
    lines[16] = u"    <name> Bare </x> </name>";              // a production name ends only at "</name>"
    lines[19] = u"    <number>[ 3, 8]</number>";               // blanks stay in the label
    lines[27] = u"    <number>[65537,-1]</number>";            // the low 16 bits
    lines[5] = u"    <price>  1e2xyz</price>";                 // the number ends at the first other character
    lines[6] = u"    <amount>abc</amount>";                    // no number gives 0
    TempFolder folder;
    WriteBytes(folder.File("f.tkw"), Utf16FileBytes(Join(lines)));
    Plan plan;
    ASSERT_EQ(ReadPlanFile(plan, folder.FileText("f.tkw")), ReadOutcome::Read);
    const Material* steel = plan.FindMaterial(u"1");
    EXPECT_EQ(steel->name, u"Steel");
    EXPECT_EQ(steel->price, 100.0f);
    EXPECT_EQ(steel->available, 0.0f);
    const Production* bare = plan.productions.head;
    EXPECT_EQ(bare->name, u"Bare </x>");
    EXPECT_EQ(bare->minimum, 3);
    EXPECT_EQ(bare->maximum, 8);
    // The label takes the bracket text as it stands, blanks included, while the numbers are read
    // past the blanks. The name loses the white space around it before it goes into the label.
    EXPECT_EQ(bare->label, u"Bare </x>[ 3, 8]");
    const Production* widget = bare->next;
    // 65537 is 65536 + 1, so its low 16 bits are 1. For -1 all 16 bits are set, which gives 65535.
    EXPECT_EQ(widget->minimum, 1);
    EXPECT_EQ(widget->maximum, 65535);
}

// A record with a taken ID still has its lines matched, so the read ends in success although the
// plan holds fewer records than the file's counts say.
TEST(ReadPlanFile, DuplicateIdsKeepTheFirstRecordAndStillMatchTheRest) {
    std::vector<Text> lines = SmallPlanLines();
    lines[8] = u"  <material id=\"1\">";                        // Iron & <ore> takes Coal's ID
    lines[15] = u"  <production id=\"10\">";                    // Bare takes Widget's ID, read first
    TempFolder folder;
    WriteBytes(folder.File("f.tkw"), Utf16FileBytes(Join(lines)));
    Plan plan;
    ASSERT_EQ(ReadPlanFile(plan, folder.FileText("f.tkw")), ReadOutcome::Read);
    ASSERT_EQ(plan.materials.count, 1);
    EXPECT_EQ(plan.materials.head->name, u"Coal");
    EXPECT_EQ(plan.materials.head->price, -2.0f);
    ASSERT_EQ(plan.productions.count, 1);
    EXPECT_EQ(plan.productions.head->name, u"Bare");
    // The widget, dropped for its taken ID, has two ingredients. A count of 0 shows that they were
    // not added to Bare, which has the ID.
    EXPECT_EQ(plan.productions.head->ingredients.count, 0);

    // Within the kept production, a repeated ingredient ID keeps the first one.
    lines = SmallPlanLines();
    lines[34] = u"      <ingredient id=\"1\">";
    WriteBytes(folder.File("f.tkw"), Utf16FileBytes(Join(lines)));
    // Reads into the plan that still holds the first part's result, so this also relies on a read
    // replacing what was there.
    ASSERT_EQ(ReadPlanFile(plan, folder.FileText("f.tkw")), ReadOutcome::Read);
    const Production* widget = plan.productions.tail;
    ASSERT_EQ(widget->ingredients.count, 1);
    // 24.73 belongs to the first ingredient; the repeated one has 0.5 and must not overwrite it.
    EXPECT_EQ(widget->ingredients.head->amountPerUnit, 24.73f);
}

TEST(ReadPlanFile, PathOutcomes) {
    TempFolder folder;
    const std::string good = ReadBytes(kData + "/small_plan.tkw");
    WriteBytes(folder.File("upper.TKW"), good);
    WriteBytes(folder.File("plan.txt"), good);
    std::filesystem::create_directory(folder.File("folder.tkw"));
    struct Case { std::string path; ReadOutcome outcome; };
    // The first two files hold a good plan and fail by their name alone: the extension must be
    // ".tkw", in lower case. They count as not parsed, while a missing file and a folder count as
    // not opened.
    for (const Case& c : {Case{folder.File("upper.TKW"), ReadOutcome::NotParsed},
                          Case{folder.File("plan.txt"), ReadOutcome::NotParsed},
                          Case{folder.File("missing.tkw"), ReadOutcome::NotOpened},
                          Case{folder.File("folder.tkw"), ReadOutcome::NotOpened}}) {
        Plan plan;
        // The plan starts with a record, to show that it is emptied even when the file is turned
        // down before its content is read.
        plan.productions.Add(NewProduction(u"x", u"x", 0, 0, 0, 0));
        EXPECT_EQ(ReadPlanFile(plan, FromUtf8(c.path)), c.outcome) << c.path;
        EXPECT_EQ(plan.productions.count, 0) << c.path;
    }
}

TEST(ReadPlanFile, AcceptsUtf8AndUnmarkedUtf16) {
    TempFolder folder;
    const std::vector<Text> lines = SmallPlanLines();
    // The three bytes are the UTF-8 byte order mark. The text behind it has line feeds alone, so
    // this file also differs from a written one in its line breaks.
    WriteBytes(folder.File("u8.tkw"), "\xEF\xBB\xBF" + ToUtf8(Join(lines)));
    WriteBytes(folder.File("plain.tkw"), Utf16FileBytes(Join(lines), false));
    for (const char* name : {"u8.tkw", "plain.tkw"}) {
        Plan plan;
        ASSERT_EQ(ReadPlanFile(plan, folder.FileText(name)), ReadOutcome::Read) << name;
        // The last name in the plan, with its quotes and markup characters, shows that the text
        // was decoded correctly to the end.
        EXPECT_EQ(plan.productions.tail->name, u"Widget <A> & \"B\"") << name;
    }
}

// A count is a claim made by the file: the reader may go on as long as records follow, but must
// not set aside memory or time for the number it is told. 2147483647 is the largest value of a
// 32-bit int.
TEST(ReadPlanFile, HostileFilesEndQuicklyWithoutTrustingTheirCounts) {
    TempFolder folder;
    const std::vector<Text> good = SmallPlanLines();
    auto write = [&](const std::string& name, const std::string& bytes) {
        WriteBytes(folder.File(name), bytes);
        return name;
    };
    std::vector<Text> huge = good;
    huge[2] = u"<material_list count=\"2147483647\">";
    std::vector<Text> ingredients = good;
    ingredients[28] = u"    <ingredients count=\"2147483647\">";
    std::vector<Text> productions = good;
    productions[14] = u"<production_list count=\"2147483647\">";
    std::vector<Text> longName = good;
    // The name alone is kMaxPlanFileLine characters long, so with its indentation and markers the
    // line goes beyond that limit.
    longName[4] = u"    <name>" + Text(kMaxPlanFileLine, u'n') + u"</name>";
    std::string odd = Utf16FileBytes(Join(good));
    odd.insert(odd.size() / 2, 1, 'x');  // every unit after it is shifted by one byte
    // Reading /dev/zero gives zero bytes without end and without a line break, so the reader has
    // to stop by itself and cannot wait for the end of the file.
    std::filesystem::create_symlink("/dev/zero", folder.File("endless.tkw"));
    // `write` returns the name it was given, so the list creates the files while it collects their
    // names. The last entry is the link made above.
    const std::vector<std::string> files = {
        write("count.tkw", Utf16FileBytes(Join(huge))),
        write("ingredients.tkw", Utf16FileBytes(Join(ingredients))),
        write("productions.tkw", Utf16FileBytes(Join(productions))),
        write("long.tkw", Utf16FileBytes(Join(longName))),
        write("odd.tkw", odd),
        write("short.tkw", Utf16FileBytes(u"<?xml\n<tarnwick\n<material_list count=\"2147483647\">")),
        "endless.tkw",
    };
    for (const std::string& name : files) {
        Plan plan;
        // Each file opens, so the outcome is NotParsed and not NotOpened.
        EXPECT_EQ(ReadPlanFile(plan, folder.FileText(name)), ReadOutcome::NotParsed) << name;
    }
    // A stray byte at the end is no code unit and changes nothing.
    write("tail.tkw", Utf16FileBytes(Join(good)) + "x");
    Plan plan;
    EXPECT_EQ(ReadPlanFile(plan, folder.FileText("tail.tkw")), ReadOutcome::Read);
}

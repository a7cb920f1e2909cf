// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "build_config.h"
#include "export/workbook.h"
#include "temp_folder.h"
#include "workbook_reader.h"

using namespace tarnwick;
using tarnwick::testing::ReadBytes;
using tarnwick::testing::TempFolder;
using tarnwick::testing::Utf16FileBytes;
using tarnwick::testing::WriteBytes;
using tarnwick::testing::Cell;
using tarnwick::testing::Workbook;
using tarnwick::testing::WorkbookReader;

namespace {

// Builds small plans in memory, has WriteWorkbook save them to a temporary folder, and checks the
// result as raw bytes and as the grid and names WorkbookReader parses back. The Add helpers fill a
// plan, the WorkbookTest fixture writes and reads it, and FileText decodes the bytes for searches
// in the markup. Row indexes follow one layout: four production rows, a blank, the resource
// header, one row per material, a blank, the total and the unit profit. So m materials give 9 + m
// rows, and rows[6] is the first material when there is one. The path rule is tested last, without
// the fixture.
const std::string kData = TARNWICK_TEST_DATA;

// The new object is handed to the plan's list and this helper keeps no pointer to it. IDs are not
// checked for duplicates here, so a test can add whatever mix it needs.
void AddMaterial(Plan& plan, const Text& id, const Text& name, float available) {
    auto* m = new Material;
    m->id = id;
    m->name = name;
    m->available = available;
    plan.materials.Add(m);
}

// One ingredient of a production. The ID is a bare pointer, so it must outlive the AddProduction
// call, as the string literals used here do.
struct Need {
    const char16_t* id;
    float amount;
};

// The production's ID is its name with P- in front, which is how the refusal messages name it:
// production A is "P-A". Cost comes before price in the argument list, and the unit profit is
// price less cost. Each ingredient is a Material of its own, tied to a plan material by ID alone.
void AddProduction(Plan& plan, const Text& name, float cost, float price, uint16_t minimum, uint16_t maximum,
                   std::initializer_list<Need> needs = {}) {
    auto* p = new Production;
    p->id = u"P-" + name;
    p->name = name;
    p->cost = cost;
    p->price = price;
    p->minimum = minimum;
    p->maximum = maximum;
    for (const Need& need : needs) {
        auto* ingredient = new Material;
        ingredient->id = need.id;
        // The ingredient's name differs from the name of any plan material, so only a match on IDs
        // can bring its amount into the grid.
        ingredient->name = Text(u"ingredient ") + need.id;
        ingredient->amountPerUnit = need.amount;
        p->ingredients.Add(ingredient);
    }
    plan.productions.Add(p);
}

// The input of the golden file, so changing any value here means changing that file too. The unit
// profits are 35.5 - 20 = 15.5 and 80 - 50 = 30. Table asks for w01 while the material is W01,
// which makes the example depend on matching without regard to ASCII case, and it needs no Nails
// at all.
void FillWorkedExample(Plan& plan) {
    AddProduction(plan, u"Chair", 20, 35.5f, 0, 100, {{u"N01", 10}, {u"W01", 2.5f}});
    AddProduction(plan, u"Table", 50, 80, 5, 40, {{u"w01", 6}});
    AddMaterial(plan, u"N01", u"Nails", 2000);
    AddMaterial(plan, u"W01", u"Wood", 500);
}

// The file's text: the mark dropped, UTF-16LE decoded, CR LF back to LF.
Text FileText(const std::string& bytes) {
    Text text;
    // Starting at 2 skips the two bytes of the mark. The bound i + 1 < size keeps both bytes of a
    // unit inside the string, so an odd last byte is ignored and a file of two bytes or fewer
    // gives an empty text.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        // The low byte comes first: 41 00 becomes 0x0041. Going through unsigned char matters
        // where char is signed, because a byte such as 0xE9 would otherwise widen to a negative
        // number and spoil the high byte.
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                static_cast<unsigned char>(bytes[i + 1]) << 8);
        // Only a CR directly before the LF is dropped; a CR elsewhere stays in the text.
        if (unit == u'\n' && !text.empty() && text.back() == u'\r') text.pop_back();
        text.push_back(unit);
    }
    return text;
}

// Splits at LF and leaves the LF out. Text after the last LF is not returned: "a\nb\nc" gives a
// and b.
std::vector<std::string> Lines(const Text& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t lf; (lf = text.find(u'\n', start)) != Text::npos; start = lf + 1)
        lines.push_back(ToUtf8(text.substr(start, lf - start)));
    return lines;
}

class WorkbookTest : public ::testing::Test {
protected:
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value. The
    // path is the same for every call, so a second Write in one test goes over the first workbook.
    std::string Write(const Plan& plan) {
        std::string reason;
        EXPECT_TRUE(WriteWorkbook(plan, folder_.FileText("plan.xml"), &reason)) << reason;
        return ReadBytes(folder_.File("plan.xml"));
    }

    // Writes and reads back; every workbook must parse, define each name once and
    // mark cells only with defined names.
    Workbook WriteAndRead(const Plan& plan) {
        const Workbook book = WorkbookReader::Read(Write(plan));
        EXPECT_TRUE(book.wellFormed) << book.error;
        // All names go into the set before any cell is looked at, since a mark may only refer to a
        // name in it. insert gives false in second when the name was already there, which is how a
        // duplicate definition shows.
        std::set<std::string> defined;
        for (const auto& [name, value] : book.names) EXPECT_TRUE(defined.insert(name).second) << name;
        for (const auto& row : book.rows)
            for (const Cell& cell : row)
                for (const std::string& mark : cell.marks) EXPECT_TRUE(defined.count(mark)) << mark;
        return book;
    }

    // GoogleTest builds a new fixture object for each test, so a test starts with its own folder.
    // The tests that check for leftover files depend on that.
    TempFolder folder_;
};

// Replaces the first occurrence only and returns the text unchanged when there is none, so the
// default author texts pass through without harm when the search finds nothing.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The strictest check of the writer: encoding, line ends, attribute order and number formats are
// all pinned, since a single differing byte fails it.
TEST_F(WorkbookTest, WorkedExampleMatchesTheGoldenFileByteForByte) {
    Plan plan;
    FillWorkedExample(plan);
    std::string expected = ReadBytes(kData + "/worked_example.xml");
    // Stops at once when there is no golden data, as every written line would otherwise differ
    // from nothing.
    ASSERT_FALSE(expected.empty());
    // The golden file carries the default author texts; a build may configure others.
    expected = Replace(expected, Utf16FileBytes(u"<Author>Tarnwick</Author>", false),
                       Utf16FileBytes(Text(u"<Author>") + TARNWICK_AUTHOR + u"</Author>", false));
    expected = Replace(expected, Utf16FileBytes(u"<LastAuthor>Tarnwick</LastAuthor>", false),
                       Utf16FileBytes(Text(u"<LastAuthor>") + TARNWICK_LAST_AUTHOR + u"</LastAuthor>", false));
    const std::string written = Write(plan);
    EXPECT_EQ(written, expected);
    // The byte comparison alone is hard to read, so on failure both sides are decoded and the
    // first differing line is shown. FileText drops the mark and the CR of line ends; a difference
    // only in those is reported by the byte comparison alone.
    if (written != expected) {
        const auto got = Lines(FileText(written)), want = Lines(FileText(expected));
        for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
            // The shorter side is padded with "(missing)", so a workbook that stops early is
            // reported at its first absent line and neither vector is read past its end.
            const std::string g = i < got.size() ? got[i] : "(missing)", w = i < want.size() ? want[i] : "(missing)";
            if (g != w) {
                ADD_FAILURE() << "first difference at line " << i + 1 << "\n got: " << g << "\nwant: " << w;
                break;
            }
        }
    }

    const Workbook book = WriteAndRead(plan);
    EXPECT_EQ(book.author, ToUtf8(TARNWICK_AUTHOR));
    EXPECT_EQ(book.lastAuthor, ToUtf8(TARNWICK_LAST_AUTHOR));
    // Two saves of the same plan give the same workbook.
    EXPECT_EQ(Write(plan), written);
}

// With one production the ranges shrink to a single cell but are still written as ranges, such as
// R2C2:R2C2. Constraint 1 ties the number to make to the maximum in row 4, 2 to the minimum in row
// 3, 3 makes it an integer, and 4 holds the used amount against the available one.
TEST_F(WorkbookTest, OneProductionHasNoRepeatedGroups) {
    Plan plan;
    AddProduction(plan, u"Only", 1, 4, 2, 9, {{u"R1", 1.25f}});
    AddMaterial(plan, u"R1", u"Res", 10);
    const Workbook book = WriteAndRead(plan);
    // Compared as a vector, so the order of the names counts as well as their values; they stand
    // in alphabetical order. There are 18 fixed names and three for each constraint: 18 + 3 * 4 =
    // 30.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"solver_adj", "=Sheet1!R2C2:R2C2"}, {"solver_cvg", "=0.0001"}, {"solver_drv", "=2"},
        {"solver_eng", "=2"}, {"solver_est", "=1"}, {"solver_itr", "=2147483647"},
        {"solver_lhs1", "=Sheet1!R2C2"}, {"solver_lhs2", "=Sheet1!R2C2"}, {"solver_lhs3", "=Sheet1!R2C2:R2C2"},
        {"solver_lhs4", "=Sheet1!R7C3:R7C3"}, {"solver_neg", "=1"}, {"solver_num", "=4"}, {"solver_nwt", "=1"},
        {"solver_opt", "=Sheet1!R10C3"}, {"solver_pre", "=0.000001"}, {"solver_rel1", "=1"},
        {"solver_rel2", "=3"}, {"solver_rel3", "=4"}, {"solver_rel4", "=1"}, {"solver_rhs1", "=Sheet1!R4C2"},
        {"solver_rhs2", "=Sheet1!R3C2"}, {"solver_rhs3", "=integer"}, {"solver_rhs4", "=Sheet1!R7C4:R7C4"},
        {"solver_scl", "=2"}, {"solver_sho", "=2"}, {"solver_tim", "=2147483647"}, {"solver_tol", "=0.01"},
        {"solver_typ", "=1"}, {"solver_val", "=0"}, {"solver_ver", "=3"}};
    EXPECT_EQ(book.names, expected);
    EXPECT_EQ(book.columnCount, "4");
    EXPECT_EQ(book.rowCount, "10");
    ASSERT_EQ(book.rows.size(), 10u);
    // The single number cell belongs to all three constraints on it and to the adjustable range,
    // so it carries four marks, and their order is checked too.
    EXPECT_EQ(book.rows[1][1].marks, (std::vector<std::string>{"solver_lhs2", "solver_lhs1", "solver_lhs3", "solver_adj"}));
    ASSERT_EQ(book.rows[6].size(), 4u);
    EXPECT_EQ(book.rows[6][1].data, u"1.25");
    // Seen from row 7, column 3, R[-5]C[-1] is row 2, column 2, the number to make, and RC[-1] is
    // the amount per unit beside it. The sum is the amount used.
    EXPECT_EQ(book.rows[6][2].formula, "=SUMPRODUCT(R[-5]C[-1]:R[-5]C[-1],RC[-1]:RC[-1])");
    EXPECT_EQ(book.rows[6][2].marks, std::vector<std::string>{"solver_lhs4"});
    // The same pattern from row 10: R[-8] reaches row 2 again, and the cell to the left holds the
    // unit profit, 4 - 1 = 3.00.
    EXPECT_EQ(book.rows[9][2].formula, "=SUMPRODUCT(R[-8]C[-1]:R[-8]C[-1],RC[-1]:RC[-1])");
    EXPECT_EQ(book.rows[9][1].data, u"3.00");
}

TEST_F(WorkbookTest, WithoutMaterialsTheResourceConstraintIsLeftOut) {
    Plan plan;
    // Both unit profits are 1.00, so a 3.00 in the file could only come from this ingredient,
    // which no plan material matches.
    AddProduction(plan, u"A", 1, 2, 0, 5, {{u"X", 3}});
    AddProduction(plan, u"B", 1, 2, 1, 6);
    const Workbook book = WriteAndRead(plan);
    // Two limits for each production and one integer constraint: 2 * 2 + 1 = 5. A resource
    // constraint would have been the sixth, and its three names must not exist. The names then
    // number 18 + 3 * 5 = 33.
    EXPECT_EQ(book.Name("solver_num"), "=5");
    EXPECT_EQ(book.Name("solver_lhs5"), "=Sheet1!R2C3");
    EXPECT_EQ(book.Name("solver_rhs5"), "=Sheet1!R3C3");
    EXPECT_EQ(book.Name("solver_opt"), "=Sheet1!R9C4");
    for (const char* name : {"solver_lhs6", "solver_rel6", "solver_rhs6"}) EXPECT_EQ(book.Name(name), "(none)");
    EXPECT_EQ(book.names.size(), 33u);
    EXPECT_EQ(book.rowCount, "9");
    ASSERT_EQ(book.rows.size(), 9u);
    EXPECT_EQ(book.rows[5].size(), 5u);  // Required Resources, two blanks, Used, Availabe
    // From row 9, column 4, the ranges cover columns 2 and 3, one for each production, in row 2
    // and in the row of the formula itself.
    EXPECT_EQ(book.rows[8][3].formula, "=SUMPRODUCT(R[-7]C[-2]:R[-7]C[-1],RC[-2]:RC[-1])");
    // The unmatched ingredient's amount shows nowhere.
    EXPECT_EQ(FileText(Write(plan)).find(u">3.00<"), Text::npos);
}

// An empty solver range would point at no cell, so without productions there are no names, marks
// or formulas, and the used amount and total profit are a plain 0.
TEST_F(WorkbookTest, WithoutProductionsTheGridStaysAndSolverGetsNoModel) {
    Plan plan;
    AddMaterial(plan, u"N01", u"Nails", 2000);
    const Workbook book = WriteAndRead(plan);
    EXPECT_TRUE(book.names.empty());
    EXPECT_EQ(book.columnCount, "3");
    EXPECT_EQ(book.rowCount, "10");
    const Text text = FileText(Write(plan));
    EXPECT_EQ(text.find(u"<Names>"), Text::npos);
    EXPECT_EQ(text.find(u"Formula"), Text::npos);
    EXPECT_EQ(text.find(u"NamedCell"), Text::npos);

    // The whole grid, compared letter for letter, so a changed label in the writer has to change
    // here too. Blank cells hold one space.
    const std::vector<std::vector<Text>> grid = {
        {u"Productions"}, {u"Number to Make"}, {u"Mininum"}, {u"Maximum"}, {u" "},
        {u"Required Resources", u"Used", u"Availabe"}, {u"Nails", u"0", u"2000.00"}, {u" "},
        {u" ", u"Total Profit"}, {u"Unit Profit", u"0"}};
    // The sizes are asserted before the loops index into the rows; a missing row ends the test
    // instead of reading out of range.
    ASSERT_EQ(book.rows.size(), grid.size());
    for (size_t r = 0; r < grid.size(); ++r) {
        ASSERT_EQ(book.rows[r].size(), grid[r].size()) << "row " << r + 1;
        for (size_t c = 0; c < grid[r].size(); ++c) EXPECT_EQ(book.rows[r][c].data, grid[r][c]) << r + 1 << "," << c + 1;
    }

    // With neither productions nor materials the nine fixed rows remain.
    Plan empty;
    const Workbook bare = WriteAndRead(empty);
    EXPECT_EQ(bare.rowCount, "9");
    EXPECT_EQ(bare.rows.size(), 9u);
}

// Checked twice: the raw markup shows the escapes, and reading back shows that they turn into the
// same name. Double quotes need no escape in element content and are expected as they are.
TEST_F(WorkbookTest, NamesAreEscapedAndKeptWhole) {
    Plan plan;
    AddProduction(plan, u"Nuts & <Bolts> \"big\"", 0, 0, 0, 0, {{u"m", 1}});
    AddMaterial(plan, u"m", u"a&b>c<d", 1);
    const Text text = FileText(Write(plan));
    EXPECT_NE(text.find(u">Nuts &amp; &lt;Bolts&gt; \"big\"</Data>"), Text::npos);
    EXPECT_NE(text.find(u">a&amp;b&gt;c&lt;d</Data>"), Text::npos);
    const Workbook book = WriteAndRead(plan);
    EXPECT_EQ(book.rows[0][1].data, u"Nuts & <Bolts> \"big\"");
    EXPECT_EQ(book.rows[6][0].data, u"a&b>c<d");
}

TEST_F(WorkbookTest, CharactersXmlCannotCarryBecomeTheReplacementCharacter) {
    // The name put into the plan and the text a reader must get back.
    struct Case {
        Text name;
        Text read;
    };
    const Text pair = u"\U0001F600";
    // Each unit that XML 1.0 cannot carry becomes one U+FFFD, so five control characters give
    // five. Tab is allowed and stays. A surrogate is replaced only when it has no partner: in D83D
    // D83D DE00 the first is lost and the other two stay a pair. The first case passes its length,
    // since a plain literal would end at the zero.
    const std::vector<Case> cases = {
        {Text(u"a\0b", 3), u"a\uFFFDb"},
        {u"a\x01\x08\x0B\x0C\x1F" u"b", u"a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDb"},
        {u"tab\there", u"tab\there"},
        {Text(u"x") + char16_t(0xD800), u"x\uFFFD"},
        {Text(1, char16_t(0xDC00)) + u"y", u"\uFFFDy"},
        {Text(1, char16_t(0xD83D)) + char16_t(0xD83D) + char16_t(0xDE00), Text(u"\uFFFD") + pair},
        {Text(u"a") + char16_t(0xFFFE) + char16_t(0xFFFF) + u"b", u"a\uFFFD\uFFFDb"},
        {u"smile " + pair + u" \u00E9\uFFFD", u"smile " + pair + u" \u00E9\uFFFD"},
    };
    for (const Case& c : cases) {
        Plan plan;
        AddProduction(plan, c.name, 0, 0, 0, 0);
        AddMaterial(plan, u"m", c.name, 1);
        const Workbook book = WriteAndRead(plan);
        // A workbook that does not parse may have no rows, so the test stops before indexing into
        // them.
        ASSERT_TRUE(book.wellFormed) << ToUtf8(c.name);
        EXPECT_EQ(book.rows[0][1].data, c.read) << ToUtf8(c.name);
        EXPECT_EQ(book.rows[6][0].data, c.read) << ToUtf8(c.name);
    }
}

TEST_F(WorkbookTest, LineBreaksInNamesReachTheCellAsTheyAre) {
    // A parser reads a bare CR, and CR LF, as LF: only character references keep them.
    Plan plan;
    AddProduction(plan, u"two\rlines", 0, 0, 0, 0, {{u"m", 1}});
    AddMaterial(plan, u"m", u"crlf\r\nand\nlf", 1);
    // The raw text is searched as well, because a reader that kept a bare CR would hide a missing
    // character reference.
    const Text text = FileText(Write(plan));
    EXPECT_NE(text.find(u">two&#13;lines</Data>"), Text::npos);
    const Workbook book = WriteAndRead(plan);
    EXPECT_EQ(book.rows[0][1].data, u"two\rlines");
    EXPECT_EQ(book.rows[6][0].data, u"crlf\r\nand\nlf");
}

TEST_F(WorkbookTest, NumbersThatAreNotFiniteAreRefusedAndNamed) {
    // "inf" or "nan" in a Number cell makes a spreadsheet refuse the whole workbook.
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Both ends are finite, yet price less cost is big + big, which overflows a float to infinity.
    // The refusal must therefore look at the difference and not just at the two inputs.
    constexpr float big = std::numeric_limits<float>::max();
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below may capture nothing; they can still use
        // inf and big because those are constexpr.
        void (*fill)(Plan&);
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"available", [](Plan& p) { AddMaterial(p, u"m", u"M", inf); },
         "the available amount of resource \"m\" is not a finite number, which a workbook cannot carry"},
        {"needed", [](Plan& p) { AddMaterial(p, u"m", u"M", 1); AddProduction(p, u"A", 0, 0, 0, 0, {{u"M", NAN}}); },
         "the amount of resource \"m\" that production \"P-A\" needs is not a finite number, which a workbook "
         "cannot carry"},
        {"unit profit", [](Plan& p) { AddProduction(p, u"B", -big, big, 0, 0); },
         "the unit profit (price less cost) of production \"P-B\" is not a finite number, which a workbook cannot "
         "carry"},
    };
    for (const Case& c : cases) {
        // Rewritten for each case, so the check after the call proves that a refusal comes before
        // the old file is touched.
        WriteBytes(folder_.File("plan.xml"), "the previous workbook");
        Plan plan;
        c.fill(plan);
        std::string reason;
        EXPECT_FALSE(WriteWorkbook(plan, folder_.FileText("plan.xml"), &reason)) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
        EXPECT_EQ(ReadBytes(folder_.File("plan.xml")), "the previous workbook") << c.what;
    }
    // An ingredient that no plan material matches is not in the workbook: no refusal.
    Plan plan;
    // The amount is infinite, but the plan has no materials and so no cell that would hold it.
    AddProduction(plan, u"C", 1, 2, 0, 0, {{u"elsewhere", inf}});
    WriteAndRead(plan);
}

TEST_F(WorkbookTest, UnitProfitKeepsItsSign) {
    Plan plan;
    AddProduction(plan, u"Loss", 20, 17, 0, 1);
    // Neither 0.1 nor 0.2 is exact in a float; the difference must still round to 0.10 at two
    // decimals.
    AddProduction(plan, u"Tiny", 0.1f, 0.2f, 0, 1);
    const Workbook book = WriteAndRead(plan);
    ASSERT_EQ(book.rows.size(), 9u);
    EXPECT_EQ(book.rows[8][1].data, u"-3.00");
    EXPECT_EQ(book.rows[8][2].data, u"0.10");
}

TEST_F(WorkbookTest, RequirementsMatchIdsIgnoringOnlyAsciiCase) {
    Plan plan;
    // Every amount is different, so a wrong match can be told from the number that appears: 1.50
    // belongs to abc, and 4.00 or 5.00 would mean that an unmatched ingredient got in.
    AddProduction(plan, u"P", 0, 0, 0, 0,
                  {{u"abc", 1.5f}, {u"\u00C901", 2}, {u"Z 1", 3}, {u"ghost", 4}, {u"", 5}});
    AddMaterial(plan, u"ABC", u"1 folded", 0);
    AddMaterial(plan, u"\u00E901", u"2 accented", 0);  // É01 is no match for é01
    AddMaterial(plan, u"Z1", u"3 other", 0);
    AddMaterial(plan, u"X", u"Z 1", 0);  // the name of an ingredient ID does not match
    const Workbook book = WriteAndRead(plan);
    // Only the first material matches. The others get a plain 0, still in a Number cell.
    const std::vector<Text> amounts = {u"1.50", u"0", u"0", u"0"};
    for (size_t j = 0; j < amounts.size(); ++j) {
        EXPECT_EQ(book.rows[6 + j][1].data, amounts[j]) << "resource " << j + 1;
        EXPECT_EQ(book.rows[6 + j][1].type, "Number");
    }
    const Text text = FileText(Write(plan));
    for (const char16_t* absent : {u">4.00<", u">5.00<", u"ghost"}) EXPECT_EQ(text.find(absent), Text::npos) << ToUtf8(absent);
}

TEST_F(WorkbookTest, AMissingFolderFailsAndWritesNothing) {
    Plan plan;
    FillWorkedExample(plan);
    // The rule replaces .tkw in folder names too, so the target lies in plans.xml, a folder that
    // does not exist. The writer must report that and not create it.
    const Text path = WorkbookPathFor(folder_.FileText("plans.tkw/plan.tkw"));
    EXPECT_EQ(path, folder_.FileText("plans.xml/plan.xml"));
    std::string reason;
    EXPECT_FALSE(WriteWorkbook(plan, path, &reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path()));
}

TEST_F(WorkbookTest, AFailedWriteKeepsTheOldWorkbook) {
    const std::string old = "the previous workbook";
    WriteBytes(folder_.File("plan.xml"), old);
    Plan plan;
    // 300 materials by 300 productions give 90,000 requirement cells, far more than fits under the
    // limit set below.
    for (int i = 0; i < 300; ++i) AddMaterial(plan, u"M" + FromUtf8(std::to_string(i)), u"Material", 1);
    for (int i = 0; i < 300; ++i) AddProduction(plan, u"P" + FromUtf8(std::to_string(i)), 0, 0, 0, 0);

    // A file size limit makes the disk "full" half way through the workbook.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write call
    // fails with EFBIG instead, whose text is the reason expected below.
    const auto savedHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; an ordinary process may raise it again up to the hard limit,
    // which the restore needs.
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string reason;
    // The result is kept and checked later, so that the limit and the signal handler are restored
    // before any assertion can report or leave the test.
    const bool written = WriteWorkbook(plan, folder_.FileText("plan.xml"), &reason);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, savedHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(reason, "File too large");
    EXPECT_EQ(ReadBytes(folder_.File("plan.xml")), old);
    // The folder must list the old workbook and nothing else, so a partly written file may not
    // stay behind under another name.
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) entries.push_back(entry.path().filename());
    EXPECT_EQ(entries, std::vector<std::string>{"plan.xml"});
}

// The replacement is case sensitive and not tied to the end of the path: plan.tkwx becomes
// plan.xmlx. A path without .tkw gets .xml appended, which is why PLAN.TKW becomes PLAN.TKW.xml.
TEST(WorkbookPath, ReplacesEveryTkwAndNeverNamesThePlanFile) {
    const std::vector<std::pair<Text, Text>> cases = {
        {u"/home/ann/plan.tkw", u"/home/ann/plan.xml"},
        {u"/data/old.tkw/plan.tkw", u"/data/old.xml/plan.xml"},
        {u"a.tkw.tkw", u"a.xml.xml"},
        {u"/home/ann/PLAN.TKW", u"/home/ann/PLAN.TKW.xml"},
        {u"/home/ann/plan", u"/home/ann/plan.xml"},
        {u"/home/ann/plan.xml", u"/home/ann/plan.xml.xml"},
        {u"/home/ann/plan.tkwx", u"/home/ann/plan.xmlx"},
    };
    for (const auto& [plan, workbook] : cases) {
        EXPECT_EQ(WorkbookPathFor(plan), workbook) << ToUtf8(plan);
        // Equal paths would make saving the workbook overwrite the plan itself.
        EXPECT_NE(WorkbookPathFor(plan), plan);
    }
}

}  // namespace

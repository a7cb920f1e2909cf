// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "planfile/carried_text.h"
#include "planfile/plan_file.h"
#include "temp_folder.h"

using namespace tarnwick;
using tarnwick::testing::ReadBytes;
using tarnwick::testing::TempFolder;
using tarnwick::testing::Utf16FileBytes;
using tarnwick::testing::WriteBytes;

namespace {

// Holds the checks for what text a plan file can carry against the reader itself. The first tests
// take the lines of a readable plan, put the text under test into one of them, write the file and
// read it into a new Plan; the check must agree with the outcome. The later tests build plans in
// memory with a single bad text in each, to see that the search names the right field and problem,
// and that the writer refuses such a plan and leaves the folder as it was.
const std::string kData = TARNWICK_TEST_DATA;

std::vector<Text> SmallPlanLines() {
    return tarnwick::testing::ReadFileLines(kData + "/small_plan.tkw");
}

Text Join(const std::vector<Text>& lines) {
    Text out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += u'\n';
        out += lines[i];
    }
    return out;
}

// One text field of small_plan.tkw: the line the writer puts it on, what the check
// says about a text there, and the value that the reader takes back from it.
struct Field {
    const char* what;
    // Counted from 0, so 3 means the fourth line of the file.
    size_t line;
    Text before;
    Text after;
    bool (*canCarry)(TextView);
    // Gives null when the item is not in the plan that was read. Otherwise the pointer leads into
    // that Plan and must not outlive it.
    std::function<const Text*(const Plan&)> value;
};

// Searches by name, so the production is still found when its ID is the text being replaced. Null
// when no production has that name, which can happen after a failed read.
const Production* Widget(const Plan& plan) {
    for (const Production* p = plan.productions.head; p; p = p->next)
        if (p->name == u"Widget <A> & \"B\"") return p;
    return nullptr;
}

const Material* Find(const MaterialList& list, TextView name) {
    for (const Material* m = list.head; m; m = m->next)
        if (m->name == name) return m;
    return nullptr;
}

// Each accessor finds its item by a text other than the one under test: the material ID is reached
// through the name Coal, the material name through the ID 1. Searching by the replaced text would
// need the answer in advance. Ingredient names share the production name check, not the material
// one, and their line starts with a tab instead of spaces.
std::vector<Field> Fields() {
    return {
        {"material ID", 3, u"  <material id=\"", u"\">", CanCarryId,
         [](const Plan& p) { const Material* m = Find(p.materials, u"Coal"); return m ? &m->id : nullptr; }},
        {"material name", 4, u"    <name>", u"</name>", CanCarryMaterialName,
         [](const Plan& p) { const Material* m = p.FindMaterial(u"1"); return m ? &m->name : nullptr; }},
        {"production ID", 23, u"  <production id=\"", u"\">", CanCarryId,
         [](const Plan& p) { const Production* w = Widget(p); return w ? &w->id : nullptr; }},
        {"production name", 24, u"    <name>", u"</name>", CanCarryProductionName,
         [](const Plan& p) {
             for (const Production* q = p.productions.head; q; q = q->next)
                 if (q->id == u"10") return &q->name;
             // The cast keeps the lambda's return type the same in both returns; a bare nullptr
             // would deduce a different type and not compile.
             return static_cast<const Text*>(nullptr);
         }},
        {"ingredient ID", 29, u"      <ingredient id=\"", u"\">", CanCarryId,
         [](const Plan& p) {
             const Production* w = Widget(p);
             const Material* i = w ? Find(w->ingredients, u"Coal") : nullptr;
             return i ? &i->id : nullptr;
         }},
        {"ingredient name", 30, u"\t<name>", u"</name>", CanCarryProductionName,
         [](const Plan& p) {
             // Two lookups in a row, the production by name and then its ingredient by ID; a miss
             // in either ends in null.
             const Production* w = Widget(p);
             const Material* i = w ? w->ingredients.FindById(u"1") : nullptr;
             return i ? &i->name : nullptr;
         }},
    };
}

// Texts at the edges of the reader's rules, each trimmed as a list keeps it.
std::vector<Text> SampleTexts() {
    // Many of these are whole or partial closing tags, because the name rules differ: the cases
    // further down refuse "a</b" as a material name but accept "a </ b" as a production name. The
    // text with a NUL passes its length, 3, as the literal alone would stop after the first
    // letter. The last entry has exactly the longest permitted length.
    return {
        u"plain",       u"<&>",         u"a\"b",         u"\"",          u"a</b",       u"</",
        u"a<",          u"</nam",       u"a</name>b",    u"</name>",     u"</NAME>",    u"<name>",
        u"x\ny",        u"x\r\ny",      u"x\ry",         Text(u"a\0b", 3), u"s\xD800t",  u"\xDC00",
        u"id=\"x",      u"\">",         u"\U0001F600",   u"\uFFFE\uFFFF", u"<?xml",     u"</tarnwick>",
        Text(kMaxCarriedText, u'n'),
    };
}

// Keeps failure messages readable: a text of more than 40 units is shown by its length alone.
std::string Show(TextView text) {
    return text.size() > 40 ? "(" + std::to_string(text.size()) + " units)" : ToUtf8(text);
}

}  // namespace

// The checks agree with the reader: a text passes exactly when a file that holds it
// in that field reads back with the same text.
TEST(CarriedText, ChecksAgreeWithWhatTheReaderTakesBack) {
    TempFolder folder;
    const std::vector<Text> good = SmallPlanLines();
    // The fields address lines by fixed index, up to 30, so a sample plan of another length must
    // stop the test here. The prefix comparison in the loop then confirms that each index still
    // points at the intended element.
    ASSERT_EQ(good.size(), 43u);
    for (const Field& field : Fields()) {
        ASSERT_EQ(good[field.line].substr(0, field.before.size()), field.before) << field.what;
        for (const Text& text : SampleTexts()) {
            std::vector<Text> lines = good;
            lines[field.line] = field.before + text + field.after;
            WriteBytes(folder.File("f.tkw"), Utf16FileBytes(Join(lines)));
            Plan plan;
            const bool read = ReadPlanFile(plan, folder.FileText("f.tkw")) == ReadOutcome::Read;
            const Text* back = field.value(plan);
            // A failed read, an item that cannot be found and a changed text all count as not
            // carried. The order matters, since back may be null. Because the comparison below is
            // for equality, a check that is too strict fails just as one that is too lax.
            const bool survived = read && back && *back == text;
            EXPECT_EQ(field.canCarry(text), survived) << field.what << ": " << Show(text);
        }
    }
}

TEST(CarriedText, PlanNameMustKeepTheRootOnOneLine) {
    TempFolder folder;
    std::vector<Text> lines = SmallPlanLines();
    // Quotes and closing tags are tried first, then a line break, then a name as long as a whole
    // line may be. With the 16 units before it and the 2 after it, that last root line is 18 units
    // over kMaxPlanFileLine.
    for (const Text& name : {Text(u"a \"quoted\" </name> & <b>"), Text(u"two\nlines"), Text(kMaxPlanFileLine, u'n')}) {
        lines[1] = u"<tarnwick name=\"" + name + u"\">";
        WriteBytes(folder.File("f.tkw"), Utf16FileBytes(Join(lines)));
        Plan plan;
        EXPECT_EQ(CanCarryPlanName(name), ReadPlanFile(plan, folder.FileText("f.tkw")) == ReadOutcome::Read)
            << Show(name);
    }
}

TEST(CarriedText, LongTextsUpToTheLimitAreCarried) {
    // The limit is inclusive: a text of exactly kMaxCarriedText units passes and one unit more is
    // refused.
    EXPECT_TRUE(CanCarryId(Text(kMaxCarriedText, u'i')));
    EXPECT_FALSE(CanCarryId(Text(kMaxCarriedText + 1, u'i')));
    EXPECT_FALSE(CanCarryMaterialName(Text(kMaxCarriedText + 1, u'n')));
    EXPECT_FALSE(CanCarryProductionName(Text(kMaxCarriedText + 1, u'n')));
    EXPECT_FALSE(CanCarryPlanName(Text(kMaxCarriedText + 1, u'n')));
}

namespace {

Material* NewMaterial(const Text& id, const Text& name) {
    auto* m = new Material;
    m->id = id;
    m->name = name;
    return m;
}

Production* NewProduction(const Text& id, const Text& name) {
    auto* p = new Production;
    p->id = id;
    p->name = name;
    return p;
}

}  // namespace

TEST(CarriedText, FindsTheFirstUncarriedTextAndSaysWhere) {
    struct Case {
        const char* what;
        std::function<void(Plan&)> spoil;
        PlanTextField field;
        CarryProblem problem;
        std::string description;
    };
    // Each entry spoils one text, so the expected field and problem are unambiguous. The
    // descriptions also pin down how an ID is quoted in a message: the line break in the ID "P\n2"
    // comes out as a space, "P 2".
    const std::vector<Case> cases = {
        {"plan name", [](Plan& p) { p.name = u"a\nb"; }, PlanTextField::PlanName, CarryProblem::LineBreak,
         "the plan's name holds a line break, which a plan file cannot carry"},
        {"material ID", [](Plan& p) { p.materials.Add(NewMaterial(u"M\"1", u"Quote")); }, PlanTextField::MaterialId,
         CarryProblem::DoubleQuote, "the ID of plan material \"M\"1\" holds a double quote, which a plan file cannot carry"},
        {"material name", [](Plan& p) { p.materials.Add(NewMaterial(u"M2", u"a</b")); }, PlanTextField::MaterialName,
         CarryProblem::NameEnd, "the name of plan material \"M2\" holds \"</\", which a plan file cannot carry"},
        {"production ID", [](Plan& p) { p.productions.Add(NewProduction(u"P\n2", u"x")); },
         PlanTextField::ProductionId, CarryProblem::LineBreak,
         "the ID of production \"P 2\" holds a line break, which a plan file cannot carry"},
        {"production name", [](Plan& p) { p.productions.Add(NewProduction(u"P3", u"x</name>")); },
         PlanTextField::ProductionName, CarryProblem::NameEnd,
         "the name of production \"P3\" holds \"</name>\", which a plan file cannot carry"},
        {"ingredient ID",
         [](Plan& p) {
             Production* q = NewProduction(u"P4", u"y");
             // 50 quotes exceed what a message shows of an ID: the description expects the first
             // 40 followed by three dots.
             q->ingredients.Add(NewMaterial(Text(50, u'"'), u"z"));
             p.productions.Add(q);
         },
         PlanTextField::IngredientId, CarryProblem::DoubleQuote,
         "the ID of ingredient \"" + std::string(40, '"') + "...\" of production \"P4\" holds a double quote, "
         "which a plan file cannot carry"},
        {"ingredient name",
         [](Plan& p) {
             Production* q = NewProduction(u"P5", u"y");
             q->ingredients.Add(NewMaterial(u"I1", Text(kMaxCarriedText + 1, u'n')));
             p.productions.Add(q);
         },
         PlanTextField::IngredientName, CarryProblem::TooLong,
         "the name of ingredient \"I1\" of production \"P5\" is longer than " + std::to_string(kMaxCarriedText) +
             " characters, which a plan file cannot carry"},
    };
    for (const Case& c : cases) {
        Plan plan;
        plan.name = u"Plan";
        // These texts look risky but are allowed where they stand: a material name may hold
        // quotes, angle brackets and a slash as long as "</" does not occur, and production and
        // ingredient names may hold even that.
        plan.materials.Add(NewMaterial(u"ok", u"<&> \"fine\" a/b"));
        Production* fine = NewProduction(u"ok", u"a </ b");
        fine->ingredients.Add(NewMaterial(u"ok", u"</ is fine here"));
        plan.productions.Add(fine);
        // The plan must pass before it is spoiled; otherwise the find below could come from the
        // base texts and prove nothing about the case.
        EXPECT_FALSE(FindUncarriedText(plan).has_value()) << c.what;
        c.spoil(plan);
        const auto found = FindUncarriedText(plan);
        ASSERT_TRUE(found.has_value()) << c.what;
        EXPECT_EQ(found->field, c.field) << c.what;
        EXPECT_EQ(found->problem, c.problem) << c.what;
        EXPECT_EQ(DescribeUncarriedText(*found), c.description) << c.what;
    }
}

TEST(CarriedText, WriterRefusesAnUncarriedTextAndLeavesTheOldFile) {
    TempFolder folder;
    const std::string old = ReadBytes(kData + "/small_plan.tkw");
    WriteBytes(folder.File("p.tkw"), old);
    Plan plan;
    plan.name = u"p";
    plan.productions.Add(NewProduction(u"P1", u"Nuts </name> and bolts"));
    std::string reason;
    EXPECT_FALSE(WritePlanFile(plan, folder.FileText("p.tkw"), &reason));
    EXPECT_EQ(reason, "the name of production \"P1\" holds \"</name>\", which a plan file cannot carry");
    EXPECT_EQ(ReadBytes(folder.File("p.tkw")), old);
    // Without the reason argument the refusal must be the same, and a target that did not exist
    // must not come into being.
    EXPECT_FALSE(WritePlanFile(plan, folder.FileText("new.tkw")));
    // The count of 1 is p.tkw alone; a new.tkw or a temporary left by either refused write would
    // raise it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "no file, no temporary";
}

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rules/entry_rules.h"

using namespace tarnwick;

namespace {

// Checks what typed text may enter a plan: trimming, counts, amounts, keys, and the stepwise
// checks for adding or editing a production and for entering a resource. The tests run mostly on
// tables, and Show quotes a row's text in UTF-8 for the failure output. The stepwise checks stop
// at the first failure and return its message, so the tables pin the order of the steps as well as
// the wording. The AddProductionTest fixture supplies one stored production and a valid set of
// entries, which several tests then spoil.
std::string Show(TextView text) { return "\"" + ToUtf8(text) + "\""; }

TEST(EntryRules, TrimEntryRemovesOuterWhiteSpaceOnly) {
    struct Case {
        Text typed;
        Text trimmed;
    };
    // White space here goes beyond ASCII: the no-break space, the ideographic space and U+0085 are
    // cut too. Inner spaces stay, so " 4 2 " becomes "4 2" and still fails later as a number. The
    // U+00FF row guards against treating a character as a space merely because it lies above
    // ASCII.
    const std::vector<Case> cases = {
        {u"  42  ", u"42"},
        {u"\t7\u00A0", u"7"},
        {u"\u3000id\u2003\u205F", u"id"},
        {u"\u0085x\r\n\v\f", u"x"},
        {u" 4 2 ", u"4 2"},
        {u" \t\u00A0 ", u""},
        {u"\u200Bz", u"\u200Bz"},  // a zero width space is no white space
        {u"\u00FFa", u"\u00FFa"},
    };
    for (const Case& c : cases) EXPECT_EQ(TrimEntry(c.typed), c.trimmed) << Show(c.typed);
}

// A count is a run of ASCII digits, possibly empty, so the full-width digit U+FF11 and signs are
// refused. The empty text counts as 0, which means that a required field needs its own test for
// emptiness. Nothing is trimmed here: " 42" fails.
TEST(EntryRules, CountTexts) {
    struct Case {
        Text text;
        bool isCount;
        uint16_t value;
        // ToCount stops at 65535, so its result alone can't tell "65535" from "65536"; this flag
        // does. The limit goes by value and not by length: "065535" has six digits and still fits.
        bool tooLarge;
    };
    const std::vector<Case> cases = {
        {u"42", true, 42, false},      {u"007", true, 7, false},      {u"", true, 0, false},
        {u"0", true, 0, false},        {u"65535", true, 65535, false}, {u"065535", true, 65535, false},
        {u"65536", true, 65535, true}, {u"99999999999999999999999", true, 65535, true},
        {u"4 2", false, 0, false},     {u"-5", false, 0, false},      {u"+5", false, 0, false},
        {u"1.0", false, 0, false},     {u"1e3", false, 0, false},     {u"\uFF11", false, 0, false},
        {u" 42", false, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsCountText(c.text), c.isCount) << Show(c.text);
        // The conversions are compared only for texts that are counts; the 0 and false in the
        // other rows are fillers.
        if (!c.isCount) continue;
        EXPECT_EQ(ToCount(c.text), c.value) << Show(c.text);
        EXPECT_EQ(CountTooLarge(c.text), c.tooLarge) << Show(c.text);
    }
}

TEST(EntryRules, AmountTexts) {
    struct Case {
        Text text;
        bool isAmount;
        float value;
    };
    // An amount is made of digits with at most one dot, and both "" and "." read as 0. In the
    // 16777217 row the value is 2^24 + 1, halfway between two floats, and the tie goes to the even
    // one, 16777216.
    const std::vector<Case> cases = {
        {u"1.2", true, 1.2f},  {u".", true, 0},      {u".5", true, 0.5f},  {u"5.", true, 5},
        {u"", true, 0},        {u"0012.50", true, 12.5f},
        {u"16777217", true, 16777216.0f},  // read as double, then rounded to float
        {u"1.2.3", false, 0},  {u"1..2", false, 0},  {u"-1.5", false, 0}, {u"+1", false, 0},
        {u"1e3", false, 0},    {u"1,5", false, 0},   {u"0x10", false, 0}, {u"1 5", false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsAmountText(c.text), c.isAmount) << Show(c.text);
        if (c.isAmount) {
            // The comparison is exact, so "1.2" has to end at the very float that the literal 1.2f
            // names.
            EXPECT_EQ(ToAmount(c.text), c.value) << Show(c.text);
        }
    }
    // An empty text passes because it has no character outside the set. The order of the
    // characters plays no part, as "cab" shows.
    EXPECT_TRUE(HasOnlyChars(u"", u"abc"));
    EXPECT_TRUE(HasOnlyChars(u"cab", u"abc"));
    EXPECT_FALSE(HasOnlyChars(u"abd", u"abc"));
}

// Letters match across case only within A to Z. "[" and "{" differ by 0x20 just as "A" and "a" do,
// so a fold that sets this bit without first testing for a letter would wrongly join them. Spaces
// count as well: "ab" and "ab " are different keys.
TEST(EntryRules, SameKeyFoldsOnlyAsciiLetters) {
    EXPECT_TRUE(SameKey(u"AB1", u"ab1"));
    EXPECT_TRUE(SameKey(u"id7", u"ID7"));
    EXPECT_FALSE(SameKey(u"\u00C9t\u00E9", u"\u00E9t\u00E9"));  // É and é stay apart
    EXPECT_FALSE(SameKey(u"ab", u"ab "));
    EXPECT_FALSE(SameKey(u"[", u"{"));  // 0x5B and 0x7B are no letters
    EXPECT_TRUE(SameKey(u"", u""));
}

// Amounts typed into the matrix and the materials list: required or not, with the
// messages they are given.
TEST(EntryRules, AmountEntryOutsideTheDialogs) {
    struct Case {
        Text typed;
        // An empty view makes the entry optional: the blank text "  " then gives 0 and no message.
        // With a message here the same text gives no value and reports that message.
        TextView emptyMessage;
        // No value means refused, which is not the same as 0: "." is accepted and gives 0.
        std::optional<float> value;
        Text message;
    };
    const std::vector<Case> cases = {
        {u" 12.5\t", kEmptyAvailableMessage, 12.5f, {}},
        {u".", kEmptyAvailableMessage, 0.0f, {}},
        {u"  ", kEmptyAvailableMessage, std::nullopt, Text(kEmptyAvailableMessage)},
        {u"  ", {}, 0.0f, {}},
        {u"1,5", kEmptyAvailableMessage, std::nullopt, Text(kBadAvailableMessage)},
        {u"-1", {}, std::nullopt, Text(kBadAvailableMessage)},
    };
    for (const Case& c : cases) {
        // A new text for each row, so that a message from a refused entry can't leak into the
        // comparison of the next row.
        Text message;
        const std::optional<float> value = CheckAmountEntry(c.typed, c.emptyMessage, kBadAvailableMessage, message);
        EXPECT_EQ(value, c.value) << Show(c.typed);
        EXPECT_EQ(message, c.message) << Show(c.typed);
    }
}

// The lookup ignores ASCII case, so the typed "W01" meets the stored "w01", and the message
// repeats the ID as it was typed. An empty result means that the ID is free. A caller that wants
// outer spaces ignored has to trim before the call, since " w01" passes as a new ID.
TEST(EntryRules, DuplicateResource) {
    EXPECT_EQ(DuplicateResourceMessage(u"W01"),
              u"Resource W01 is already in the list. You can remove it first and then add it again with new data.");
    MaterialList ingredients;
    auto* wood = new Material;
    wood->id = u"w01";
    ingredients.Add(wood);
    EXPECT_EQ(CheckNewResource(ingredients, u"W01"), DuplicateResourceMessage(u"W01"));
    EXPECT_EQ(CheckNewResource(ingredients, u" w01"), u"");  // the text as typed, not trimmed
    EXPECT_EQ(CheckNewResource(ingredients, u"N01"), u"");
}

// A plan holding production "Chair" with ID P1.
class AddProductionTest : public ::testing::Test {
protected:
    // The ID is stored in lower case and the name in mixed case, so the rows with " P1 " and
    // "CHAIR" find a duplicate only if case is ignored. GoogleTest builds the fixture anew for
    // each test, so a test may change the list freely.
    AddProductionTest() {
        auto* chair = new Production;
        chair->id = u"p1";
        chair->name = u"Chair";
        productions_.Add(chair);
    }

    // Entries that pass each step; tests spoil one field of the returned copy. Some texts carry
    // outer spaces so that trimming is exercised too. The last two values are the database box,
    // off, and the number of resource rows, where 0 would fail.
    static AddProductionEntries Valid() { return {u" P2 ", u" Table ", u" 5 ", u"40", u"80", u"50.5", false, 1}; }

    ProductionList productions_;
};

// The outcome holds optional values, and an unset optional never equals a plain value. Each
// comparison below therefore proves both that the value was set and that it is right.
TEST_F(AddProductionTest, AllStepsPassWithTrimmedConvertedValues) {
    const AddProductionOutcome out = CheckAddProduction(Valid(), productions_);
    EXPECT_TRUE(out.Passed()) << Show(out.message);
    EXPECT_EQ(out.id, Text(u"P2"));
    EXPECT_EQ(out.name, Text(u"Table"));
    EXPECT_EQ(out.minimum, 5);
    EXPECT_EQ(out.maximum, 40);
    EXPECT_EQ(out.price, 80.0f);
    EXPECT_EQ(out.cost, 50.5f);
}

TEST_F(AddProductionTest, EachStepFailsWithItsOwnMessage) {
    struct Case {
        // Changes one field of the valid entries, so the failure can only come from the step under
        // test. A lambda without captures converts to this plain function pointer.
        void (*spoil)(AddProductionEntries&);
        const char16_t* message;
        // Shows how far the steps got. ID and name are stored before they are judged, so a blank
        // ID still counts 1. Numbers are stored only once they are readable and in range: a
        // minimum of "-5" leaves 2. A maximum of "4" is stored before it is compared with the
        // minimum 5, hence 4.
        int valuesSet;  // how many of id, name, minimum, maximum, price, cost were set
    };
    const std::vector<Case> cases = {
        {[](AddProductionEntries& e) { e.id = u" \t "; }, u"Please input production id.", 1},
        {[](AddProductionEntries& e) { e.id = u" P1 "; }, u"This production is already in the plan.", 1},
        {[](AddProductionEntries& e) { e.name = u""; }, u"Please input production name.", 2},
        {[](AddProductionEntries& e) { e.name = u"CHAIR"; }, u"This production is already in the plan.", 2},
        {[](AddProductionEntries& e) { e.minimum = u"\u00A0"; }, u"Please input minimum number to make.", 2},
        {[](AddProductionEntries& e) { e.minimum = u"-5"; }, u"Inputed minimum is not a interger.", 2},
        {[](AddProductionEntries& e) { e.minimum = u"65536"; },
         u"Minimum number to make can not be larger than 65535.", 2},
        {[](AddProductionEntries& e) { e.maximum = u""; }, u"Please input maximum number to make.", 3},
        {[](AddProductionEntries& e) { e.maximum = u"4 0"; }, u"Inputed maximum is not a interger.", 3},
        {[](AddProductionEntries& e) { e.maximum = u"100000"; },
         u"Maximum number to make can not be larger than 65535.", 3},
        {[](AddProductionEntries& e) { e.maximum = u"4"; }, u"Maxmun can not be smaller than Mininum.", 4},
        {[](AddProductionEntries& e) { e.price = u" "; }, u"Please input the price.", 4},
        {[](AddProductionEntries& e) { e.price = u"1,5"; }, u"Inputed price is not a number.", 4},
        {[](AddProductionEntries& e) { e.cost = u""; }, u"Please input the cost.", 5},
        {[](AddProductionEntries& e) { e.cost = u"1e3"; }, u"Inputed cost is not a number.", 5},
        {[](AddProductionEntries& e) { e.resourceRows = 0; }, u"Please input required resource.", 6},
    };
    for (const Case& c : cases) {
        // Starts from valid entries in each row, otherwise the spoiled fields would add up and an
        // earlier step would hide the later ones.
        AddProductionEntries entries = Valid();
        c.spoil(entries);
        const AddProductionOutcome out = CheckAddProduction(entries, productions_);
        EXPECT_EQ(out.message, c.message);
        // Each has_value adds 0 or 1. The sum doesn't say which values are set, only how many.
        const int set = out.id.has_value() + out.name.has_value() + out.minimum.has_value() +
                        out.maximum.has_value() + out.price.has_value() + out.cost.has_value();
        EXPECT_EQ(set, c.valuesSet) << Show(c.message);
    }
}

// Everything is wrong at the start, and mending one field moves the report on to the next step.
// This fixes the order ID, name, minimum.
TEST_F(AddProductionTest, OnlyTheFirstFailureIsReported) {
    AddProductionEntries entries{u"", u"", u"x", u"y", u"z", u"w", false, 0};
    EXPECT_EQ(CheckAddProduction(entries, productions_).message, u"Please input production id.");
    entries.id = u"P9";
    EXPECT_EQ(CheckAddProduction(entries, productions_).message, u"Please input production name.");
    entries.name = u"N";
    EXPECT_EQ(CheckAddProduction(entries, productions_).message, u"Inputed minimum is not a interger.");
}

// With the box on, an unreadable price, an empty cost and no resource rows still pass. The row
// also shows that 0 is a valid count and that a maximum equal to the minimum is accepted.
TEST_F(AddProductionTest, TheDatabaseBoxSkipsPriceCostAndResources) {
    AddProductionEntries entries{u"P3", u"Stool", u"0", u"0", u"not a price", u"", true, 0};
    const AddProductionOutcome out = CheckAddProduction(entries, productions_);
    EXPECT_TRUE(out.Passed()) << Show(out.message);
    EXPECT_EQ(out.maximum, 0);
    // Price and cost stay unset rather than becoming 0, so code that uses the outcome has to look
    // at the box or at has_value before it reads them.
    EXPECT_FALSE(out.price.has_value());
    EXPECT_FALSE(out.cost.has_value());
    // The steps before still run.
    entries.maximum = u"";
    EXPECT_EQ(CheckAddProduction(entries, productions_).message, u"Please input maximum number to make.");
}

TEST_F(AddProductionTest, UniquenessFoldsOnlyAsciiLetters) {
    // Removes "Chair", so that only the accented record can clash.
    productions_.Clear();
    auto* p = new Production;
    p->id = u"\u00C901";
    p->name = u"\u00C9clair";
    productions_.Add(p);
    AddProductionEntries entries = Valid();
    entries.id = u"\u00E901";
    entries.name = u"\u00E9clair";
    EXPECT_TRUE(CheckAddProduction(entries, productions_).Passed());
    // This name starts with the same É as the stored one, and the rest differs only in ASCII case,
    // so it is a duplicate, while "éclair" above was not.
    entries.name = u"\u00C9CLAIR";
    EXPECT_EQ(CheckAddProduction(entries, productions_).message, u"This production is already in the plan.");
}

// Unlike when adding, a blank entry is allowed here and stands for 0. The steps run in the order
// price, cost, minimum, maximum, and a maximum equal to the minimum passes.
TEST(EditProduction, EmptyEntriesAreZeroAndEachStepHasItsMessage) {
    const EditProductionOutcome empty = CheckEditProduction({u"", u" ", u"\t", u"\u00A0"});
    EXPECT_TRUE(empty.Passed());
    EXPECT_EQ(empty.price, 0.0f);
    EXPECT_EQ(empty.cost, 0.0f);
    EXPECT_EQ(empty.minimum, 0);
    EXPECT_EQ(empty.maximum, 0);

    const EditProductionOutcome good = CheckEditProduction({u" 3.14", u"2.", u"10", u"10"});
    EXPECT_TRUE(good.Passed());
    EXPECT_EQ(good.price, 3.14f);
    EXPECT_EQ(good.minimum, 10);
    EXPECT_EQ(good.maximum, 10);

    struct Case {
        EditProductionEntries entries;
        const char16_t* message;
    };
    // Most rows leave the later fields bad too, so the message proves which step came first. In
    // the last row the blank maximum becomes 0, which is below 5, so it is reported as too small
    // and not as missing.
    const std::vector<Case> cases = {
        {{u"-1", u"x", u"x", u"x"}, u"Inputed price is not a number."},
        {{u"1", u"1.2.3", u"x", u"x"}, u"Inputed cost is not a number."},
        {{u"1", u"2", u"+5", u"x"}, u"Inputed minimum is not a integer."},
        {{u"1", u"2", u"70000", u"x"}, u"Minimum number to make can not be larger than 65535."},
        {{u"1", u"2", u"5", u"0x10"}, u"Inputed maximum is not a integer."},
        {{u"1", u"2", u"5", u"65536"}, u"Maximum number to make can not be larger than 65535."},
        {{u"1", u"2", u"5", u"4"}, u"Maxmun can not be smaller than Mininum."},
        {{u"1", u"2", u"5", u""}, u"Maxmun can not be smaller than Mininum."},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckEditProduction(c.entries).message, c.message);
}

// The amounts come back as trimmed texts and not as numbers: " 2.5" yields "2.5". Whoever needs
// the number has to convert it afterwards.
TEST(ResourceDetails, StepsInOrderAndTrimmedTexts) {
    const ResourceOutcome good = CheckResource({u" Wood ", u"\tW01", u" 2.5", u"500 "});
    EXPECT_TRUE(good.Passed());
    EXPECT_EQ(good.name, u"Wood");
    EXPECT_EQ(good.id, u"W01");
    EXPECT_EQ(good.required, u"2.5");
    EXPECT_EQ(good.available, u"500");

    struct Case {
        ResourceEntries entries;
        const char16_t* message;
    };
    // The steps go name, ID, required, available, and unlike in the edit check a blank amount is
    // refused.
    const std::vector<Case> cases = {
        {{u" ", u"", u"", u""}, u"Please input resource name."},
        {{u"Wood", u" ", u"", u""}, u"Please input resource id."},
        {{u"Wood", u"W01", u"", u""}, u"Please input required amount."},
        {{u"Wood", u"W01", u"-2", u""}, u"Inputed required amount is not a number."},
        {{u"Wood", u"W01", u"2", u"\u00A0"}, u"Please input available amount."},
        {{u"Wood", u"W01", u"2", u"5..0"}, u"Inputed available amount is not a number."},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckResource(c.entries).message, c.message);
}

}  // namespace

namespace {

// These messages are spelled out here instead of being taken from the rules, so a change of
// wording there makes the tests fail.
const char16_t kProductionIdCarry[] = u"Production id can not contain a double quote (\") or a line break.";
const char16_t kProductionNameCarry[] = u"Production name can not contain \"</name>\" or a line break.";
const char16_t kResourceIdCarry[] = u"Resource id can not contain a double quote (\") or a line break.";
// Stricter than the production name: any "</" is refused here, while a production name fails only
// on the full "</name>".
const char16_t kResourceNameCarry[] = u"Resource name can not contain \"</\" or a line break.";

TEST_F(AddProductionTest, TextsAPlanFileCannotCarryBackAreRefusedAtTheirField) {
    struct Case {
        Text id, name;
        // An empty message marks a row that has to pass.
        Text message;
    };
    const std::vector<Case> cases = {
        {u"P\"2", u"", kProductionIdCarry},           // before the name's own steps
        {u"P\n2", u"Table", kProductionIdCarry},
        {u" P1\"", u"Table", kProductionIdCarry},     // not the same ID as p1
        {u"P1\n", u"Table", u"This production is already in the plan."},  // the outer line break is trimmed
        {u"P2", u"Ta</name>ble", kProductionNameCarry},
        {u"P2", u"Ta\nble", kProductionNameCarry},
        {u"P2", u"CHAIR\n", u"This production is already in the plan."},
        {u"P2", u"Ta</ble <&>\"", u""},              // a production name carries all of that
    };
    for (const Case& c : cases) {
        // The other fields stay valid, so any message must come from the ID or the name.
        AddProductionEntries entries = Valid();
        entries.id = c.id;
        entries.name = c.name;
        EXPECT_EQ(CheckAddProduction(entries, productions_).message, c.message) << Show(c.id) << Show(c.name);
    }
}

TEST(ResourceDetails, TextsAPlanFileCannotCarryBackAreRefusedAtTheirField) {
    struct Case {
        ResourceEntries entries;
        Text message;
    };
    // A quote is refused in an ID but allowed in a name, and "W<01>" shows that angle brackets are
    // fine in an ID. Line breaks matter only inside the text, because trimming comes first.
    const std::vector<Case> cases = {
        {{u"Wo</od", u"", u"", u""}, kResourceNameCarry},  // before the ID's own step
        {{u"Wo\nod", u"W01", u"2", u"5"}, kResourceNameCarry},
        {{u"Wood", u"W\"01", u"", u""}, kResourceIdCarry},
        {{u"Wood", u"W\n01", u"2", u"5"}, kResourceIdCarry},
        {{u"Wood\n", u"W01\n", u"2", u"5"}, u""},  // outer line breaks are trimmed
        {{u"Wood <&>\"", u"W<01>", u"2", u"5"}, u""},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckResource(c.entries).message, c.message) << Show(c.entries.name);
}

}  // namespace

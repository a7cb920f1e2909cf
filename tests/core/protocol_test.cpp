// SPDX-License-Identifier: MIT
// The solve protocol: the JSON writer's layouts, the reader's strictness, and answers
// that come back from their JSON as they went in, odd texts and all.
#include <gtest/gtest.h>

#include <string>

#include "protocol/answer_json.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::protocol;

// Builds one fixed document with nested lists of objects, an empty list, a list of numbers and an
// object that holds a list. Only the layout varies, so the four expected texts differ in nothing
// but white space.
std::string Sample(JsonLayout layout) {
    JsonWriter json(layout);
    json.BeginObject().Whole("a", 1).Key("list").BeginArray();
    for (int b : {2, 3}) {
        json.BeginObject().Whole("b", b).Key("inner").BeginArray();
        json.BeginObject().Whole("c", b).EndObject().EndArray().EndObject();
    }
    json.EndArray().Key("empty").BeginArray().EndArray();
    // JSON has no infinity, so the writer is expected to turn HUGE_VAL into null.
    json.Key("pair").BeginArray().Number(0.5).Number(HUGE_VAL).EndArray();
    json.Key("object").BeginObject().Key("list").BeginArray().BeginObject().Word("d", "e").EndObject().EndArray().EndObject();
    return json.EndObject().Finish();
}

TEST(Protocol, TheWriterLaysOutEachFormAsTarnwickCliPrintsIt) {
    EXPECT_EQ(Sample(JsonLayout::Inline),
              "{\"a\": 1, \"list\": [{\"b\": 2, \"inner\": [{\"c\": 2}]}, {\"b\": 3, \"inner\": [{\"c\": 3}]}], "
              "\"empty\": [], \"pair\": [0.5, null], \"object\": {\"list\": [{\"d\": \"e\"}]}}\n");
    // Members of the outer object and objects in a list each get a line, indented by two, four or
    // six spaces, while empty and number lists stay on theirs.
    EXPECT_EQ(Sample(JsonLayout::Lines),
              "{\n"
              "  \"a\": 1,\n"
              "  \"list\": [\n"
              "    {\"b\": 2, \"inner\": [\n"
              "      {\"c\": 2}\n"
              "    ]},\n"
              "    {\"b\": 3, \"inner\": [\n"
              "      {\"c\": 3}\n"
              "    ]}\n"
              "  ],\n"
              "  \"empty\": [],\n"
              "  \"pair\": [0.5, null],\n"
              "  \"object\": {\"list\": [\n"
              "    {\"d\": \"e\"}\n"
              "  ]}\n"
              "}\n");
    // The Lines text with its breaks and indents taken out: commas that ended a line have no space
    // after them.
    EXPECT_EQ(Sample(JsonLayout::OneLine),
              "{\"a\": 1,\"list\": [{\"b\": 2, \"inner\": [{\"c\": 2}]},{\"b\": 3, \"inner\": [{\"c\": 3}]}],"
              "\"empty\": [],\"pair\": [0.5, null],\"object\": {\"list\": [{\"d\": \"e\"}]}}\n");
    EXPECT_EQ(Sample(JsonLayout::Lists),
              "{\"a\": 1, \"list\": [\n"
              "    {\"b\": 2, \"inner\": [\n"
              "      {\"c\": 2}\n"
              "    ]},\n"
              "    {\"b\": 3, \"inner\": [\n"
              "      {\"c\": 3}\n"
              "    ]}\n"
              "  ], \"empty\": [], \"pair\": [0.5, null], \"object\": {\"list\": [\n"
              "    {\"d\": \"e\"}\n"
              "  ]}}\n");
}

TEST(Protocol, TheReaderTakesJsonAndNothingElse) {
    JsonValue value;
    ASSERT_TRUE(ParseJson(" {\"a\": [true, false, null, -0.5e-3, \"\\u00e9\\ud83d\\ude00\\ud800\xC3\xA9\"]}\r\n", value));
    // items refers into value, which the loop below hands to ParseJson again, so it must not be
    // used after these checks.
    const std::vector<JsonValue>& items = value["a"].Items();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_TRUE(items[0].Bool());
    EXPECT_TRUE(items[2].IsNull());
    EXPECT_EQ(items[3].Number(), -0.0005);
    EXPECT_EQ(items[4].String(), (Text{u'\u00e9', char16_t(0xD83D), char16_t(0xDE00), char16_t(0xD800), u'\u00e9'}));

    // The closing brackets match the 1025 opening ones, so only the depth can be the reason for
    // refusing it.
    const std::string deep(1025, '[');
    // An unpaired surrogate is accepted above as an escape but refused here as the raw bytes ED A0
    // 80. 1e999 is well formed, yet too large for a double.
    for (const std::string& bad :
         {std::string("{\"a\": 01}"), std::string("{\"a\": 1,}"), std::string("[1 2]"), std::string("{} x"),
          std::string("\"\x01\""), std::string("\"\xC0\x80\""), std::string("\"\xED\xA0\x80\""),
          std::string("{\"a\": 1e999}"), std::string("{\"a\": .5}"), std::string("\"\\x\""), std::string("tru"),
          std::string("{\"a\" 1}"), deep + std::string(1025, ']'), std::string()}) {
        SCOPED_TRACE(bad.substr(0, 20));
        EXPECT_FALSE(ParseJson(bad, value));
    }
}

SolveAnswer OddAnswer() {
    // Characters that JSON must escape, a zero that would end a C string, a high surrogate left
    // alone by the space after it, and a complete pair.
    const Text odd{u'q', u'"', u'\\', u'\t', u'\0', char16_t(0xD800), u' ', char16_t(0xD83D), char16_t(0xDE00), u'\x01'};
    SolveAnswer a;
    a.planName = odd;
    a.status = SolveStatus::StoppedWithPlan;
    a.hasPlan = a.hasSensitivity = a.hasRanging = a.hasLimits = true;
    a.totalProfit = 1234.5;
    a.bound = 1300.25;
    a.nodes = 77;
    a.relaxationProfit = 1250;
    a.degenerate = true;
    ProductionAnswer& p = a.productions.emplace_back();
    p.id = u"P1";
    p.name = odd;
    p.numberToMake = 12;
    p.maximum = 40;
    p.unitProfit = 0.1;
    // The infinite end has no JSON number, so it tests that the reader restores it as -HUGE_VAL.
    p.profitRange = Range{-HUGE_VAL, 3.5};
    p.activeBound = BoundKind::Maximum;
    p.boundRange = Range{1, 2};
    p.lowestNumber = 3;
    // Adding an element may move the first one, so p is not used after this.
    a.productions.emplace_back().id = u"P2";
    MaterialAnswer& m = a.materials.emplace_back();
    m.id = odd;
    m.available = 5;
    m.binding = true;
    return a;
}

TEST(Protocol, AnAnswerComesBackFromItsJsonAsItWent) {
    const SolveAnswer sent = OddAnswer();
    for (JsonLayout layout : {JsonLayout::Lines, JsonLayout::OneLine}) {
        const std::string json = SolveAnswerJson(sent, layout);
        SolveProgress progress;
        SolveAnswer read;
        // One call serves both line kinds and the return value tells which output was filled, so
        // nothing in read is indexed before Result is certain.
        ASSERT_EQ(ReadAnswerLine(json, progress, read), LineKind::Result) << json;
        EXPECT_EQ(read.planName, sent.planName);
        EXPECT_EQ(read.status, SolveStatus::StoppedWithPlan);
        EXPECT_EQ(read.productions[0].name, sent.planName);
        EXPECT_EQ(read.materials[0].id, sent.planName);
        EXPECT_EQ(read.productions[0].profitRange->low, -HUGE_VAL);
        EXPECT_FALSE(read.productions[1].profitRange);
        EXPECT_EQ(read.productions[0].activeBound, BoundKind::Maximum);
        EXPECT_EQ(read.productions[0].lowestNumber, 3);
        EXPECT_TRUE(read.degenerate);
        // Writing the read answer again compares everything that reaches the JSON, including
        // fields with no check of their own here.
        EXPECT_EQ(SolveAnswerJson(read, layout), json);
        EXPECT_NE(json.find("\"version\": 1"), std::string::npos);
    }
}

TEST(Protocol, ALaterVersionOrAnUnknownKindIsNotRead) {
    SolveProgress progress;
    SolveAnswer answer;
    // Left without its closing brace, so each case can add members before it.
    const std::string head = "{\"plan\": \"a\", \"status\": \"optimal\", \"problems\": [], \"productions\": [], "
                             "\"materials\": []";
    EXPECT_EQ(ReadAnswerLine(head + "}", progress, answer), LineKind::Result);
    EXPECT_EQ(ReadAnswerLine(head + ", \"version\": 1}", progress, answer), LineKind::Result);
    EXPECT_EQ(ReadAnswerLine(head + ", \"version\": 2}", progress, answer), LineKind::Unreadable);
    EXPECT_EQ(ReadAnswerLine(head + ", \"conflict\": [{\"kind\": \"other\"}]}", progress, answer), LineKind::Unreadable);
    EXPECT_EQ(ReadAnswerLine("{\"plan\": \"a\", \"status\": \"best\", \"problems\": [], \"productions\": [], "
                             "\"materials\": []}",
                             progress, answer),
              LineKind::Unreadable);
    EXPECT_EQ(ReadAnswerLine("[1]", progress, answer), LineKind::Unreadable);

    // 1LL << 40 does not fit in 32 bits, so a reader that narrowed the count would fail here.
    const SolveProgress sent{2.5, 1LL << 40, true, 10, 12.5, "branch and cut", 2.25};
    ASSERT_EQ(ReadAnswerLine(ProgressJson(sent), progress, answer), LineKind::Progress);
    EXPECT_EQ(progress.nodes, sent.nodes);
    EXPECT_EQ(progress.bound, 12.5);
    EXPECT_EQ(progress.foundBy, "branch and cut");
    EXPECT_EQ(progress.foundAt, 2.25);
    // progress still holds the name from the line before, so the empty one must overwrite it.
    EXPECT_EQ(ReadAnswerLine(ProgressJson({1, 2, false, 0, 3, "", 0}), progress, answer), LineKind::Progress);
    EXPECT_EQ(progress.foundBy, "");
    // A count too large for an integer reads as 0 and does not make the line unreadable.
    EXPECT_EQ(ReadAnswerLine("{\"progress\": {\"nodes\": 1e300}}", progress, answer), LineKind::Progress);
    EXPECT_EQ(progress.nodes, 0);
}

TEST(Protocol, ASweepStepsWorstExitStatusWins) {
    struct Case {
        int worst;
        SolveStatus next;
        int expected;
    };
    // Together the rows rank the outcomes from the mildest: solved, infeasible, stopped with a
    // plan, stopped without one. A milder step leaves the earlier status standing.
    const Case cases[] = {
        {kExitOk, SolveStatus::Infeasible, kExitInfeasible},
        {kExitInfeasible, SolveStatus::Optimal, kExitInfeasible},
        {kExitInfeasible, SolveStatus::StoppedWithPlan, kExitStoppedWithPlan},
        {kExitStoppedWithoutPlan, SolveStatus::StoppedWithPlan, kExitStoppedWithoutPlan},
        {kExitStoppedWithPlan, SolveStatus::NotSolvable, kExitStoppedWithPlan},
    };
    for (const Case& c : cases) EXPECT_EQ(WorseSweepExit(c.worst, c.next), c.expected);
    for (int status : {0, 3, 4, 5}) EXPECT_TRUE(IsAnswerStatus(status));
    for (int status : {1, 2, 6, -1}) EXPECT_FALSE(IsAnswerStatus(status));
}

}  // namespace

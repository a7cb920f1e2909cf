// SPDX-License-Identifier: MIT
// The recovery index read back: what earlier versions wrote, what this one writes, and
// what anything else may have put in its place.
#include <gtest/gtest.h>

#include "planfile/recovery_index.h"

namespace tarnwick {
namespace {

// As earlier versions wrote it (Qt's JSON writer: keys in order, four spaces).
const std::string kEarlier =
    "{\n"
    "    \"changed\": \"2026-12-16T10:04:05.123Z\",\n"
    "    \"current\": {\n        \"file\": \"k-b.tkw\",\n        \"size\": 5120\n    },\n"
    "    \"keeper\": \"user=alice\\nhost=box\\npid=4242\\ntime=2026-12-16T10:04:05Z\\nboot=b00t\\n\",\n"
    "    \"path\": \"/home/alice/week \\u00e9.tkw\",\n"
    "    \"plan\": \"week \\u00e9 \\ud83d\\ude00\",\n"
    "    \"previous\": null\n"
    "}\n";

TEST(RecoveryIndex, ReadsWhatEarlierVersionsWroteAndWritesWhatReadsBack) {
    const auto index = ParseRecoveryIndex(kEarlier);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->planName, u"week \u00e9 \U0001F600");
    EXPECT_EQ(index->originalPath, u"/home/alice/week \u00e9.tkw");
    EXPECT_EQ(index->changed, "2026-12-16T10:04:05.123Z");
    // The keeper is a lock owner record held in a JSON string, its line breaks written as \n.
    EXPECT_EQ(index->keeper.pid, 4242);
    EXPECT_EQ(index->keeper.bootId, "b00t");
    ASSERT_TRUE(index->current);
    EXPECT_EQ(index->current->file, "k-b.tkw");
    EXPECT_EQ(index->current->size, 5120);
    EXPECT_FALSE(index->previous);

    RecoveryIndex odd = *index;
    // A quote, a backslash, a control character and half a surrogate pair: the last has no valid
    // UTF-8 form, yet must come back unchanged.
    odd.planName = u"quote \" back\\slash \x01 lone \xD800 end";
    odd.previous = RecoveryCopy{"k-a.tkw", 0};
    const auto back = ParseRecoveryIndex(FormatRecoveryIndex(odd));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->planName, odd.planName);
    // Comparing the formatted texts also covers the fields not checked one by one, such as the
    // previous copy with its size of 0.
    EXPECT_EQ(FormatRecoveryIndex(*back), FormatRecoveryIndex(odd));
}

TEST(RecoveryIndex, WhatIsNoIndexReadsAsNone) {
    // The least a keeper needs, a host and a pid, so that each case using it fails for its own
    // reason and not for the keeper.
    const std::string keeper = "\"keeper\": \"host=b\\npid=7\\n\"";
    // The last case goes over the limit by the braces and the keeper, since the spaces alone fill
    // it. \x41 is an escape in C++ but not in JSON.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"a list", "[" + keeper + "]"},
        {"no keeper", "{\"plan\": \"p\"}"},
        {"a keeper without a process", "{\"keeper\": \"host=b\\n\"}"},
        {"a plan name that is a number", "{" + keeper + ", \"plan\": 3}"},
        {"cut short", "{" + keeper + ", \"plan\": \"p"},
        {"text after the object", "{" + keeper + "} {}"},
        {"a raw line break in a text", "{" + keeper + ", \"plan\": \"a\nb\"}"},
        {"bytes that are not UTF-8", "{" + keeper + ", \"plan\": \"\xC3\"}"},
        {"a bad escape", "{" + keeper + ", \"plan\": \"\\x41\"}"},
        {"nested beyond reason", "{" + keeper + ", \"x\": " + std::string(1000, '[') + std::string(1000, ']') + "}"},
        {"larger than an index is", "{" + keeper + std::string(kRecoveryIndexLimit, ' ') + "}"},
    };
    for (const auto& [what, text] : cases) EXPECT_FALSE(ParseRecoveryIndex(text)) << what;
    // Within the limit, room to spare is fine.
    EXPECT_TRUE(ParseRecoveryIndex("{" + keeper + std::string(1000, ' ') + "}"));
}

TEST(RecoveryIndex, NamesSnapshotsOnlyWithinTheFolder) {
    // The last name reaches the parser as a\\b, which JSON decodes to a\b with a single backslash.
    for (const char* name : {"../plan.tkw", "/etc/passwd", "sub/k-a.tkw", ".hidden", "", "a\\\\b"}) {
        const std::string text = "{\"keeper\": \"host=b\\npid=7\\n\", \"current\": {\"file\": \"" + std::string(name) +
                                 "\", \"size\": 1}}";
        const auto index = ParseRecoveryIndex(text);
        ASSERT_TRUE(index) << name;
        // A bad name costs only the snapshot; the index around it is still read.
        EXPECT_FALSE(index->current) << name;
    }
    // A size must be a whole number from 0 up that fits its type: 1e300 is valid JSON but too
    // large, and "1" in quotes is a text.
    for (const char* size : {"-1", "1.5", "\"1\"", "1e300"}) {
        const auto index = ParseRecoveryIndex("{\"keeper\": \"host=b\\npid=7\\n\", \"current\": {\"file\": \"k-a.tkw\", "
                                              "\"size\": " + std::string(size) + "}}");
        ASSERT_TRUE(index) << size;
        EXPECT_FALSE(index->current) << size;
    }
}

}  // namespace
}  // namespace tarnwick

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <string>
#include <cmath>
#include <random>

#include "text/number.h"
#include "text/text.h"

using namespace tarnwick;

// Checks the conversions between numbers and text in both directions. Formatting writes two
// decimals with a dot, and parsing reads the number at the start of a text, reports how many
// characters it used and ignores the rest. Results must not depend on the locale, and the parser
// is compared with std::from_chars on random decimals. Infinity and NaN have to survive a round
// trip as well.
TEST(Number, FixedTwoDecimalsPadsToFive) {
    struct Case { double value; const char* text; };
    // Short results get a leading space up to five characters; "-2.00" already has them. 0.125
    // lies exactly between 0.12 and 0.13 and goes to the even digit.
    for (const Case& c : {Case{5, " 5.00"}, Case{1234.5, "1234.50"}, Case{-2, "-2.00"}, Case{0, " 0.00"},
                          Case{2.5, " 2.50"}, Case{5045.1f, "5045.10"}, Case{0.125, " 0.12"}}) {
        EXPECT_EQ(FormatFixed2(c.value), c.text) << c.value;
    }
    EXPECT_EQ(FormatAmountNoPad(15.5f), u"15.50");
    EXPECT_EQ(FormatAmountNoPad(-3.0f), u"-3.00");
}

TEST(Number, IgnoresACommaDecimalLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because later calls of setlocale may overwrite the text it returned.
    const std::string saved = old ? old : "C";
    bool switched = false;
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE"}) {
        if (std::setlocale(LC_ALL, name) && std::string(std::localeconv()->decimal_point) == ",") {
            switched = true;
            break;
        }
    }
    // Without such a locale the test would prove nothing.
    EXPECT_TRUE(switched) << "no comma-decimal locale: install locales and generate de_DE.UTF-8 "
                             "(scripts/install-deps.sh does)";
    // A conversion that followed the locale would write "1234,50" here, and below it would stop at
    // the dot and read 2.
    EXPECT_EQ(FormatAmount(1234.5f), u"1234.50");
    EXPECT_EQ(ParseDouble(u"2.75"), 2.75);
    // The locale belongs to the whole process, so later tests would inherit it.
    std::setlocale(LC_ALL, saved.c_str());
}

// Plain decimals take a shortcut; it must round and stop exactly where the general
// conversion does, at every length around its fifteen-digit edge.
TEST(Number, PlainDecimalsReadAsTheGeneralConversionReadsThem) {
    std::mt19937 random(7);
    // What follows the digits decides where the number ends: "e2" adds an exponent, "5" one more
    // digit, while "x" stops it.
    const std::string tails[] = {"", "</price>", ".", "e2", "5", "x", ".5.", ","};
    for (int round = 0; round < 20000; ++round) {
        std::string text = random() % 4 == 0 ? "-" : "";
        // Up to 11 and 8 digits make at most 19, so the lengths fall on both sides of fifteen.
        const int whole = static_cast<int>(random() % 12), fraction = static_cast<int>(random() % 9);
        for (int k = 0; k < whole; ++k) text += char('0' + random() % 10);
        if (random() % 3) text += '.';
        for (int k = 0; k < fraction; ++k) text += char('0' + random() % 10);
        const std::string number = text;
        text += tails[random() % std::size(tails)];
        // Reading number[0] is fine even when the text is empty, since std::string then yields a
        // null character.
        const std::string_view body = number[0] == '-' ? std::string_view(number).substr(1) : number;
        double expected = 0;
        // The minus is skipped here and applied afterwards, yet end is measured from the start of
        // the text, so the expected length includes it.
        auto [end, error] = std::from_chars(text.data() + (number[0] == '-'), text.data() + text.size(), expected,
                                            std::chars_format::general);
        if (error != std::errc() || body.empty() || body == ".") continue;  // not a plain decimal
        if (number[0] == '-') expected = -expected;
        size_t consumed = 0;
        EXPECT_EQ(ParseDouble(FromUtf8(text), &consumed), expected) << text;
        EXPECT_EQ(consumed, static_cast<size_t>(end - text.data())) << text;
    }
}

TEST(Number, ParsesLikeTheCLibrary) {
    struct Case { const char16_t* text; double value; };
    // Leading blanks and a plus sign are accepted, and a text without a number gives 0. "0x10"
    // also gives 0, where strtod would read it as hexadecimal 16.
    for (const Case& c : {Case{u"  12.5</price>", 12.5}, Case{u"-3", -3}, Case{u"+4.", 4}, Case{u".5", 0.5},
                          Case{u"abc", 0}, Case{u"", 0}, Case{u"1e3x", 1000}, Case{u"0x10", 0}}) {
        EXPECT_EQ(ParseDouble(c.text), c.value) << ToUtf8(c.text);
    }
    // What "%5.2f" writes for values beyond the numbers reads back as the same value.
    const double inf = HUGE_VAL;
    // The consumed length includes skipped blanks, so "  inf" makes 5. "infinite" isn't the full
    // word, so only its first 3 characters count.
    struct WordCase { const char16_t* text; double value; size_t consumed; };
    for (const WordCase& c : {WordCase{u"  inf</price>", inf, 5}, WordCase{u"-inf", -inf, 4},
                              WordCase{u"INFINITY", inf, 8}, WordCase{u"infinite", inf, 3},
                              WordCase{u"in", 0, 0}, WordCase{u"-x", 0, 0}}) {
        // Starts at 99 to show that the call writes 0 when nothing could be read.
        size_t consumed = 99;
        EXPECT_EQ(ParseDouble(c.text, &consumed), c.value) << ToUtf8(c.text);
        EXPECT_EQ(consumed, c.consumed) << ToUtf8(c.text);
    }
    size_t consumed = 0;
    EXPECT_TRUE(std::isnan(ParseDouble(u" nan</cost>", &consumed)));
    EXPECT_EQ(consumed, 4u);
    EXPECT_TRUE(std::signbit(ParseDouble(u"-nan")));
    EXPECT_TRUE(std::isnan(ParseDouble(u"NaN(x_1)y", &consumed)));
    EXPECT_EQ(consumed, 8u);
    EXPECT_TRUE(std::isnan(ParseDouble(u"nan(", &consumed)));  // an unclosed bracket is not taken
    EXPECT_EQ(consumed, 3u);
    for (float value : {HUGE_VALF, -HUGE_VALF, NAN, -NAN}) {
        // NaN never equals itself, so the round trip is judged by the formatted text.
        const std::string text = FormatFixed2(value);
        const float back = static_cast<float>(ParseDouble(Text(text.begin(), text.end())));
        EXPECT_EQ(FormatFixed2(back), text);
    }
    struct IntCase { const char16_t* text; int32_t value; };
    // Values out of range stop at the limits of int32_t. The smallest is written as a subtraction
    // because 2147483648 doesn't fit an int.
    for (const IntCase& c : {IntCase{u" 42]", 42}, IntCase{u"-1", -1}, IntCase{u"x", 0},
                             IntCase{u"99999999999", 2147483647}, IntCase{u"-99999999999", -2147483647 - 1}}) {
        EXPECT_EQ(ParseInt(c.text), c.value) << ToUtf8(c.text);
    }
}

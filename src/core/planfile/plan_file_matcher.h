// SPDX-License-Identifier: MIT
#pragma once
// The plan file reader's view of a file: its lines one at a time, matched against
// the markers the writer puts in them. Only the plan file's own sources include it.
//
// A marker and what the writer puts after it are string literals, so that every
// length the reader skips is counted from the literal itself.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "planfile/plan_file.h"
#include "text/number.h"
#include "text/text_file.h"
#include "text/unit_scan.h"

namespace tarnwick::plan_file_detail {

// The units of a string literal, its closing NUL not counted.
template <size_t N>
constexpr size_t Length(const char16_t (&)[N]) {
    return N - 1;
}

// The first `marker` in `line` at or after `from`, as TextView::find gives it. A plan
// file has millions of lines to look through: candidates for the marker's first unit
// come from the scanner, and the rest of a marker, whose length is known when
// compiled, is compared in place.
template <size_t N>
size_t FindMarker(TextView line, const char16_t (&marker)[N], size_t from = 0) {
    constexpr size_t size = N - 1;  // N counts the closing NUL
    static_assert(size > 0);
    if (size > line.size()) return TextView::npos;
    const size_t last = line.size() - size;  // the last place the marker can start
    for (size_t i = from; i <= last; ++i) {
        i += unit_scan::Find(line.data() + i, last + 1 - i, marker[0]);
        if (i > last) break;
        bool matches = true;
        for (size_t k = 1; k < size && matches; ++k) matches = line[i + k] == marker[k];
        if (matches) return i;
    }
    return TextView::npos;
}

// The first `unit` or line feed at or after `from`, or TextView::npos.
inline size_t FindInLine(TextView text, size_t from, char16_t unit) {
    if (from >= text.size()) return TextView::npos;
    const size_t at = from + unit_scan::FindEither(text.data() + from, text.size() - from, unit, u'\n');
    return at < text.size() ? at : TextView::npos;
}

// An amount exactly as the writer puts it ("%5.2f": spaces, an optional minus, digits,
// a point and two digits), read here without a call: two million of them make up a
// large plan. The value is the one ParseDouble gives; anything else is left to it.
inline bool ParseAsWritten(TextView text, double& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    const bool minus = i < text.size() && text[i] == u'-';
    i += minus;
    const size_t point = text.size() - 3;
    if (text.size() < i + 4 || text.size() - i > 16 || text[point] != u'.') return false;
    uint64_t digits = 0;
    for (size_t k = i; k < text.size(); ++k) {
        if (k == point) continue;
        const auto digit = static_cast<unsigned>(text[k] - u'0');
        if (digit > 9) return false;
        digits = digits * 10 + digit;
    }
    // Fifteen digits at most: exact as a double, so one division rounds as a parser does.
    value = static_cast<double>(digits) / 100.0;
    if (minus) value = -value;
    return true;
}

// Matches a plan file line by line: each expected element must be on the next line.
class PlanFileMatcher {
public:
    bool Open(TextView path, bool ingredientsInPlace) {
        file_.SetLineLimit(kMaxPlanFileLine);
        ingredientsInPlace_ = ingredientsInPlace;
        return file_.Open(path);
    }

    bool InPlace() const { return file_.InPlace(); }
    Utf16LineReader::FileIdentity Identity() const { return file_.Identity(); }
    uint64_t FileSize() const { return file_.FileSize(); }
    uint64_t Offset() const { return file_.Offset(); }
    bool Seek(uint64_t offset) {
        more_ = true;
        return file_.Seek(offset);
    }

    // Reads the next line; past the end it is empty. An overlong line never matches.
    bool Next() {
        more_ = file_.ReadLine(line_);
        return !file_.Overlong();
    }
    // False once a read has met the end of the file.
    bool More() const { return more_; }

    // Markers are string literals.
    template <size_t N>
    bool NextHas(const char16_t (&marker)[N]) {
        return Next() && Has(marker);
    }

    template <size_t N>
    bool Has(const char16_t (&marker)[N]) const {
        return FindMarker(line_, marker) != TextView::npos;
    }

    // The text after the first `marker` and the units of `passed` that the writer puts
    // after it (passed over whatever they are), up to the first `terminator`.
    template <size_t M, size_t P, size_t T>
    bool Cut(const char16_t (&marker)[M], const char16_t (&passed)[P], const char16_t (&terminator)[T],
             TextView& value) const {
        const size_t p = FindMarker(line_, marker);
        const size_t start = p + Length(marker) + Length(passed);
        if (p == TextView::npos || start > line_.size()) return false;
        const size_t stop = FindMarker(line_, terminator, start);
        if (stop == TextView::npos) return false;
        value = line_.substr(start, stop - start);
        return true;
    }

    template <size_t M, size_t P, size_t T>
    bool NextCut(const char16_t (&marker)[M], const char16_t (&passed)[P], const char16_t (&terminator)[T],
                 TextView& value) {
        return Next() && Cut(marker, passed, terminator, value);
    }

    // A count in quotes: `marker`, `passed`, the count, a quote.
    template <size_t M, size_t P>
    bool NextInt(const char16_t (&marker)[M], const char16_t (&passed)[P], int32_t& value) {
        TextView text;
        if (!NextCut(marker, passed, u"\"", text)) return false;
        value = ParseInt(text);
        return true;
    }

    // An element's amount: `open`, the amount, `close`.
    template <size_t M, size_t T>
    bool NextAmount(const char16_t (&open)[M], const char16_t (&close)[T], float& value) {
        TextView text;
        if (!NextCut(open, u"", close, text)) return false;
        double amount = 0;
        if (!ParseAsWritten(text, amount)) amount = ParseDouble(text);
        value = static_cast<float>(amount);
        return true;
    }

    // An ingredient's five lines exactly as the writer lays them out, matched where
    // they stand in the buffer rather than line by line: a large plan holds a million
    // ingredients. They are taken only when all five lie whole in the buffer, the ID
    // and the name hold no line feed, the name no "<", and both amounts are in the
    // written form; what they give is then what the lines give one by one. Otherwise
    // nothing is taken. The texts are valid until the next line is read.
    bool IngredientAsWritten(TextView& id, TextView& name, float& amount, float& price) {
        if (!ingredientsInPlace_) return false;
        const TextView a = file_.Ahead();
        size_t at = 0;
        TextView amountText, priceText;
        double amountValue = 0, priceValue = 0;
        if (!Literal(a, at, u"      <ingredient id=\"") || !UpTo(a, at, u'"', id) || !Literal(a, at, u"\">\r\n") ||
            !Literal(a, at, u"\t<name>") || !UpTo(a, at, u'<', name) || !Literal(a, at, u"</name>\r\n") ||
            !Literal(a, at, u"        <amount>") || !UpTo(a, at, u'<', amountText) ||
            !Literal(a, at, u"</amount>\r\n") || !Literal(a, at, u"        <price>") ||
            !UpTo(a, at, u'<', priceText) || !Literal(a, at, u"</price>\r\n") ||
            !Literal(a, at, kIngredientEnd) || !ParseAsWritten(amountText, amountValue) ||
            !ParseAsWritten(priceText, priceValue))
            return false;
        amount = static_cast<float>(amountValue);
        price = static_cast<float>(priceValue);
        // The last line without its line break, as reading line by line leaves it.
        line_ = a.substr(at - Length(kIngredientEnd), Length(kIngredientEnd) - 2);
        file_.Advance(at);
        more_ = true;
        return true;
    }

    // Valid until the next line is read.
    TextView Line() const { return line_; }

private:
    static constexpr char16_t kIngredientEnd[] = u"      </ingredient>\r\n";

    // Whether `text` stands at `at`; if so, `at` moves past it.
    template <size_t N>
    static bool Literal(TextView a, size_t& at, const char16_t (&text)[N]) {
        constexpr size_t n = N - 1;
        if (a.size() - at < n || std::memcmp(a.data() + at, text, n * sizeof(char16_t)) != 0) return false;
        at += n;
        return true;
    }
    // The text from `at` up to `stop` within the line; `at` moves to the `stop`.
    static bool UpTo(TextView a, size_t& at, char16_t stop, TextView& value) {
        const size_t found = FindInLine(a, at, stop);
        if (found == TextView::npos || a[found] != stop) return false;
        value = a.substr(at, found - at);
        at = found;
        return true;
    }

    Utf16LineReader file_;
    TextView line_;
    bool more_ = true;
    bool ingredientsInPlace_ = true;
};

}  // namespace tarnwick::plan_file_detail

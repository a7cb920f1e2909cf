// SPDX-License-Identifier: MIT
#include "text/number.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tarnwick {

std::string FormatFixed2(double value, int width) {
    char buffer[400];
    std::string out;
    if (std::isnan(value)) {
        out = std::signbit(value) ? "-nan" : "nan";
    } else if (std::isinf(value)) {
        out = value < 0 ? "-inf" : "inf";
    } else {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
        out.assign(buffer, result.ptr);
    }
    if (static_cast<int>(out.size()) < width) out.insert(0, static_cast<size_t>(width) - out.size(), ' ');
    return out;
}

namespace {
Text Widen(const std::string& s) { return Text(s.begin(), s.end()); }
}  // namespace

Text FormatAmount(float value) { return Widen(FormatFixed2(value, 5)); }

Text FormatAmountNoPad(float value) { return Widen(FormatFixed2(value, 0)); }

Text FormatCount(long long value) { return Widen(std::to_string(value)); }

namespace {
template <typename Real>
std::string Shortest(Real value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
}  // namespace

std::string FormatShortest(float value) { return Shortest(value); }
std::string FormatShortest(double value) { return Shortest(value); }

namespace {
size_t SkipCSpace(TextView t, size_t i) {
    while (i < t.size() && ((t[i] >= 9 && t[i] <= 13) || t[i] == u' ')) ++i;
    return i;
}
bool StartsWithWord(TextView t, size_t i, std::string_view word) {
    if (t.size() - i < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k)
        if (FoldAscii(t[i + k]) != char16_t(word[k])) return false;
    return true;
}

// The length of "inf", "infinity", "nan" or "nan(chars)" at `i`, any case; 0 if none.
size_t NonFiniteWord(TextView t, size_t i) {
    if (StartsWithWord(t, i, "infinity")) return 8;
    if (StartsWithWord(t, i, "inf")) return 3;
    if (!StartsWithWord(t, i, "nan")) return 0;
    size_t end = i + 3;
    if (end < t.size() && t[end] == u'(') {
        size_t k = end + 1;
        while (k < t.size() && t[k] < 128 && (std::isalnum(static_cast<unsigned char>(t[k])) || t[k] == u'_')) ++k;
        if (k < t.size() && t[k] == u')') end = k + 1;
    }
    return end - i;
}
}  // namespace

double ParseDouble(TextView t, size_t* consumed) {
    size_t i = SkipCSpace(t, 0);
    const bool minus = i < t.size() && t[i] == u'-';
    if (i < t.size() && (t[i] == u'+' || minus)) ++i;
    const size_t bodyStart = i;
    // The form files hold, digits with at most one point and fifteen digits in all:
    // the digits and the power of ten are exact doubles, so one division rounds just
    // as from_chars would. Anything else takes the general way below.
    {
        size_t k = i;
        uint64_t digits = 0;
        int count = 0, decimals = 0;
        bool point = false;
        for (; k < t.size() && count <= 15; ++k) {
            const char16_t c = t[k];
            if (c >= u'0' && c <= u'9') {
                digits = digits * 10 + static_cast<uint64_t>(c - u'0');
                ++count;
                decimals += point;
            } else if (c == u'.' && !point) {
                point = true;
            } else {
                break;
            }
        }
        const bool plain = k == t.size() || !(t[k] == u'.' || t[k] == u'e' || t[k] == u'E' || (t[k] >= u'0' && t[k] <= u'9'));
        if (plain && count > 0 && count <= 15 && !(point && t[k - 1] == u'.')) {
            static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            const double value = static_cast<double>(digits) / kTens[decimals];
            if (consumed) *consumed = k;
            return minus ? -value : value;
        }
    }
    if (consumed) *consumed = 0;
    std::string ascii;
    if (minus) ascii.push_back('-');
    // The words of infinity and NaN, as the C library reads them, so that whatever
    // "%5.2f" wrote reads back: a price of "inf" must not come back as 0.
    if (const size_t word = NonFiniteWord(t, i)) {
        if (consumed) *consumed = i + word;
        const bool nan = FoldAscii(t[i]) == u'n';
        const double value = nan ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
        return minus ? -value : value;
    }
    // Collect the longest run that could belong to a decimal number; from_chars decides.
    while (i < t.size() && t[i] < 128) {
        const char c = static_cast<char>(t[i]);
        const bool ok = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' ||
                        ((c == '+' || c == '-') && i > bodyStart && (t[i - 1] == u'e' || t[i - 1] == u'E')) ||
                        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!ok) break;
        ascii.push_back(c);
        ++i;
    }
    if (ascii.empty() || ascii == "-") return 0.0;
    double value = 0.0;
    const char* first = ascii.data();
    const char* last = ascii.data() + ascii.size();
    const bool negative = *first == '-';
    if (negative) ++first;
    // Only decimal forms here (no hex).
    if (first == last || !((*first >= '0' && *first <= '9') || *first == '.')) return 0.0;
    auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) return 0.0;
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on range errors; strtod gives HUGE_VAL or 0.
        // Decide by the exponent's sign written in the text.
        const std::string body(first, result.ptr);
        const auto e = body.find_first_of("eE");
        const bool tiny = e != std::string::npos && e + 1 < body.size() && body[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    if (consumed) *consumed = bodyStart + static_cast<size_t>(result.ptr - first);
    return negative ? -value : value;
}

int32_t ParseInt(TextView t) {
    size_t i = SkipCSpace(t, 0);
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    long long value = 0;
    constexpr long long limit = static_cast<long long>(std::numeric_limits<int32_t>::max()) + 1;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
        value = value * 10 + (t[i] - u'0');
        if (value > limit) value = limit;
        ++i;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) value = std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace tarnwick

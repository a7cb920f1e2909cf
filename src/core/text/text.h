// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <string_view>

namespace tarnwick {

// Texts are UTF-16 code units held by value.
using Text = std::u16string;
using TextView = std::u16string_view;

// White space as the C library's wide test in the "C" locale, plus Unicode's
// White_Space set above U+00FF.
bool IsWhiteSpace(char16_t c);

// Removes white space at both ends, in place.
void Trim(Text& text);
Text Trimmed(TextView text);

// Maps only A-Z to a-z; every other code unit stays as it is.
constexpr char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// Compares code unit by code unit after folding ASCII letters, as unsigned 16-bit values;
// a proper prefix is the smaller. Returns <0, 0 or >0.
int CompareIgnoringAsciiCase(TextView a, TextView b);
inline bool EqualIgnoringAsciiCase(TextView a, TextView b) {
    return a.size() == b.size() && CompareIgnoringAsciiCase(a, b) == 0;
}

// UTF-8 <-> UTF-16 at the edges (command line, JSON, tests). Invalid input becomes U+FFFD.
Text FromUtf8(std::string_view utf8);
std::string ToUtf8(TextView text);

// Replaces every occurrence of `from` by `to`, left to right.
Text ReplaceAll(TextView text, TextView from, TextView to);

}  // namespace tarnwick

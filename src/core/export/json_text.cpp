// SPDX-License-Identifier: MIT
#include "export/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tarnwick {

// Writes JSON strings and numbers from UTF-16 text and doubles. A string goes unit by unit: a
// surrogate pair is converted whole, JSON's special characters become escapes, and the rest
// becomes UTF-8.
void PutJsonString(std::string& out, TextView text) {
    out += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool pair = high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        if (pair) {
            out += ToUtf8(text.substr(i, 2));
            ++i;
            continue;
        }
        char escape[8];
        switch (c) {
        case u'"': out += "\\\""; break;
        case u'\\': out += "\\\\"; break;
        case u'\b': out += "\\b"; break;
        case u'\f': out += "\\f"; break;
        case u'\n': out += "\\n"; break;
        case u'\r': out += "\\r"; break;
        case u'\t': out += "\\t"; break;
        default:
            if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) {
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                out += escape;
            } else {
                out += ToUtf8(TextView(&c, 1));
            }
        }
    }
    out += '"';
}

std::string JsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    char buffer[64];
    // to_chars writes no terminating zero, so the end comes from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace tarnwick

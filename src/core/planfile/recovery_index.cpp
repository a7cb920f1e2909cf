// SPDX-License-Identifier: MIT
#include "planfile/recovery_index.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace tarnwick {
namespace {

// JSON text for UTF-16 text: what JSON escapes, and lone surrogates as \u escapes
// so that they read back as they were; everything else as UTF-8.
void PutString(std::string& out, TextView text) {
    // A surrogate pair goes to ToUtf8 whole, since neither half means anything alone: D83D DE00 is
    // passed as two units and comes out as one four-byte character. The extra step of the index
    // then keeps the loop from meeting the low half again and writing it as a lone surrogate.
    out += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out += ToUtf8(text.substr(i, 2));
            ++i;
        } else if (c == u'"' || c == u'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) {
            // Holds the backslash, the u, four hex digits and the closing zero, seven bytes in
            // all; c is one UTF-16 unit, so %04X never gives more than four digits.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += ToUtf8(text.substr(i, 1));
        }
    }
    out += '"';
}

void PutCopy(std::string& out, const std::optional<RecoveryCopy>& copy) {
    // The key is always written, with null for a copy that is not there; CopyField turns that null
    // back into an empty optional.
    if (!copy) {
        out += "null";
        return;
    }
    out += "{\"file\": ";
    PutString(out, FromUtf8(copy->file));
    out += ", \"size\": " + std::to_string(copy->size) + "}";
}

// A JSON value as this reader needs it: objects, strings, numbers and null are kept;
// arrays, true and false are read and skipped.
struct Value {
    // The kind says which of the fields below is meaningful. Other marks a value that was well
    // formed but not kept, so that the field readers can tell it from null and refuse it.
    enum class Kind { Null, String, Number, Object, Other } kind = Kind::Null;
    Text string;
    double number = 0;
    // An object's members, names and values in the same order.
    std::vector<Text> names;
    std::vector<Value> values;

    // Gives nullptr when the key is not there. The pointer is into `values`, so it holds only
    // while this Value stays alive and unchanged.
    const Value* Member(std::u16string_view key) const {
        const Value* found = nullptr;
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == key) found = &values[i];  // the last one counts, as in most readers
        return found;
    }
};

// Recursive descent over one text, with `at_` as the only position. Each Parse method starts with
// `at_` on the first character of its value and leaves it just past the last. After a false the
// position and the half-filled Value mean nothing, so every caller passes the failure straight up.
// The text is only viewed and must outlive the parser.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    bool Document(Value& value) {
        if (!ParseValue(value, 0)) return false;
        SkipSpace();
        // Anything but white space after the value refuses the whole text, so two objects in a row
        // are no document.
        return at_ == text_.size();
    }

private:
    static constexpr int kMaxDepth = 64;

    void SkipSpace() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    bool Take(char c) {
        SkipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // Checks only the letters: in "nullx" the word is taken, and the x then fails at whatever the
    // caller expects next. Near the end substr gives a shorter piece, which does not match.
    bool Word(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    bool ParseValue(Value& value, int depth) {
        // Bounds the recursion, and so the stack, on input such as a long run of "[". The
        // outermost value has depth 0, so 65 nested levels are read and the 66th is refused.
        if (depth > kMaxDepth) return false;
        SkipSpace();
        if (at_ >= text_.size()) return false;
        switch (text_[at_]) {
        case '{': return ParseObject(value, depth);
        case '[': return ParseArray(value, depth);
        case '"':
            value.kind = Value::Kind::String;
            return ParseString(value.string);
        case 'n': value.kind = Value::Kind::Null; return Word("null");
        case 't': value.kind = Value::Kind::Other; return Word("true");
        case 'f': value.kind = Value::Kind::Other; return Word("false");
        // Every other character lands here, a stray "]" or "}" included; ParseNumber refuses it
        // because it finds no digit.
        default: value.kind = Value::Kind::Number; return ParseNumber(value.number);
        }
    }

    bool ParseObject(Value& value, int depth) {
        value.kind = Value::Kind::Object;
        ++at_;
        if (Take('}')) return true;
        do {
            SkipSpace();
            Text key;
            // After a comma another key must follow, so "{"a": 1,}" fails here at the brace.
            if (at_ >= text_.size() || text_[at_] != '"' || !ParseString(key) || !Take(':')) return false;
            Value member;
            if (!ParseValue(member, depth + 1)) return false;
            // Name and value are added together, and only once the value has been read, so both
            // vectors keep the same length, which Member relies on. A repeated key is stored
            // twice.
            value.names.push_back(std::move(key));
            value.values.push_back(std::move(member));
        } while (Take(','));
        return Take('}');
    }

    bool ParseArray(Value& value, int depth) {
        value.kind = Value::Kind::Other;
        ++at_;
        if (Take(']')) return true;
        do {
            Value item;  // not kept: no field of an index is a list
            // Items are still parsed in full, so a malformed one refuses the document even though
            // nothing of it is kept.
            if (!ParseValue(item, depth + 1)) return false;
        } while (Take(','));
        return Take(']');
    }

    bool ParseNumber(double& number) {
        // JSON's grammar: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
        const size_t start = at_;
        auto digits = [this] {
            const size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
            return at_ > from;
        };
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        // A leading 0 ends the integer part: of "012" only the 0 is taken, and the 1 then fails as
        // an unexpected character in the caller.
        if (at_ < text_.size() && text_[at_] == '0') ++at_;
        else if (!digits()) return false;
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            if (!digits()) return false;
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            if (!digits()) return false;
        }
        // The scan above has already fixed where the number ends, because from_chars by itself
        // also takes forms that JSON does not have, such as "inf" or "1.".
        const auto [end, error] = std::from_chars(text_.data() + start, text_.data() + at_, number);
        // Out of range reads as no number at all.
        return error == std::errc() && end == text_.data() + at_;
    }

    bool Hex4(char16_t& unit) {
        if (text_.size() - at_ < 4) return false;
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            value <<= 4;
            if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
            else return false;
        }
        unit = static_cast<char16_t>(value);
        return true;
    }

    // Only well-formed UTF-8 and escapes; a control character must be escaped.
    bool ParseString(Text& out) {
        // Steps over the opening quote, which both callers have checked.
        ++at_;
        for (;;) {
            if (at_ >= text_.size()) return false;
            const auto b0 = static_cast<unsigned char>(text_[at_]);
            if (b0 == '"') {
                ++at_;
                return true;
            }
            if (b0 < 0x20) return false;
            if (b0 == '\\') {
                if (++at_ >= text_.size()) return false;
                const char e = text_[at_++];
                char16_t unit = 0;
                switch (e) {
                case '"': out += u'"'; break;
                case '\\': out += u'\\'; break;
                case '/': out += u'/'; break;
                case 'b': out += u'\b'; break;
                case 'f': out += u'\f'; break;
                case 'n': out += u'\n'; break;
                case 'r': out += u'\r'; break;
                case 't': out += u'\t'; break;
                case 'u':
                    if (!Hex4(unit)) return false;
                    // Appended as a bare UTF-16 unit with no check for pairing: a pair written as
                    // two escapes joins up by itself, and a lone surrogate from PutString
                    // survives.
                    out += unit;
                    break;
                default: return false;
                }
                continue;
            }
            // The lead byte gives the length of the sequence: 0xE2 announces three bytes. A
            // continuation byte (0x80 to 0xBF) or 0xF8 and above gives 0 and is refused.
            size_t len = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
            if (len == 0 || text_.size() - at_ < len) return false;
            for (size_t k = 1; k < len; ++k)
                if ((static_cast<unsigned char>(text_[at_ + k]) & 0xC0) != 0x80) return false;
            const Text decoded = FromUtf8(text_.substr(at_, len));
            // FromUtf8 stands U+FFFD for what is not UTF-8: overlong forms, surrogates.
            if (decoded == u"\uFFFD" && text_.substr(at_, len) != "\xEF\xBF\xBD") return false;
            out += decoded;
            at_ += len;
        }
    }

    std::string_view text_;
    size_t at_ = 0;
};

bool StringField(const Value& object, std::u16string_view key, Text& out) {
    const Value* value = object.Member(key);
    // Null counts as absent and leaves `out` as it was; only a value of another kind makes the
    // caller refuse the index.
    if (!value || value->kind == Value::Kind::Null) return true;  // absent: empty
    if (value->kind != Value::Kind::String) return false;
    out = value->string;
    return true;
}

// Unlike StringField, a bad value here does not fail the index: that one copy is dropped and the
// rest is still used.
std::optional<RecoveryCopy> CopyField(const Value& object, std::u16string_view key) {
    const Value* value = object.Member(key);
    if (!value || value->kind != Value::Kind::Object) return std::nullopt;
    const Value* file = value->Member(u"file");
    const Value* size = value->Member(u"size");
    if (!file || file->kind != Value::Kind::String || !size || size->kind != Value::Kind::Number)
        return std::nullopt;
    const Text& name = file->string;
    // Only a plain name within the folder.
    if (name.empty() || name.front() == u'.' || name.find_first_of(u"/\\") != Text::npos ||
        name.find(u'\0') != Text::npos)
        return std::nullopt;
    // Up to 9.0e15, below 2^53, a double holds every whole number exactly, so the cast loses
    // nothing. 1e3 is taken as 1000; 1.5 and -1 are refused.
    if (!(size->number >= 0 && size->number <= 9.0e15) || std::floor(size->number) != size->number)
        return std::nullopt;
    return RecoveryCopy{ToUtf8(name), static_cast<int64_t>(size->number)};
}

}  // namespace

// The keys must match those that ParseRecoveryIndex looks up; their order does not matter to it.
// The keeper is the multi-line record of FormatOwner inside one JSON string, its line breaks
// escaped by PutString.
std::string FormatRecoveryIndex(const RecoveryIndex& index) {
    std::string out = "{\n    \"plan\": ";
    PutString(out, index.planName);
    out += ",\n    \"path\": ";
    PutString(out, index.originalPath);
    out += ",\n    \"changed\": ";
    PutString(out, FromUtf8(index.changed));
    out += ",\n    \"keeper\": ";
    PutString(out, FromUtf8(FormatOwner(index.keeper)));
    out += ",\n    \"current\": ";
    PutCopy(out, index.current);
    out += ",\n    \"previous\": ";
    PutCopy(out, index.previous);
    out += "\n}\n";
    return out;
}

std::optional<RecoveryIndex> ParseRecoveryIndex(std::string_view text) {
    // Checked before parsing, so that the work and memory spent on a foreign file stay bounded.
    if (text.size() > kRecoveryIndexLimit) return std::nullopt;
    Value document;
    if (!Parser(text).Document(document) || document.kind != Value::Kind::Object) return std::nullopt;
    RecoveryIndex index;
    Text changed, keeper;
    if (!StringField(document, u"plan", index.planName) || !StringField(document, u"path", index.originalPath) ||
        !StringField(document, u"changed", changed) || !StringField(document, u"keeper", keeper))
        return std::nullopt;
    // A missing keeper arrives here as empty text, so it is ParseOwner that decides whether the
    // index has one. The other text fields may be absent and are then empty.
    const auto owner = ParseOwner(ToUtf8(keeper));
    if (!owner) return std::nullopt;
    index.keeper = *owner;
    index.changed = ToUtf8(changed);
    index.current = CopyField(document, u"current");
    index.previous = CopyField(document, u"previous");
    return index;
}

}  // namespace tarnwick

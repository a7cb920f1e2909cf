// SPDX-License-Identifier: MIT
#include "text/json.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

#include "text/number.h"

namespace tarnwick {

// --- Writer ---------------------------------------------------------------------

void JsonWriter::Break(int indent) {
    // OneLine drops the break here and nowhere else, so the callers can treat it as Lines and
    // still decide on commas and blanks by the `lines` flag.
    if (layout_ == JsonLayout::OneLine) return;
    out_ += '\n';
    out_.append(static_cast<size_t>(indent), ' ');
}

// Counts the enclosing lists laid out on lines, leaving out the innermost open container.
// BeforeValue and EndArray call it while their own list is still on top, so a list outside any
// other gives 0.
int JsonWriter::ListDepth() const {
    int depth = 0;
    for (size_t i = 0; i + 1 < open_.size(); ++i)
        if (open_[i].array && open_[i].lines) ++depth;
    return depth;
}

// Every value passes through here before its text is written, to put the separator in front of it.
// In an object Key() has already written the comma and counted the member, so there is nothing to
// add; counting again would be wrong.
void JsonWriter::BeforeValue(bool object) {
    if (open_.empty()) return;
    Open& top = open_.back();
    if (!top.array) {
        afterKey_ = false;
        return;
    }
    // The first item settles the layout of the whole list: an object puts the items on lines,
    // anything else keeps them inline. With an indent of 2, items of an outer list stand at 2 * (0
    // + 2) = 4 blanks, and those of a list inside it at 6.
    if (top.count == 0) {
        top.lines = object && layout_ != JsonLayout::Inline;
        if (top.lines) Break(indent_ * (ListDepth() + 2));
    } else {
        out_ += ',';
        // In OneLine the break writes nothing and the blank is skipped too, which gives `},{`
        // between objects.
        if (top.lines) Break(indent_ * (ListDepth() + 2));
        else out_ += ' ';
    }
    ++top.count;
}

// Needs an open object. The key is copied without escaping, so it must hold no quote, backslash or
// control character.
JsonWriter& JsonWriter::Key(std::string_view key) {
    Open& top = open_.back();
    if (top.count > 0) {
        out_ += ',';
        if (!top.lines) out_ += ' ';
    }
    if (top.lines) Break(indent_);
    ++top.count;
    out_ += '"';
    out_ += key;
    out_ += "\": ";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::BeginObject() {
    const bool root = open_.empty();
    BeforeValue(true);
    out_ += '{';
    // Only the outermost object can have its members on lines; under Lists even that one stays
    // inline. The state is pushed after BeforeValue, which must still see the enclosing container.
    open_.push_back({false, root && (layout_ == JsonLayout::Lines || layout_ == JsonLayout::OneLine), 0});
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue(false);
    out_ += '[';
    open_.push_back({true, false, 0});
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    const Open closing = open_.back();
    // Objects on lines are outermost ones, hence no indentation before the brace. An empty one
    // stays `{}`.
    if (closing.lines && closing.count > 0) Break(0);
    open_.pop_back();
    out_ += '}';
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    const Open closing = open_.back();
    // Where its items stood, less one level.
    if (closing.lines && closing.count > 0) Break(indent_ * (ListDepth() + 1));
    open_.pop_back();
    out_ += ']';
    return *this;
}

JsonWriter& JsonWriter::String(TextView text) {
    BeforeValue(false);
    out_ += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        // A valid pair is converted as a whole, because neither half has a UTF-8 form. The extra
        // step of `i` skips the low half; a high surrogate at the end of the text falls through to
        // the switch.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out_ += ToUtf8(text.substr(i, 2));
            ++i;
            continue;
        }
        const bool hex = escapes_ == JsonEscapes::Hex;
        switch (c) {
        case u'"': out_ += "\\\""; break;
        case u'\\': out_ += "\\\\"; break;
        case u'\b':
        case u'\f':
        case u'\n':
        case u'\r':
        case u'\t':
            if (hex) {
                Escape(c);
                break;
            }
            out_ += c == u'\b' ? "\\b" : c == u'\f' ? "\\f" : c == u'\n' ? "\\n" : c == u'\r' ? "\\r" : "\\t";
            break;
        default:
            // Lone surrogates, which have no UTF-8 form, as escapes: nothing is lost.
            if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) Escape(c);
            else out_ += ToUtf8(TextView(&c, 1));
        }
    }
    out_ += '"';
    return *this;
}

void JsonWriter::Escape(char16_t c) {
    char escape[8];
    std::snprintf(escape, sizeof escape, escapes_ == JsonEscapes::Hex ? "\\u%04X" : "\\u%04x", static_cast<unsigned>(c));
    out_ += escape;
}

JsonWriter& JsonWriter::Word(std::string_view ascii) {
    BeforeValue(false);
    out_ += '"';
    out_ += ascii;
    out_ += '"';
    return *this;
}

JsonWriter& JsonWriter::Number(double value) {
    BeforeValue(false);
    // NaN and the infinities have no JSON number, and null keeps the document valid.
    out_ += std::isfinite(value) ? FormatShortest(value) : "null";
    return *this;
}

JsonWriter& JsonWriter::Float(float value) {
    BeforeValue(false);
    // The quotes make a value that is not finite a JSON string, so JsonValue::Number() reads it
    // back as 0 and a reader that needs it must look at String().
    out_ += std::isfinite(value) ? FormatShortest(value) : '"' + FormatShortest(value) + '"';
    return *this;
}

JsonWriter& JsonWriter::Whole(long long value) {
    BeforeValue(false);
    out_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    BeforeValue(false);
    out_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue(false);
    out_ += "null";
    return *this;
}

// Returns a copy and closes nothing: each Begin call must have had its End call before.
std::string JsonWriter::Finish() { return out_ + "\n"; }

// --- Reader ---------------------------------------------------------------------

namespace {
// Shared defaults that let the accessors below return references even when there is nothing to
// refer to. They make chains such as value["a"]["b"] work when "a" is missing.
const JsonValue kNull;
const std::vector<JsonValue> kNoItems;
const Text kNoText;
}  // namespace

// Tells a member that is present with the value null from one that is absent, which operator[]
// cannot.
bool JsonValue::Has(std::string_view key) const {
    for (const auto& [name, value] : members_)
        if (name == key) return true;
    return false;
}

int JsonValue::Int() const {
    // The range is checked before the cast, as converting a double that does not fit is undefined.
    // Both 2.5 and 3000000000 give 0.
    if (type_ != Type::Number || std::floor(number_) != number_ || number_ < INT_MIN || number_ > INT_MAX) return 0;
    return static_cast<int>(number_);
}

long long JsonValue::Truncated() const {
    // 2^63: every double below it in magnitude fits.
    constexpr double kLimit = 9223372036854775808.0;
    const double n = Number();
    // The cast drops the fraction toward zero: 12.9 gives 12 and -12.9 gives -12. A number such as
    // 1e19 is caught before the cast and gives 0.
    return n > -kLimit && n < kLimit ? static_cast<long long>(n) : 0;
}

const Text& JsonValue::String() const { return type_ == Type::String ? string_ : kNoText; }

const JsonValue& JsonValue::operator[](std::string_view key) const {
    // Repeated names are all stored in reading order, so searching from the back finds the last:
    // {"a": 1, "a": 2} gives 2. The search is linear.
    for (auto member = members_.rbegin(); member != members_.rend(); ++member)
        if (member->first == key) return member->second;
    return kNull;
}

const std::vector<JsonValue>& JsonValue::Items() const { return type_ == Type::Array ? items_ : kNoItems; }

// A recursive-descent parser with one position, `at_`, that moves forward over the text. Each
// method reads one construct from there and returns false at the first violation; nothing is
// rewound, so a false must be passed up to ParseJson, which discards whatever was read.
class JsonParser {
public:
    JsonParser(std::string_view text, int deepest) : s_(text), deepest_(deepest) {}

    bool Document(JsonValue& value) {
        SkipSpace();
        if (!Value(value, 0)) return false;
        SkipSpace();
        // Text left over after the value, such as a second document, makes the whole input
        // invalid.
        return at_ == s_.size();
    }

private:
    void SkipSpace() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) ++at_;
    }
    bool Take(char c) {
        if (at_ >= s_.size() || s_[at_] != c) return false;
        ++at_;
        return true;
    }
    bool Literal(std::string_view word) {
        // Near the end substr gives fewer characters, so a cut-off word compares unequal. Letters
        // directly after the word are not checked here; they fail where the caller expects a
        // comma, a bracket or the end.
        if (s_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    // Picks the construct by its first character; one that can start none of them goes to Number,
    // which refuses it. `depth` is the number of containers around the value, and the type is set
    // before the content is known to be valid.
    bool Value(JsonValue& v, int depth) {
        if (at_ >= s_.size()) return false;
        switch (s_[at_]) {
        case '{': return Object(v, depth + 1);
        case '[': return Array(v, depth + 1);
        case '"': v.type_ = JsonValue::Type::String; return String(v.string_);
        case 't': v.type_ = JsonValue::Type::Bool; v.boolean_ = true; return Literal("true");
        case 'f': v.type_ = JsonValue::Type::Bool; v.boolean_ = false; return Literal("false");
        case 'n': v.type_ = JsonValue::Type::Null; return Literal("null");
        default: v.type_ = JsonValue::Type::Number; return Number(v.number_);
        }
    }

    bool Object(JsonValue& v, int depth) {
        // The outermost container has depth 1, so a limit of 1 takes [1] and refuses [[1]]. This
        // also bounds the recursion, since each level adds a call to Value.
        if (depth > deepest_) return false;
        v.type_ = JsonValue::Type::Object;
        ++at_;
        SkipSpace();
        if (Take('}')) return true;
        for (;;) {
            SkipSpace();
            Text key;
            // After a comma a key must follow, so a trailing comma as in {"a": 1,} fails here.
            if (!String(key)) return false;
            SkipSpace();
            if (!Take(':')) return false;
            SkipSpace();
            JsonValue member;
            if (!Value(member, depth)) return false;
            // Keys are stored as UTF-8, the form in which lookups pass them.
            v.members_.emplace_back(ToUtf8(key), std::move(member));
            SkipSpace();
            if (Take('}')) return true;
            if (!Take(',')) return false;
        }
    }

    bool Array(JsonValue& v, int depth) {
        if (depth > deepest_) return false;
        v.type_ = JsonValue::Type::Array;
        ++at_;
        SkipSpace();
        if (Take(']')) return true;
        for (;;) {
            SkipSpace();
            JsonValue item;
            // A trailing comma fails here: the closing bracket is handed to Number, which finds no
            // digit.
            if (!Value(item, depth)) return false;
            v.items_.push_back(std::move(item));
            SkipSpace();
            if (Take(']')) return true;
            if (!Take(',')) return false;
        }
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, finite.
    bool Number(double& number) {
        // The grammar is scanned first because from_chars alone would accept forms that JSON
        // forbids, such as 01, inf or nan. The scan finds where the number ends, and from_chars
        // must then use up exactly that stretch.
        const size_t start = at_;
        Take('-');
        const auto digits = [this] {
            const size_t from = at_;
            while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
            return at_ - from;
        };
        if (Take('0')) {
            // A zero may be followed by a fraction or an exponent but not by another digit: 0.5
            // passes, 05 does not.
            if (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') return false;
        } else if (digits() == 0) {
            return false;
        }
        if (Take('.') && digits() == 0) return false;
        if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
            ++at_;
            if (!Take('+')) Take('-');
            if (digits() == 0) return false;
        }
        const auto [end, error] = std::from_chars(s_.data() + start, s_.data() + at_, number);
        // A number too large for a double, such as 1e999, is refused rather than read as infinity.
        return error == std::errc() && end == s_.data() + at_ && std::isfinite(number);
    }

    bool Hex4(char16_t& unit) {
        if (at_ + 4 > s_.size()) return false;
        unsigned value = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[at_++];
            // Shifts in four bits per digit: 00e9 goes through 0, 0, 0xE and 0xE9. `unit` is set
            // only when all four digits are valid.
            value <<= 4;
            if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
            else return false;
        }
        unit = static_cast<char16_t>(value);
        return true;
    }

    // One UTF-8 character, well formed (no overlong form, no surrogate, at most U+10FFFF).
    bool Utf8(Text& out) {
        const auto byte = [this](size_t k) { return static_cast<unsigned char>(s_[k]); };
        const unsigned lead = byte(at_);
        size_t length = 0;
        char32_t cp = 0, least = 0;
        // `least` is the smallest character that needs this length, used below to refuse overlong
        // forms. Lead bytes 0xC0 and 0xC1 could start nothing else and are left out.
        if (lead >= 0xC2 && lead <= 0xDF) length = 2, cp = lead & 0x1F, least = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF) length = 3, cp = lead & 0x0F, least = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4) length = 4, cp = lead & 0x07, least = 0x10000;
        else return false;
        if (at_ + length > s_.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            if ((byte(at_ + k) & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends
            // as 0x20AC.
            cp = (cp << 6) | (byte(at_ + k) & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        at_ += length;
        if (cp >= 0x10000) {
            // Splits the character into a surrogate pair: U+1F600 leaves 0xF600, whose upper ten
            // bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        return true;
    }

    bool String(Text& out) {
        if (!Take('"')) return false;
        for (;;) {
            if (at_ >= s_.size()) return false;
            const char c = s_[at_];
            if (c == '"') {
                ++at_;
                return true;
            }
            // The casts matter where char is signed: a byte from 0x80 up would be negative and be
            // taken for a control character. Control characters must come as escapes.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (static_cast<unsigned char>(c) >= 0x80) {
                // Called with `at_` still on the lead byte; Utf8 itself moves past the character.
                if (!Utf8(out)) return false;
                continue;
            }
            ++at_;
            if (c != '\\') {
                out += static_cast<char16_t>(c);
                continue;
            }
            if (at_ >= s_.size()) return false;
            const char escape = s_[at_++];
            switch (escape) {
            case '"': out += u'"'; break;
            case '\\': out += u'\\'; break;
            case '/': out += u'/'; break;
            case 'b': out += u'\b'; break;
            case 'f': out += u'\f'; break;
            case 'n': out += u'\n'; break;
            case 'r': out += u'\r'; break;
            case 't': out += u'\t'; break;
            case 'u': {
                // One UTF-16 code unit: a pair of escapes makes a pair, and a lone
                // surrogate stays as it was written.
                char16_t unit = 0;
                if (!Hex4(unit)) return false;
                out += unit;
                break;
            }
            default: return false;
            }
        }
    }

    // Only a view, so the text must outlive the parser; the values copy what they keep.
    std::string_view s_;
    int deepest_;
    // The next byte to read, at most s_.size(), where every check treats the text as ended.
    size_t at_ = 0;
};

bool ParseJson(std::string_view utf8, JsonValue& value, int deepest) {
    // The parser appends to the lists and texts it is given, so a reused value must be emptied
    // first.
    value = JsonValue();
    JsonParser parser(utf8, deepest);
    if (parser.Document(value)) return true;
    // Drops the part read before the error, so that a refused text leaves a null value and not
    // half a tree.
    value = JsonValue();
    return false;
}

}  // namespace tarnwick

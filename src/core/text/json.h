// SPDX-License-Identifier: MIT
#pragma once
// The one JSON writer and reader of tarnwick-cli and the application: the solve
// protocol's answers, the reports, the plan dump, the recovery index.
//
// The writer lays a document out in one of the forms that tarnwick-cli has always
// printed (see JsonLayout), numbers in their shortest form that reads back the same.
// The reader takes any JSON text. Both keep texts as UTF-16 code units: a lone
// surrogate, which a plan may hold and UTF-8 cannot, travels as a \u escape and is
// read back as it was. (Strict libraries refuse such an escape; that is why these
// few hundred lines are our own.)
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/text.h"

namespace tarnwick {

enum class JsonLayout {
    // All on one line: {"a": 1, "b": [{"c": 2}]}
    Inline,
    // The members of the outermost object on lines of their own, indented by two, and
    // every list of objects with one object a line, indented by two more each level.
    Lines,
    // Lines, with every line break and its indentation left out:
    // {"a": 1,"b": [{"c": 2},{"c": 3}]}
    OneLine,
    // Lines for the lists of objects only; the outermost object's members stay inline.
    Lists,
};

// How a text's characters that JSON escapes are written.
enum class JsonEscapes {
    Short,  // \" \\ \n \t ..., others as \u001f (what tarnwick-cli prints)
    Hex,    // \" and \\, every other as \u001F (the recovery index)
};

// Writes one JSON document, value by value. Keys and words are ASCII.
class JsonWriter {
public:
    // `indent`: the blanks before the outermost object's members on their lines, and
    // as many more for each level of a list on lines.
    explicit JsonWriter(JsonLayout layout = JsonLayout::Inline, int indent = 2, JsonEscapes escapes = JsonEscapes::Short)
        : layout_(layout), indent_(indent), escapes_(escapes) {}

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view key);

    JsonWriter& String(TextView text);
    JsonWriter& Word(std::string_view ascii);  // ASCII that needs no escape: "optimal", "2026-01-05"
    JsonWriter& Number(double value);          // null when not finite
    // A float's shortest text; JSON has no infinity, so one too large is the string "inf".
    JsonWriter& Float(float value);
    JsonWriter& Whole(long long value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    // Shorthands for a member.
    JsonWriter& String(std::string_view key, TextView text) { return Key(key).String(text); }
    JsonWriter& Word(std::string_view key, std::string_view ascii) { return Key(key).Word(ascii); }
    JsonWriter& Number(std::string_view key, double value) { return Key(key).Number(value); }
    JsonWriter& Whole(std::string_view key, long long value) { return Key(key).Whole(value); }
    JsonWriter& Bool(std::string_view key, bool value) { return Key(key).Bool(value); }
    // A number that only sometimes exists (a plan's profit): null when not `known`.
    JsonWriter& Number(std::string_view key, double value, bool known) {
        return known ? Number(key, value) : Key(key).Null();
    }

    // The document, ending in a line break.
    std::string Finish();

private:
    struct Open {
        bool array = false;
        bool lines = false;  // one member or item a line
        int count = 0;
    };
    void BeforeValue(bool object);
    void Escape(char16_t c);
    void Break(int indent);
    int ListDepth() const;

    JsonLayout layout_;
    int indent_;
    JsonEscapes escapes_;
    std::vector<Open> open_;
    std::string out_;
    bool afterKey_ = false;
};

// A JSON value as read.
class JsonValue {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    Type type() const { return type_; }
    bool IsNull() const { return type_ == Type::Null; }
    bool IsNumber() const { return type_ == Type::Number; }
    bool IsString() const { return type_ == Type::String; }
    bool IsArray() const { return type_ == Type::Array; }
    bool IsObject() const { return type_ == Type::Object; }
    bool Has(std::string_view key) const;

    // Read as the application has always read its answers (Qt's QJsonValue): a value of
    // another type gives the default.
    bool Bool() const { return type_ == Type::Bool && boolean_; }
    double Number() const { return type_ == Type::Number ? number_ : 0; }
    // A whole number within int's range; 0 for anything else.
    int Int() const;
    // The number without its fraction; 0 beyond long long's range.
    long long Truncated() const;
    const Text& String() const;
    // The member `key` (the last one of that name), or null.
    const JsonValue& operator[](std::string_view key) const;
    // The items of an array; none for anything else.
    const std::vector<JsonValue>& Items() const;

    friend bool ParseJson(std::string_view utf8, JsonValue& value, int deepest);

private:
    friend class JsonParser;
    Type type_ = Type::Null;
    bool boolean_ = false;
    double number_ = 0;
    Text string_;
    std::vector<JsonValue> items_;
    std::vector<std::pair<std::string, JsonValue>> members_;
};

// One JSON text, surrounded by white space at most, with arrays and objects nested
// `deepest` levels at most (as deep as Qt's reader goes by default); false when it is
// not one.
bool ParseJson(std::string_view utf8, JsonValue& value, int deepest = 1024);

}  // namespace tarnwick

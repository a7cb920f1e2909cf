// SPDX-License-Identifier: MIT
#include "planfile/recovery_index.h"

#include <cmath>

#include "text/json.h"

namespace tarnwick {
namespace {


// Deeper than any index, shallow enough for anything a file may hold.
constexpr int kDeepest = 65;

// A copy that is not there still gets its key, with null as the value. CopyField reads that null
// back as no copy, so an unset current or previous survives the round trip.
void PutCopy(JsonWriter& json, std::string_view key, const std::optional<RecoveryCopy>& copy) {
    json.Key(key);
    if (!copy) {
        json.Null();
        return;
    }
    json.BeginObject().String("file", FromUtf8(copy->file)).Whole("size", copy->size).EndObject();
}

// An absent key counts as success and leaves `out` alone, so the caller passes an empty Text. A
// value of another kind fails, and ParseRecoveryIndex then refuses the whole index.
bool StringField(const JsonValue& object, std::string_view key, Text& out) {
    const JsonValue& value = object[key];
    if (value.IsNull()) return true;  // absent: empty
    if (!value.IsString()) return false;
    out = value.String();
    return true;
}

// Milder than StringField: an entry that does not hold up costs only that copy, not the index. The
// lookups come before the IsObject check, so operator[] has to accept a value that is not an
// object.
std::optional<RecoveryCopy> CopyField(const JsonValue& object, std::string_view key) {
    const JsonValue& value = object[key];
    const JsonValue& file = value["file"];
    const JsonValue& size = value["size"];
    if (!value.IsObject() || !file.IsString() || !size.IsNumber()) return std::nullopt;
    const Text& name = file.String();
    // Only a plain name within the folder.
    if (name.empty() || name.front() == u'.' || name.find_first_of(u"/\\") != Text::npos ||
        name.find(u'\0') != Text::npos)
        return std::nullopt;
    const double bytes = size.Number();
    // Put as a negation so that NaN, which fails both comparisons, is refused too. Up to 9.0e15,
    // just under 2^53, a double holds whole numbers exactly and the cast fits int64_t. 1024
    // passes; 1024.5 is refused, since its floor is 1024.
    if (!(bytes >= 0 && bytes <= 9.0e15) || std::floor(bytes) != bytes) return std::nullopt;
    return RecoveryCopy{ToUtf8(name), static_cast<int64_t>(bytes)};
}

}  // namespace

std::string FormatRecoveryIndex(const RecoveryIndex& index) {
    JsonWriter json(JsonLayout::Lines, 4, JsonEscapes::Hex);
    json.BeginObject()
        .String("plan", index.planName)
        .String("path", index.originalPath)
        .String("changed", FromUtf8(index.changed))
        .String("keeper", FromUtf8(FormatOwner(index.keeper)));
    PutCopy(json, "current", index.current);
    PutCopy(json, "previous", index.previous);
    return json.EndObject().Finish();
}

std::optional<RecoveryIndex> ParseRecoveryIndex(std::string_view text) {
    // Checked before parsing, so that an oversized text costs no parse.
    if (text.size() > kRecoveryIndexLimit) return std::nullopt;
    JsonValue document;
    if (!ParseJson(text, document, kDeepest) || !document.IsObject()) return std::nullopt;
    RecoveryIndex index;
    Text changed, keeper;
    if (!StringField(document, "plan", index.planName) || !StringField(document, "path", index.originalPath) ||
        !StringField(document, "changed", changed) || !StringField(document, "keeper", keeper))
        return std::nullopt;
    // The plan, path and changed texts may be absent, but an index without a readable keeper is
    // refused.
    const auto owner = ParseOwner(ToUtf8(keeper));
    if (!owner) return std::nullopt;
    index.keeper = *owner;
    index.changed = ToUtf8(changed);
    index.current = CopyField(document, "current");
    index.previous = CopyField(document, "previous");
    return index;
}

}  // namespace tarnwick

// SPDX-License-Identifier: MIT
#include "rules/entry_rules.h"

#include "planfile/carried_text.h"
#include "text/number.h"

namespace tarnwick {

namespace {

// The top of uint16_t, the type of every count. CountValue returns one more than this to mean "too
// large".
constexpr uint16_t kLargestCount = 65535;

// The messages differ between the dialogs on purpose ("interger" in Add
// Production, "integer" in Edit Production); users know them as they are.
constexpr TextView kProductionInPlan = u"This production is already in the plan.";
// Used by both dialogs. Equal minimum and maximum are in order.
constexpr TextView kOrder = u"Maxmun can not be smaller than Mininum.";
constexpr TextView kMinimumTooLarge = u"Minimum number to make can not be larger than 65535.";
constexpr TextView kMaximumTooLarge = u"Maximum number to make can not be larger than 65535.";

// Views, not copies: the texts must live until the check returns. `empty` is read only for a
// required entry, so the Edit checks leave it blank.
struct CountMessages {
    TextView empty;
    TextView bad;
    TextView tooLarge;
};

struct AmountMessages {
    TextView empty;
    TextView bad;
};

// Trims and checks a count entry; fills `message` on failure. An optional entry
// that is empty after trimming is 0.
std::optional<uint16_t> CheckCount(TextView entry, bool required, const CountMessages& messages, Text& message) {
    const Text text = TrimEntry(entry);
    // Emptiness has to be tested first, because the empty text passes IsCountText. The digit test
    // in turn has to come before CountTooLarge, which takes every character for a digit.
    if (required && text.empty()) {
        message = messages.empty;
        return std::nullopt;
    }
    if (!IsCountText(text)) {
        message = messages.bad;
        return std::nullopt;
    }
    if (CountTooLarge(text)) {
        message = messages.tooLarge;
        return std::nullopt;
    }
    return ToCount(text);
}

// Same order as CheckCount, without an upper limit. An optional empty entry passes IsAmountText
// and becomes 0. `message` is written only on failure.
std::optional<float> CheckAmount(TextView entry, bool required, const AmountMessages& messages, Text& message) {
    const Text text = TrimEntry(entry);
    if (required && text.empty()) {
        message = messages.empty;
        return std::nullopt;
    }
    if (!IsAmountText(text)) {
        message = messages.bad;
        return std::nullopt;
    }
    return ToAmount(text);
}

// A typed text that a plan file would not give back unchanged after a save and an
// open is refused at its own field, after that field's other checks.
Text CarryMessage(TextView text, bool (*canCarry)(TextView), TextView field, TextView forbidden) {
    // The empty text means the entry can be carried. The length only chooses the wording after a
    // refusal, so a text that is both too long and holds a forbidden part is reported as too long.
    if (canCarry(text)) return {};
    if (text.size() > kMaxCarriedText) return Text(field) + u" is too long to be saved in a plan file.";
    return Text(field) + u" can not contain " + Text(forbidden) + u" or a line break.";
}

Text ProductionIdCarryMessage(TextView id) {
    return CarryMessage(id, CanCarryId, u"Production id", u"a double quote (\")");
}
Text ProductionNameCarryMessage(TextView name) {
    return CarryMessage(name, CanCarryProductionName, u"Production name", u"\"</name>\"");
}
Text ResourceIdCarryMessage(TextView id) { return CarryMessage(id, CanCarryId, u"Resource id", u"a double quote (\")"); }
Text ResourceNameCarryMessage(TextView name) {
    return CarryMessage(name, CanCarryMaterialName, u"Resource name", u"\"</\"");
}

// Walks the whole list, comparing with only ASCII case folded: "Bread" and "BREAD" are the same
// name.
bool NameInPlan(const ProductionList& productions, TextView name) {
    for (const Production* p = productions.head; p; p = p->next)
        if (SameKey(p->name, name)) return true;
    return false;
}

}  // namespace

Text TrimEntry(TextView text) { return Trimmed(text); }

bool HasOnlyChars(TextView text, TextView allowed) {
    for (char16_t c : text)
        if (allowed.find(c) == TextView::npos) return false;
    return true;
}

bool IsCountText(TextView text) { return HasOnlyChars(text, u"0123456789"); }

bool IsAmountText(TextView text) {
    // A second point is looked for only after the first one: "1.2.3" fails, while "5." and ".5"
    // pass. The empty text passes too, so a required entry needs its own test for that.
    if (!HasOnlyChars(text, u"0123456789.")) return false;
    const size_t point = text.find(u'.');
    return point == TextView::npos || text.find(u'.', point + 1) == TextView::npos;
}

namespace {
// The value of a digit text, stopping at 65536 so that any length is safe.
uint32_t CountValue(TextView text) {
    uint32_t value = 0;
    for (char16_t c : text) {
        // Cannot overflow: `value` is at most 65535 here, so the result is at most 655359. "70000"
        // runs 7, 70, 700, 7000, 70000 and returns 65536, whatever digits follow. Leading zeros do
        // no harm: "00012" is 12.
        value = value * 10 + static_cast<uint32_t>(c - u'0');
        if (value > kLargestCount) return kLargestCount + 1u;
    }
    return value;
}
}  // namespace

uint16_t ToCount(TextView text) {
    const uint32_t value = CountValue(text);
    return static_cast<uint16_t>(value > kLargestCount ? kLargestCount : value);
}

bool CountTooLarge(TextView text) { return CountValue(text) > kLargestCount; }

float ToAmount(TextView text) { return static_cast<float>(ParseDouble(text)); }

bool SameKey(TextView a, TextView b) { return EqualIgnoringAsciiCase(a, b); }

std::optional<float> CheckAmountEntry(TextView entry, TextView emptyMessage, TextView badMessage, Text& message) {
    // The empty message doubles as the switch between required and optional; there is no separate
    // flag.
    return CheckAmount(entry, !emptyMessage.empty(), {emptyMessage, badMessage}, message);
}

Text DuplicateResourceMessage(TextView id) {
    return Text(u"Resource ") + Text(id) +
           u" is already in the list. You can remove it first and then add it again with new data.";
}

Text CheckNewResource(const MaterialList& ingredients, TextView id) {
    // The list's ID index compares as SameKey does.
    return ingredients.FindById(id) ? DuplicateResourceMessage(id) : Text();
}

// Returns at the first failing step, so the order of the steps decides which message the user
// sees, and the outcome holds the values of the steps before it. The ID and name are stored before
// they are checked and so are set even when they are the ones refused.
AddProductionOutcome CheckAddProduction(const AddProductionEntries& entries, const ProductionList& planProductions) {
    AddProductionOutcome out;
    out.id = TrimEntry(entries.id);
    if (out.id->empty()) {
        out.message = u"Please input production id.";
        return out;
    }
    // Asked before the carry check, so an ID that is already in the plan gets that message first.
    // The name below follows the same order.
    if (planProductions.FindById(*out.id)) {
        out.message = kProductionInPlan;
        return out;
    }
    // Assigned whether or not there is a failure; an empty message means the step passed.
    out.message = ProductionIdCarryMessage(*out.id);
    if (!out.message.empty()) return out;
    out.name = TrimEntry(entries.name);
    if (out.name->empty()) {
        out.message = u"Please input production name.";
        return out;
    }
    if (NameInPlan(planProductions, *out.name)) {
        out.message = kProductionInPlan;
        return out;
    }
    out.message = ProductionNameCarryMessage(*out.name);
    if (!out.message.empty()) return out;
    out.minimum = CheckCount(entries.minimum, true,
                             {u"Please input minimum number to make.", u"Inputed minimum is not a interger.",
                              kMinimumTooLarge},
                             out.message);
    // A missing value is the sign of failure here, and CheckCount has then filled the message.
    if (!out.minimum) return out;
    out.maximum = CheckCount(entries.maximum, true,
                             {u"Please input maximum number to make.", u"Inputed maximum is not a interger.",
                              kMaximumTooLarge},
                             out.message);
    if (!out.maximum) return out;
    // Both counts stay set when this fails, though the message is not empty: 10 and 9 are refused
    // here, yet both are in the outcome.
    if (*out.maximum < *out.minimum) {
        out.message = kOrder;
        return out;
    }
    // Passes with price and cost unset, and without asking for resource rows. A caller must not
    // read those two values without testing them.
    if (entries.fromDatabase) return out;
    out.price = CheckAmount(entries.price, true, {u"Please input the price.", u"Inputed price is not a number."},
                            out.message);
    if (!out.price) return out;
    out.cost = CheckAmount(entries.cost, true, {u"Please input the cost.", u"Inputed cost is not a number."},
                           out.message);
    if (!out.cost) return out;
    if (entries.resourceRows < 1) out.message = u"Please input required resource.";
    return out;
}

// Price and cost come first here, before the counts, so with several bad entries the first message
// differs from the one Add Production gives.
EditProductionOutcome CheckEditProduction(const EditProductionEntries& entries) {
    EditProductionOutcome out;
    out.price = CheckAmount(entries.price, false, {{}, u"Inputed price is not a number."}, out.message);
    if (!out.price) return out;
    out.cost = CheckAmount(entries.cost, false, {{}, u"Inputed cost is not a number."}, out.message);
    if (!out.cost) return out;
    out.minimum =
        CheckCount(entries.minimum, false, {{}, u"Inputed minimum is not a integer.", kMinimumTooLarge}, out.message);
    if (!out.minimum) return out;
    out.maximum =
        CheckCount(entries.maximum, false, {{}, u"Inputed maximum is not a integer.", kMaximumTooLarge}, out.message);
    if (!out.maximum) return out;
    // Empty entries take part as 0: a minimum of 3 with an empty maximum is refused, while both
    // empty pass as 0 and 0.
    if (*out.maximum < *out.minimum) out.message = kOrder;
    return out;
}

namespace {
// Expects entries that are already trimmed, and gives the message of the first failing check or
// the empty text. The name is checked before the ID, the other way round from Add Production. Each
// amount is tested for emptiness first because IsAmountText accepts the empty text.
Text ResourceMessage(const ResourceOutcome& r) {
    if (r.name.empty()) return u"Please input resource name.";
    if (Text message = ResourceNameCarryMessage(r.name); !message.empty()) return message;
    if (r.id.empty()) return u"Please input resource id.";
    if (Text message = ResourceIdCarryMessage(r.id); !message.empty()) return message;
    if (r.required.empty()) return u"Please input required amount.";
    if (!IsAmountText(r.required)) return u"Inputed required amount is not a number.";
    if (r.available.empty()) return u"Please input available amount.";
    if (!IsAmountText(r.available)) return u"Inputed available amount is not a number.";
    return {};
}
}  // namespace

ResourceOutcome CheckResource(const ResourceEntries& entries) {
    ResourceOutcome out;
    // All four are trimmed before any check, so the outcome holds them even when the first check
    // fails.
    out.name = TrimEntry(entries.name);
    out.id = TrimEntry(entries.id);
    out.required = TrimEntry(entries.required);
    out.available = TrimEntry(entries.available);
    out.message = ResourceMessage(out);
    return out;
}

}  // namespace tarnwick

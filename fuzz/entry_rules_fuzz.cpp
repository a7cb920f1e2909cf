// SPDX-License-Identifier: MIT
// The dialogs' entry rules on any typed texts, against a model written from the
// rules' own tables: every function and every check sequence must give the model's
// values and the model's one message. Entries that pass are then saved as a
// production with its resource, and must come back from the plan file as they were
// entered, and give a workbook that a spreadsheet reads.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "plan_checks.h"
#include "planfile/carried_text.h"
#include "rules/entry_rules.h"

using namespace tarnwick;

namespace {

// --- The model -------------------------------------------------------------------

bool ModelSpace(char16_t c) {
    // The set holds no U+200B and no U+FEFF, though both are among the pieces for typed texts, so
    // a text made of them alone is not empty after trimming.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The end is cut first and then bounds the start, so a text of spaces alone gives an empty text:
// for a space and a tab, end falls to 0 and the second loop never runs.
Text ModelTrim(TextView t) {
    size_t end = t.size();
    while (end > 0 && ModelSpace(t[end - 1])) --end;
    size_t start = 0;
    while (start < end && ModelSpace(t[start])) ++start;
    return Text(t.substr(start, end - start));
}

// An empty text passes, as the loop finds nothing to refuse. Callers that need an entry must test
// for empty first.
bool ModelDigits(TextView t) {
    for (char16_t c : t)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Digits with at most one point, and no sign, exponent or comma. ".5", "5.", "." and the empty
// text all pass; "1.2.3" counts two points and fails.
bool ModelAmountText(TextView t) {
    int points = 0;
    for (char16_t c : t) {
        if (c == u'.') ++points;
        else if (c < u'0' || c > u'9') return false;
    }
    return points <= 1;
}

// The decimal value of a digit text, or 65536 for anything larger than 65535.
uint32_t ModelCount(TextView t) {
    // Leading zeros are skipped so that they do not count as length: "0000007" is 7, not a number
    // of seven digits.
    size_t i = 0;
    while (i < t.size() && t[i] == u'0') ++i;
    // Six digits without a leading zero are at least 100000, so the answer is known without
    // reading them. The loop below then reaches 99999 at most and can not overflow, however long
    // the typed text is.
    if (t.size() - i > 5) return 65536;
    uint32_t value = 0;
    for (; i < t.size(); ++i) value = value * 10 + uint32_t(t[i] - u'0');
    return value > 65535 ? 65536 : value;
}

// Only for texts that ModelAmountText accepts: these are all ASCII, so narrowing each character
// loses nothing. The empty text and "." hold no number for strtod, which then gives 0.
float ModelAmount(TextView t) {
    const std::string ascii(t.begin(), t.end());
    return static_cast<float>(std::strtod(ascii.c_str(), nullptr));  // the process stays in the "C" locale
}

// Only A to Z are folded, by adding 32, so "P1" equals "p1" while U+00C9 and U+00E9 stay different
// keys.
bool ModelSameKey(TextView a, TextView b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// The plan file's limits on typed IDs and names, with the dialogs' messages.
Text ModelCarry(TextView text, TextView forbidden, TextView field, TextView shown) {
    // An empty result means the text can be carried. A text of exactly kMaxCarriedText characters
    // still passes, and only the line feed counts as a line break here.
    if (text.find(u'\n') == TextView::npos && text.find(forbidden) == TextView::npos && text.size() <= kMaxCarriedText)
        return {};
    // Length is tested before content, so a text that is both too long and holds the forbidden
    // part gets the length message.
    if (text.size() > kMaxCarriedText) return Text(field) + u" is too long to be saved in a plan file.";
    return Text(field) + u" can not contain " + Text(shown) + u" or a line break.";
}

// The default, ok = false with no message, also stands for a step that was never reached. Same()
// then leaves the value out of the comparison.
struct Counted {
    bool ok = false;
    uint16_t value = 0;
    Text message;
};

// The order decides which message wins: empty, then not digits, then too large. " 0070000 " is
// trimmed, passes as digits, counts as 65536 and gets the tooLarge message. When the entry is not
// required, an empty one passes with the value 0.
Counted ModelCountStep(TextView entry, bool required, TextView empty, TextView bad, TextView tooLarge) {
    const Text t = ModelTrim(entry);
    if (required && t.empty()) return {false, 0, Text(empty)};
    if (!ModelDigits(t)) return {false, 0, Text(bad)};
    const uint32_t v = ModelCount(t);
    if (v > 65535) return {false, 0, Text(tooLarge)};
    return {true, static_cast<uint16_t>(v), {}};
}

struct Amounted {
    bool ok = false;
    float value = 0;
    Text message;
};

// Works like ModelCountStep but without an upper limit, so an amount is refused only for being
// empty where it is required or for its characters. A lone "." passes as 0.
Amounted ModelAmountStep(TextView entry, bool required, TextView empty, TextView bad) {
    const Text t = ModelTrim(entry);
    if (required && t.empty()) return {false, 0, Text(empty)};
    if (!ModelAmountText(t)) return {false, 0, Text(bad)};
    return {true, ModelAmount(t), {}};
}

// --- Typed texts -------------------------------------------------------------------

Text TypedText(FuzzedDataProvider& data) {
    // Pieces near the rules' edges, which random characters would seldom form: counts on both
    // sides of 65535, spaces of several kinds, markup that the plan file can not carry in some
    // fields, and a lone surrogate. Joining them gives further cases, such as "65535" and "0"
    // making 655350.
    static const std::vector<Text> kPieces = {
        u"0", u"1", u"7", u"9", u"00", u"65535", u"65536", u"99999", u"4294967296", u"1234567890123456789012345678901234567890",
        u".", u".5", u"5.", u"1.2.3", u"-", u"+", u"e", u"E3", u",", u"0x", u" ", u"\t", u"\n", u"\r", u"\u0085", u"\u00A0",
        u"\u2028", u"\u3000", u"\u200B", u"\uFEFF", u"a", u"A", u"z", u"Z", u"\u00E9", u"\u00C9", u"\"", u"</", u"</name>",
        u"<", u">", u"&", Text(1, u'\0'), u"\xD800", u"\U0001F600", u"P1", u"p1",
    };
    Text text;
    // Once the fuzzer's bytes run out the provider returns the lowest value of the range, so the
    // remaining entries become empty texts.
    for (uint32_t n = data.ConsumeIntegralInRange<uint32_t>(0, 8); n > 0; --n) {
        // The other branch appends any UTF-16 code unit, so a text need not be valid UTF-16 and
        // the rules must cope with that.
        if (data.ConsumeBool()) text += kPieces[data.ConsumeIntegralInRange<size_t>(0, kPieces.size() - 1)];
        else text += data.ConsumeIntegral<char16_t>();
    }
    return text;
}

// Compares each rule with the model on a. The text b serves only as the allowed characters for
// HasOnlyChars and as the second key for SameKey.
void CheckFunctions(const Text& a, const Text& b) {
    using fuzz::Check;
    Check(TrimEntry(a) == ModelTrim(a) ? "" : "TrimEntry", "function");
    Check(IsCountText(a) == ModelDigits(a) ? "" : "IsCountText", "function");
    Check(IsAmountText(a) == ModelAmountText(a) ? "" : "IsAmountText", "function");
    // With an empty a the loop finds nothing to refuse, so the expected answer is true even when b
    // is empty too.
    Check(HasOnlyChars(a, b) == [&] {
        for (char16_t c : a)
            if (b.find(c) == Text::npos) return false;
        return true;
    }() ? "" : "HasOnlyChars", "function");
    // The result must also be the same with the two keys exchanged.
    Check(SameKey(a, b) == ModelSameKey(a, b) && SameKey(a, b) == SameKey(b, a) ? "" : "SameKey", "function");
    // Counts are compared only for digit texts, as the model gives no meaning to others.
    if (ModelDigits(a)) {
        const uint32_t v = ModelCount(a);
        Check(CountTooLarge(a) == (v > 65535) ? "" : "CountTooLarge", "function");
        // ToCount is expected to stop at 65535 where the model returns its marker 65536, so
        // "99999" must give 65535.
        Check(ToCount(a) == (v > 65535 ? 65535 : v) ? "" : "ToCount", "function");
    }
    if (ModelAmountText(a)) {
        const float got = ToAmount(a), want = ModelAmount(a);
        // Equal infinities pass by ==, but a NaN never equals itself and needs its own test.
        Check(got == want || (std::isnan(got) && std::isnan(want)) ? "" : "ToAmount", "function");
    }
}

// Returns a fault text, empty when all is well, so that several results can be joined and given to
// one Check. A value is compared only if the model's step passed; what the rules set after a
// failed step is not looked at.
template <typename T>
std::string Same(const std::optional<T>& got, bool ok, const T& want, const char* what) {
    if (!ok) return "";
    if (!got) return std::string(what) + " is not set";
    return *got == want ? "" : std::string(what) + " differs";
}

}  // namespace

// All entries are drawn from the bytes before any check runs, in a fixed order. Moving or adding a
// draw changes what saved inputs mean.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);

    // A plan's productions for the duplicate checks.
    Plan plan;
    for (uint32_t n = data.ConsumeIntegralInRange<uint32_t>(0, 3); n > 0; --n) {
        auto* p = new Production;
        // Stored as typed, without trimming. The duplicate checks compare a trimmed entry with
        // this raw text, so an ID stored with a space at its end does not match the same ID
        // without it.
        p->id = TypedText(data);
        p->name = TypedText(data);
        plan.productions.Add(p);
    }

    AddProductionEntries add;
    add.id = TypedText(data);
    add.name = TypedText(data);
    add.minimum = TypedText(data);
    add.maximum = TypedText(data);
    add.price = TypedText(data);
    add.cost = TypedText(data);
    add.fromDatabase = data.ConsumeBool();
    // Zero to two rows cover both sides of the rule that asks for at least one.
    add.resourceRows = data.ConsumeIntegralInRange<int>(0, 2);
    ResourceEntries resource{TypedText(data), TypedText(data), TypedText(data), TypedText(data)};
    EditProductionEntries edit{TypedText(data), TypedText(data), TypedText(data), TypedText(data)};

    CheckFunctions(add.id, add.name);
    CheckFunctions(add.minimum, add.price);
    CheckFunctions(resource.required, resource.available);

    // The Add Production dialog's sequence, step by step.
    const AddProductionOutcome got = CheckAddProduction(add, plan.productions);
    Text message;
    const Text id = ModelTrim(add.id), name = ModelTrim(add.name);
    // The ID and the name are matched apart, so they may be found in two different productions.
    // Each has its own place in the sequence below.
    bool inPlan = false, nameInPlan = false;
    for (const Production* p = plan.productions.head; p; p = p->next) {
        inPlan = inPlan || ModelSameKey(p->id, id);
        nameInPlan = nameInPlan || ModelSameKey(p->name, name);
    }
    Counted minimum, maximum;
    Amounted price, cost;
    const Text idCarry = ModelCarry(id, u"\"", u"Production id", u"a double quote (\")");
    const Text nameCarry = ModelCarry(name, u"</name>", u"Production name", u"\"</name>\"");
    // The first rule that fails gives the message and ends the chain, so the order here is part of
    // what is tested. Steps after it keep ok = false and their values are not compared. With
    // minimum "5" and maximum "3" both counts pass, the comparison gives the message, and both
    // values are still checked. An entry from the database ends the chain before price, cost and
    // resources.
    if (id.empty()) message = u"Please input production id.";
    else if (inPlan) message = u"This production is already in the plan.";
    else if (!idCarry.empty()) message = idCarry;
    else if (name.empty()) message = u"Please input production name.";
    else if (nameInPlan) message = u"This production is already in the plan.";
    else if (!nameCarry.empty()) message = nameCarry;
    else if (!(minimum = ModelCountStep(add.minimum, true, u"Please input minimum number to make.",
                                       u"Inputed minimum is not a interger.",
                                       u"Minimum number to make can not be larger than 65535.")).ok)
        message = minimum.message;
    else if (!(maximum = ModelCountStep(add.maximum, true, u"Please input maximum number to make.",
                                       u"Inputed maximum is not a interger.",
                                       u"Maximum number to make can not be larger than 65535.")).ok)
        message = maximum.message;
    else if (maximum.value < minimum.value) message = u"Maxmun can not be smaller than Mininum.";
    else if (add.fromDatabase) message = u"";
    else if (!(price = ModelAmountStep(add.price, true, u"Please input the price.", u"Inputed price is not a number.")).ok)
        message = price.message;
    else if (!(cost = ModelAmountStep(add.cost, true, u"Please input the cost.", u"Inputed cost is not a number.")).ok)
        message = cost.message;
    else if (add.resourceRows < 1) message = u"Please input required resource.";
    // The wording is compared exactly, spelling included, so a message changed in the rules must
    // be changed here as well.
    fuzz::Check(got.message == message ? "" : "message " + ToUtf8(got.message) + " for " + ToUtf8(message), "add");
    // The joined text is empty only if all four values agree.
    fuzz::Check(Same(got.minimum, minimum.ok, minimum.value, "minimum") + Same(got.maximum, maximum.ok, maximum.value, "maximum") +
                    Same(got.price, price.ok, price.value, "price") + Same(got.cost, cost.ok, cost.value, "cost"),
                "add");

    // The Edit Production dialog's sequence: nothing required.
    const EditProductionOutcome edited = CheckEditProduction(edit);
    // Price and cost come before the counts here, unlike in the Add sequence. Empty entries pass
    // as 0, so a minimum of "5" with an empty maximum compares 0 with 5 and gets the message about
    // the maximum being smaller.
    Amounted ePrice, eCost;
    Counted eMin, eMax;
    Text editMessage;
    if (!(ePrice = ModelAmountStep(edit.price, false, u"", u"Inputed price is not a number.")).ok)
        editMessage = ePrice.message;
    else if (!(eCost = ModelAmountStep(edit.cost, false, u"", u"Inputed cost is not a number.")).ok)
        editMessage = eCost.message;
    else if (!(eMin = ModelCountStep(edit.minimum, false, u"", u"Inputed minimum is not a integer.",
                                     u"Minimum number to make can not be larger than 65535.")).ok)
        editMessage = eMin.message;
    else if (!(eMax = ModelCountStep(edit.maximum, false, u"", u"Inputed maximum is not a integer.",
                                     u"Maximum number to make can not be larger than 65535.")).ok)
        editMessage = eMax.message;
    else if (eMax.value < eMin.value) editMessage = u"Maxmun can not be smaller than Mininum.";
    fuzz::Check(edited.message == editMessage ? "" : "message " + ToUtf8(edited.message), "edit");
    fuzz::Check(Same(edited.minimum, eMin.ok, eMin.value, "minimum") + Same(edited.maximum, eMax.ok, eMax.value, "maximum") +
                    Same(edited.price, ePrice.ok, ePrice.value, "price") + Same(edited.cost, eCost.ok, eCost.value, "cost"),
                "edit");

    // The Resource Details dialog's sequence.
    const ResourceOutcome res = CheckResource(resource);
    const Text rName = ModelTrim(resource.name), rId = ModelTrim(resource.id);
    const Text rRequired = ModelTrim(resource.required), rAvailable = ModelTrim(resource.available);
    // Name comes before ID, and each field is finished before the next begins: a name that can not
    // be carried is reported even when the ID is empty.
    Text resourceMessage;
    const Text rNameCarry = ModelCarry(rName, u"</", u"Resource name", u"\"</\"");
    const Text rIdCarry = ModelCarry(rId, u"\"", u"Resource id", u"a double quote (\")");
    if (rName.empty()) resourceMessage = u"Please input resource name.";
    else if (!rNameCarry.empty()) resourceMessage = rNameCarry;
    else if (rId.empty()) resourceMessage = u"Please input resource id.";
    else if (!rIdCarry.empty()) resourceMessage = rIdCarry;
    else if (rRequired.empty()) resourceMessage = u"Please input required amount.";
    else if (!ModelAmountText(rRequired)) resourceMessage = u"Inputed required amount is not a number.";
    else if (rAvailable.empty()) resourceMessage = u"Please input available amount.";
    else if (!ModelAmountText(rAvailable)) resourceMessage = u"Inputed available amount is not a number.";
    fuzz::Check(res.message == resourceMessage ? "" : "message " + ToUtf8(res.message), "resource");
    // The trimmed entries must be handed back even when the check ends with a message.
    fuzz::Check(res.name == rName && res.id == rId && res.required == rRequired && res.available == rAvailable
                    ? "" : "trimmed entries", "resource");

    // What the dialogs accept is saved, and read back as entered.
    if (!got.Passed() || add.fromDatabase || !res.Passed()) return 0;
    // The optionals can be read here because an accepted entry passed every step of the model, and
    // Same() required each value to be set. Database entries have returned already, since their
    // price and cost are never checked.
    auto* production = new Production;
    production->id = id;
    production->name = name;
    production->minimum = *got.minimum;
    production->maximum = *got.maximum;
    production->price = *got.price;
    production->cost = *got.cost;
    auto* ingredient = new Material;
    ingredient->id = rId;
    ingredient->name = rName;
    ingredient->amountPerUnit = ToAmount(rRequired);
    ingredient->available = ToAmount(rAvailable);
    production->ingredients.Add(ingredient);
    Plan saved;
    // A fixed plan name, so that a fault found from here on comes from the entries.
    saved.name = u"entries";
    saved.productions.Add(production);
    auto* material = new Material;  // the resource also joins the plan's materials
    material->id = rId;
    material->name = rName;
    material->available = ToAmount(rAvailable);
    saved.materials.Add(material);
    const std::string file = fuzz::ScratchFolder() + "/entries.tkw";
    std::string reason;
    // A refusal by the writer is a fault here: whatever the dialogs accept must be within the plan
    // file's limits, so the two sets of limits have to change together.
    fuzz::Check(WritePlanFile(saved, FromUtf8(file), &reason) ? "" : reason, "saving accepted entries");
    fuzz::Check(testing::ReReadFault(saved, FromUtf8(file), testing::FileBytes(file)), "accepted entries read back");
    fuzz::Check(testing::WorkbookWriteFault(saved, fuzz::ScratchFolder() + "/entries.xml"), "workbook of accepted entries");
    return 0;
}

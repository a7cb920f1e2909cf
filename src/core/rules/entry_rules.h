// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <optional>

#include "model/production.h"
#include "text/text.h"

namespace tarnwick {

// Rules that turn the texts typed into the production and resource dialogs into
// values, or into the one message of the first check that fails. Pure functions:
// a dialog reads its controls' texts, calls the sequence for its OK button, shows
// `message` when it is not empty, and otherwise takes the values. Nothing here
// writes a text back into a control.
//
//   AddProductionEntries entries{idEdit, nameEdit, minEdit, maxEdit, priceEdit, costEdit,
//                                databaseBox, resourceRowCount};
//   const AddProductionOutcome outcome = CheckAddProduction(entries, plan.productions);
//   ... copy the values that are set into the pending production ...
//   if (!outcome.Passed()) { ShowEntryMessage(outcome.message); return; }

// Removes white space at both ends (C-locale white space, U+0085, U+00A0 and
// Unicode's White_Space above U+00FF); inner white space stays.
Text TrimEntry(TextView text);

// True when every character of `text` is in `allowed`; the empty text gives true.
bool HasOnlyChars(TextView text, TextView allowed);

// Only the digits 0-9: no sign, no blank, no separator.
bool IsCountText(TextView text);

// Only digits and at most one ".": no sign, no exponent, no comma.
bool IsAmountText(TextView text);

// The value of a text that passed IsCountText; the empty text gives 0. Values
// above 65535 do not fit a count and give 65535 (the sequences refuse them).
uint16_t ToCount(TextView text);

// True when a text that passed IsCountText stands for more than 65535.
bool CountTooLarge(TextView text);

// The value of a text that passed IsAmountText, read in double precision and
// rounded to float; the empty text and "." give 0.
float ToAmount(TextView text);

// Keys (production IDs and names, resource IDs) are equal when they match code
// unit for code unit with only A-Z and a-z folded.
bool SameKey(TextView a, TextView b);

// One amount typed outside the dialogs (the plan matrix, the materials list), with the
// messages the dialogs give for the same kind of value: trimmed; empty fails with
// `emptyMessage` (an empty `emptyMessage` gives 0 instead), a text that is no amount
// with `badMessage`. The message is set only on failure.
std::optional<float> CheckAmountEntry(TextView entry, TextView emptyMessage, TextView badMessage, Text& message);

// The messages of the resource and production entries, for such checks.
inline constexpr TextView kEmptyAvailableMessage = u"Please input available amount.";
inline constexpr TextView kBadAvailableMessage = u"Inputed available amount is not a number.";
inline constexpr TextView kBadRequiredMessage = u"Inputed required amount is not a number.";
inline constexpr TextView kEmptyPriceMessage = u"Please input the price.";
inline constexpr TextView kBadPriceMessage = u"Inputed price is not a number.";

// "Resource <id> is already in the list. ..." for `id` as given.
Text DuplicateResourceMessage(TextView id);

// The duplicate-resource message when `ingredients` already holds `id` (by
// SameKey, `id` as given, not trimmed), else the empty text.
Text CheckNewResource(const MaterialList& ingredients, TextView id);

// Each ID and name step ends with a check that a plan file carries the text back
// unchanged (planfile/carried_text.h): no line break in any of them, no double quote
// in an ID, no "</name>" in a production's name, no "</" in a resource's name.
//
// The Add Production dialog's OK. Steps, in order: ID required, not yet in the
// plan and carried; name required, not yet in the plan and carried; minimum and
// maximum required counts (at most 65535) with the maximum not below the minimum;
// then, unless the database box is checked, price and cost required amounts and at
// least one resource row.
struct AddProductionEntries {
    Text id;
    Text name;
    Text minimum;
    Text maximum;
    Text price;
    Text cost;
    bool fromDatabase = false;  // box "Retrieve The Following Data From Database"
    int resourceRows = 0;       // rows of the "Required Resources" list
};

// Each value is set once its step has run (the ID and name, trimmed, as soon as
// they are read; the numbers once their check passed), so a dialog that keeps
// what passed in its pending production copies exactly the set ones.
struct AddProductionOutcome {
    Text message;  // empty when every step passed
    std::optional<Text> id;
    std::optional<Text> name;
    std::optional<uint16_t> minimum;
    std::optional<uint16_t> maximum;
    std::optional<float> price;
    std::optional<float> cost;
    bool Passed() const { return message.empty(); }
};

AddProductionOutcome CheckAddProduction(const AddProductionEntries& entries, const ProductionList& planProductions);

// The Edit Production dialog's OK: price and cost optional amounts, minimum and
// maximum optional counts (an empty entry is 0, at most 65535), then their order.
struct EditProductionEntries {
    Text price;
    Text cost;
    Text minimum;
    Text maximum;
};

// Each value is set once its check passed.
struct EditProductionOutcome {
    Text message;  // empty when every step passed
    std::optional<float> price;
    std::optional<float> cost;
    std::optional<uint16_t> minimum;
    std::optional<uint16_t> maximum;
    bool Passed() const { return message.empty(); }
};

EditProductionOutcome CheckEditProduction(const EditProductionEntries& entries);

// The Resource Details dialog's OK: name and ID, required and carried, then the
// required amount and the available amount, both required. The amounts stay text;
// the caller converts them with ToAmount.
struct ResourceEntries {
    Text name;
    Text id;
    Text required;
    Text available;
};

// The four entries trimmed, whatever the outcome.
struct ResourceOutcome {
    Text message;  // empty when every step passed
    Text name;
    Text id;
    Text required;
    Text available;
    bool Passed() const { return message.empty(); }
};

ResourceOutcome CheckResource(const ResourceEntries& entries);

}  // namespace tarnwick

// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "model/plan.h"
#include "planfile/plan_file.h"

namespace tarnwick {

// Which texts a plan file carries unchanged through a save and an open.
//
// The plan file writes texts as they are, without escaping, and the reader cuts each
// value out of its line between a marker and a terminator. A text that holds its own
// terminator, or a line break, would be cut short or would shift every following line,
// so a save would lose it or leave a file that does not open. These checks tell such a
// text apart before it is stored; WritePlanFile refuses a plan that holds one.
//
// The rules, for the text as it is stored (a list trims IDs and names when it takes a
// record, so dialogs check the trimmed entry):
// - No text holds a line feed (U+000A). A lone carriage return is carried.
// - No text is longer than kMaxCarriedText code units, so that its line stays within
//   the reader's line limit.
// - An ID (plan material, production or ingredient) holds no double quote (U+0022).
// - A plan material's name holds no "</".
// - A production's or an ingredient's name holds no "</name>".
// - The plan's name (written into the root line, never read back) holds only what
//   every text may.
// Everything else is carried as it is: "<", ">", "&", other control characters, NUL,
// unpaired surrogates, characters that XML forbids.
//
// For the production and resource dialogs: check each typed ID with CanCarryId, a
// production's name with CanCarryProductionName, and a resource's name with
// CanCarryMaterialName: a resource typed into a production becomes both an ingredient
// and, when the plan lacks it, a plan material, so it must pass the stricter rule.

// The longest text that a plan file line carries, in UTF-16 code units: the reader's
// line limit less the longest markup that stands beside a text on its line.
inline constexpr size_t kMaxCarriedText = kMaxPlanFileLine - 24;

bool CanCarryId(TextView id);
bool CanCarryMaterialName(TextView name);
bool CanCarryProductionName(TextView name);  // also an ingredient's name
bool CanCarryPlanName(TextView name);

enum class PlanTextField {
    PlanName,
    MaterialId,
    MaterialName,
    ProductionId,
    ProductionName,
    IngredientId,
    IngredientName,
};

enum class CarryProblem {
    LineBreak,    // holds a line feed
    TooLong,      // longer than kMaxCarriedText
    DoubleQuote,  // an ID that holds a double quote
    NameEnd,      // a name that holds the reader's terminator ("</" or "</name>")
};

// The first text of a plan that a plan file cannot carry, and where it stands.
struct UncarriedText {
    PlanTextField field;
    CarryProblem problem;
    const Material* material = nullptr;      // the plan material or the ingredient
    const Production* production = nullptr;  // the production, also for an ingredient
};

// Looks at the plan's name, then the plan materials, then the productions with their
// ingredients, in list order; none when the whole plan is carried.
std::optional<UncarriedText> FindUncarriedText(const Plan& plan);

// An English sentence fragment for messages, such as: the name of production "P1"
// holds a line break, which a plan file cannot carry. Quoted IDs show only their
// first characters, with line breaks as blanks.
std::string DescribeUncarriedText(const UncarriedText& text);

}  // namespace tarnwick

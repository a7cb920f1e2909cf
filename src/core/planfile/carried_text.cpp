// SPDX-License-Identifier: MIT
#include "planfile/carried_text.h"

namespace tarnwick {

namespace {

// Decides whether a plan's texts can go unescaped into a plan file, and words the refusal when one
// cannot. Private checks return a text's first problem or nothing; the CanCarry functions and the
// walk over a whole plan both go through them, so a typed entry and a save meet the same rules.
// The walk stops at the first problem and returns pointers into the plan, which the message
// builder follows for the IDs, so those records must outlive the result.
bool HasLineBreak(TextView text) { return text.find(u'\n') != TextView::npos; }

// A text with both problems reports LineBreak, as that is looked for first; an empty text passes.
std::optional<CarryProblem> CommonProblem(TextView text) {
    if (HasLineBreak(text)) return CarryProblem::LineBreak;
    // Counts UTF-16 code units, so a character beyond U+FFFF counts twice; exactly kMaxCarriedText
    // units still pass.
    if (text.size() > kMaxCarriedText) return CarryProblem::TooLong;
    return std::nullopt;
}

std::optional<CarryProblem> IdProblem(TextView id) {
    if (auto problem = CommonProblem(id)) return problem;
    if (id.find(u'"') != TextView::npos) return CarryProblem::DoubleQuote;
    return std::nullopt;
}

// A plan material's name ends at the first "</" on its line.
std::optional<CarryProblem> MaterialNameProblem(TextView name) {
    if (auto problem = CommonProblem(name)) return problem;
    // Stricter than the production rule: "a</b" is refused here but passes as a production's name.
    if (name.find(u"</") != TextView::npos) return CarryProblem::NameEnd;
    return std::nullopt;
}

// A production's or an ingredient's name ends at the first "</name>".
std::optional<CarryProblem> ProductionNameProblem(TextView name) {
    if (auto problem = CommonProblem(name)) return problem;
    if (name.find(u"</name>") != TextView::npos) return CarryProblem::NameEnd;
    return std::nullopt;
}

// An ID as it may appear in a message: short, on one line.
std::string Quoted(TextView id) {
    constexpr size_t kShown = 40;
    Text shown(id.substr(0, kShown));
    for (char16_t& c : shown)
        if (c == u'\n' || c == u'\r') c = u' ';
    std::string out = "\"" + ToUtf8(shown);
    // An ID of 41 units shows its first 40 and then the dots, inside the closing quote; one of 40
    // shows whole.
    if (id.size() > kShown) out += "...";
    return out + "\"";
}

}  // namespace

bool CanCarryId(TextView id) { return !IdProblem(id); }
bool CanCarryMaterialName(TextView name) { return !MaterialNameProblem(name); }
bool CanCarryProductionName(TextView name) { return !ProductionNameProblem(name); }
bool CanCarryPlanName(TextView name) { return !CommonProblem(name); }

std::optional<UncarriedText> FindUncarriedText(const Plan& plan) {
    if (auto problem = CommonProblem(plan.name)) return UncarriedText{PlanTextField::PlanName, *problem};
    for (const Material* m = plan.materials.head; m; m = m->next) {
        if (auto problem = IdProblem(m->id)) return UncarriedText{PlanTextField::MaterialId, *problem, m};
        if (auto problem = MaterialNameProblem(m->name))
            return UncarriedText{PlanTextField::MaterialName, *problem, m};
    }
    for (const Production* p = plan.productions.head; p; p = p->next) {
        if (auto problem = IdProblem(p->id)) return UncarriedText{PlanTextField::ProductionId, *problem, nullptr, p};
        if (auto problem = ProductionNameProblem(p->name))
            return UncarriedText{PlanTextField::ProductionName, *problem, nullptr, p};
        for (const Material* i = p->ingredients.head; i; i = i->next) {
            // Both pointers are set, since an ingredient's ID is unique only within its own
            // production's list and the message must name the two.
            if (auto problem = IdProblem(i->id)) return UncarriedText{PlanTextField::IngredientId, *problem, i, p};
            if (auto problem = ProductionNameProblem(i->name))
                return UncarriedText{PlanTextField::IngredientName, *problem, i, p};
        }
    }
    return std::nullopt;
}

// The pointers are followed unchecked: a material field needs material set, a production field
// production, and an ingredient field both.
std::string DescribeUncarriedText(const UncarriedText& text) {
    std::string out;
    switch (text.field) {
    case PlanTextField::PlanName: out = "the plan's name"; break;
    case PlanTextField::MaterialId: out = "the ID of plan material " + Quoted(text.material->id); break;
    case PlanTextField::MaterialName: out = "the name of plan material " + Quoted(text.material->id); break;
    case PlanTextField::ProductionId: out = "the ID of production " + Quoted(text.production->id); break;
    case PlanTextField::ProductionName: out = "the name of production " + Quoted(text.production->id); break;
    case PlanTextField::IngredientId:
        out = "the ID of ingredient " + Quoted(text.material->id) + " of production " + Quoted(text.production->id);
        break;
    case PlanTextField::IngredientName:
        out = "the name of ingredient " + Quoted(text.material->id) + " of production " +
              Quoted(text.production->id);
        break;
    }
    switch (text.problem) {
    case CarryProblem::LineBreak: out += " holds a line break"; break;
    case CarryProblem::TooLong: out += " is longer than " + std::to_string(kMaxCarriedText) + " characters"; break;
    case CarryProblem::DoubleQuote: out += " holds a double quote"; break;
    case CarryProblem::NameEnd:
        // Only name checks report NameEnd, so a field other than MaterialName here means the
        // longer terminator.
        out += text.field == PlanTextField::MaterialName ? " holds \"</\"" : " holds \"</name>\"";
        break;
    }
    return out + ", which a plan file cannot carry";
}

}  // namespace tarnwick

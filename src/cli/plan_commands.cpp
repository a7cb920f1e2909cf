// SPDX-License-Identifier: MIT
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "command.h"
#include "export/workbook.h"
#include "model/demo_plan.h"
#include "planfile/plan_file.h"
#include "text/json.h"
#include "text/number.h"

namespace tarnwick::cli {

namespace {

// Implements the commands that work on a plan without solving it: each splits its arguments,
// checks the number of paths, loads or generates a Plan, and writes it as a plan file, a workbook
// or JSON. Wrong arguments end with kExitUsage before a plan is loaded or output is written, and a
// failed load or save ends with kExitFailure. Commands that write files call WarnIfLocked before
// loading or generating the plan.
int Resave(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> options;
    if (!SplitArguments(args, {}, paths, options)) return kExitUsage;
    if (paths.size() != 2) return UsageError("resave takes IN.tkw and OUT.tkw");
    // Saving a plan over itself is a resave in place; its workbook over it is not.
    if (WouldReplaceInput(ToUtf8(WorkbookPathFor(FromUtf8(paths[1]))), paths[0])) return kExitUsage;
    WarnIfLocked(paths[0]);
    // For a resave in place the first call has already covered this path.
    if (paths[1] != paths[0]) WarnIfLocked(paths[1]);
    Plan plan;
    if (!LoadPlan(paths[0], plan)) return kExitFailure;
    // The load has finished before the save starts, so both may use the same path.
    return SavePlanAndWorkbook(plan, paths[1]) ? kExitOk : kExitFailure;
}

int Export(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> options;
    if (!SplitArguments(args, {}, paths, options)) return kExitUsage;
    if (paths.empty() || paths.size() > 2) return UsageError("export takes IN.tkw and optionally OUT.xml");
    const std::string out = paths.size() == 2 ? paths[1] : ToUtf8(WorkbookPathFor(FromUtf8(paths[0])));
    // Checked for the derived name as well as for a given OUT.xml, since either could be the plan
    // itself.
    if (WouldReplaceInput(out, paths[0])) return kExitUsage;
    WarnIfLocked(paths[0]);
    Plan plan;
    if (!LoadPlan(paths[0], plan)) return kExitFailure;
    return SaveWorkbook(plan, out, paths[0]) ? kExitOk : kExitFailure;
}

// Every demo plan draws the same number of values, so skipping plans is skipping
// draws; the generator's step is affine, so n steps compose in log n.
void SkipDemoPlans(RandomSource& random, uint64_t plans) {
    // Must equal the number of draws GenerateDemoPlan makes, or --skip would start in the middle
    // of a plan.
    constexpr uint32_t kDrawsPerPlan = 195;
    uint64_t steps = plans * kDrawsPerPlan;  // the sequence repeats every 2^32 draws
    uint32_t a = 214013u, c = 2531011u;      // one step: x -> a x + c
    uint32_t totalA = 1u, totalC = 0u;       // steps so far: x -> totalA x + totalC
    // The low 32 bits stay right even if the product wrapped, because 2^64 is a multiple of 2^32.
    // In round k, counted from 0, a and c describe 2^k steps at once, and a set bit adds them to
    // the totals. Skipping one plan takes 195 = 128 + 64 + 2 + 1 steps: eight rounds, four of
    // which add.
    for (steps &= 0xFFFFFFFFu; steps; steps >>= 1) {
        if (steps & 1u) {
            totalA *= a;
            // Applies the current block after the steps so far: a (totalA x + totalC) + c.
            totalC = totalC * a + c;
        }
        // Doubles the block by applying it to itself, a (a x + c) + c. This needs the old a, so c
        // goes first: a = 3, c = 5 become c = 20, a = 9.
        c = c * a + c;
        a *= a;
    }
    // The 1u is the state the skipped steps are counted from; skipping nothing leaves the totals
    // at 1 and 0 and so resets to 1.
    random.Reset(totalA * 1u + totalC);
}

int Demo(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> options;
    if (!SplitArguments(args, {"--skip", "--name"}, paths, options)) return kExitUsage;
    if (paths.size() != 1) return UsageError("demo takes OUT.tkw");
    uint64_t skip = 0;
    Text name = PlanNameForPath(FromUtf8(paths[0]));
    for (const auto& [option, value] : options) {
        if (option == "--name") {
            name = FromUtf8(value);
            continue;
        }
        const char* end = value.data() + value.size();
        const auto result = std::from_chars(value.data(), end, skip);
        // Parsing stops at the first character that is no digit, so the end must be reached too:
        // "12x" yields 12 but is refused. A minus sign or a count beyond 64 bits sets an error.
        if (value.empty() || result.ec != std::errc() || result.ptr != end)
            return UsageError("--skip takes a count of plans, not " + value);
    }
    WarnIfLocked(paths[0]);
    RandomSource random;  // a fresh run's sequence
    SkipDemoPlans(random, skip);
    Plan plan;
    GenerateDemoPlan(plan, random);
    // Set after generation so that the name from the path or from --name is the one saved.
    plan.name = name;
    return SavePlanAndWorkbook(plan, paths[0]) ? kExitOk : kExitFailure;
}

std::string PlanJson(const Plan& plan) {
    JsonWriter json(JsonLayout::Lines);
    json.BeginObject().String("name", plan.name).Key("materials").BeginArray();
    for (const Material* m = plan.materials.head; m; m = m->next) {
        json.BeginObject().String("id", m->id).String("name", m->name);
        json.Key("price").Float(m->price).Key("available").Float(m->available);
        json.Key("amountPerUnit").Float(m->amountPerUnit).EndObject();
    }
    json.EndArray().Key("productions").BeginArray();
    for (const Production* p = plan.productions.head; p; p = p->next) {
        json.BeginObject().String("id", p->id).String("name", p->name).String("label", p->label);
        json.Key("cost").Float(p->cost).Key("price").Float(p->price);
        json.Whole("minimum", p->minimum).Whole("maximum", p->maximum).Key("ingredients").BeginArray();
        // Ingredients are Material nodes in the production's own list, written with the price and
        // amount available they hold themselves rather than those in plan.materials.
        for (const Material* i = p->ingredients.head; i; i = i->next) {
            json.BeginObject().String("id", i->id).String("name", i->name);
            json.Key("amountPerUnit").Float(i->amountPerUnit).Key("price").Float(i->price);
            json.Key("available").Float(i->available).EndObject();
        }
        json.EndArray().EndObject();
    }
    json.EndArray().EndObject();
    return json.Finish();
}

int Dump(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> options;
    if (!SplitArguments(args, {}, paths, options)) return kExitUsage;
    if (paths.size() != 1) return UsageError("dump takes IN.tkw");
    Plan plan;
    if (!LoadPlan(paths[0], plan)) return kExitFailure;
    return WriteStandardOutput(PlanJson(plan)) ? kExitOk : kExitFailure;
}

}  // namespace

std::vector<Command> PlanCommands() {
    return {
        {"resave", "resave IN.tkw OUT.tkw", "read a plan file, save it as OUT.tkw and its workbook beside it",
         Resave},
        {"export", "export IN.tkw [OUT.xml]", "write the plan's Solver workbook (default: IN with .xml for .tkw)",
         Export},
        {"demo", "demo OUT.tkw [--skip K] [--name NAME]",
         "save a fresh run's demo plan (after skipping K) and its workbook", Demo},
        {"dump", "dump IN.tkw", "print the plan as JSON", Dump},
    };
}

}  // namespace tarnwick::cli

// SPDX-License-Identifier: MIT
// sweep: the plan solved again at evenly spaced values of one material's amount
// available or one production's unit profit, a step a line.
#include <charconv>
#include <cmath>
#include <limits>

#include "protocol/answer_csv.h"
#include "protocol/answer_json.h"
#include "rules/entry_rules.h"
#include "solve_commands.h"
#include "text/number.h"
#include "text/text_table.h"

namespace tarnwick::cli {

namespace {

using protocol::SolveStatus;

std::string Fixed(double value) { return FormatFixed2(value, 0); }

// A finite number in the C locale, negative allowed.
bool ParseValue(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    return !text.empty() && result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

bool ParseSteps(const std::string& text, int& steps) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, steps);
    return !text.empty() && result.ec == std::errc() && result.ptr == end && steps >= 2;
}

std::string SweepStatusText(SolveStatus status) {
    switch (status) {
    case SolveStatus::Optimal: return "optimal";
    case SolveStatus::Infeasible: return "no plan possible";
    case SolveStatus::NotSolvable: return "cannot be solved";
    case SolveStatus::StoppedWithPlan: return "stopped, best found";
    case SolveStatus::StoppedWithoutPlan:
    case SolveStatus::Failed: return "stopped, no plan";
    }
    return "";
}

// Step i of `steps` from `from` to `to`, as a plan holding that value would have it:
// a float, to two decimals. Beyond the float's range the plan would hold an
// infinity, which cannot be solved.
double SweepValue(double from, double to, int steps, int i) {
    // Weighted so that far-apart ends cannot overflow between them.
    const double t = static_cast<double>(i) / (steps - 1);
    const double wanted = i == 0 ? from : i + 1 == steps ? to : from * (1 - t) + to * t;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const float held = std::fabs(wanted) <= std::numeric_limits<float>::max() ? static_cast<float>(wanted)
                       : wanted > 0                                           ? kInfinity
                                                                              : -kInfinity;
    return solver::WorkbookNumber(held);
}

const std::vector<std::string> kSweepHeader{"Step", "Value", "Result", "Total profit", "Plan changes"};

// The text table of a sweep, whose rows are printed as they are solved: its columns
// are as wide as the widest cell any step can have, worked out before the first.
// Step, value and total profit to the right.
TextTable SweepTextTable(const solver::PlanModel& model, const double* input, double from, double to, int steps) {
    TextTable table;
    for (size_t c : {0, 1, 3}) table.AlignRight(c);
    table.Fit(kSweepHeader);
    table.Widen(0, std::to_string(steps).size());
    // Every value lies between the two ends, and one beyond the float's range has
    // finite neighbours up to the float's largest.
    const double largest = solver::WorkbookNumber(std::numeric_limits<float>::max());
    double most = 0;
    for (const double end : {SweepValue(from, to, steps, 0), SweepValue(from, to, steps, steps - 1)}) {
        const double shown = std::isfinite(end) ? end : std::copysign(largest, end);
        table.Widen(1, DisplayWidth(Fixed(shown)));
        most = std::max(most, std::fabs(shown));
    }
    for (SolveStatus status : {SolveStatus::Optimal, SolveStatus::Infeasible, SolveStatus::NotSolvable,
                               SolveStatus::StoppedWithPlan, SolveStatus::StoppedWithoutPlan})
        table.Widen(2, SweepStatusText(status).size());
    // No total profit lies further from 0 than every production's profit at its
    // furthest bound; a sign may go before it.
    double profit = 0;
    for (const solver::ModelProduction& p : model.productions) {
        const double unit = &p.unitProfit == input ? most : std::fabs(p.unitProfit);
        profit += unit * std::max(std::abs(p.minimum), std::abs(p.maximum));
    }
    if (std::isfinite(profit)) table.Widen(3, DisplayWidth(Fixed(profit)) + 1);
    return table;
}

}  // namespace

// Re-solves the plan at evenly spaced values of one input, on a copy of its model:
// the plan and its file are never changed. Each step is written as soon as it is
// solved, in every form, so that a reader sees the sweep's progress line by line and
// a long sweep keeps nothing but the step before.
int Sweep(const std::vector<std::string>& args) {
    // In order, so that an option's value is never taken for a switch: a material may
    // have the ID "--csv".
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> options;
    if (!SplitArguments(args, {"--material", "--production", "--from", "--to", "--steps", "--time-limit"}, paths,
                        options, {"--json", "--csv"}))
        return kExitUsage;
    std::string material, production;
    bool json = false, csv = false, hasFrom = false, hasTo = false, hasSteps = false;
    double from = 0, to = 0;
    int steps = 0;
    solver::SolveOptions solveOptions;
    for (const auto& [option, value] : options) {
        if (option == "--json") json = true;
        else if (option == "--csv") csv = true;
        else if (option == "--material") material = value;
        else if (option == "--production") production = value;
        else if (option == "--from") {
            if (!(hasFrom = ParseValue(value, from))) return UsageError("--from takes a number, not " + value);
        } else if (option == "--to") {
            if (!(hasTo = ParseValue(value, to))) return UsageError("--to takes a number, not " + value);
        } else if (option == "--steps") {
            if (!(hasSteps = ParseSteps(value, steps))) return UsageError("--steps takes a whole number from 2, not " + value);
        } else if (!ParseSolveSeconds(value, solveOptions.timeLimitSeconds)) {
            return UsageError("--time-limit takes a number of seconds, not " + value);
        }
    }
    if (paths.size() != 1) return UsageError("sweep takes PLAN.tkw");
    if (json && csv) return UsageError("sweep takes --json or --csv, not both");
    if (material.empty() == production.empty()) return UsageError("sweep takes either --material ID or --production ID");
    if (!hasFrom || !hasTo || !hasSteps) return UsageError("sweep takes --from, --to and --steps");

    Plan plan;
    if (!LoadPlan(paths[0], plan)) return kExitFailure;
    solver::PlanModel model = solver::BuildModel(plan);
    double* input = nullptr;
    protocol::SweepHead head;
    head.planName = model.planName;
    head.material = !material.empty();
    head.from = from;
    head.to = to;
    head.steps = steps;
    for (auto& m : model.materials)
        if (!material.empty() && !input && SameKey(m.id, FromUtf8(material))) {
            input = &m.available;
            head.id = m.id;
            head.name = m.name;
        }
    for (auto& p : model.productions)
        if (!production.empty() && !input && SameKey(p.id, FromUtf8(production))) {
            input = &p.unitProfit;
            head.id = p.id;
            head.name = p.name;
        }
    if (!input)
        return UsageError(material.empty() ? "the plan has no production with the ID " + production
                                           : "the plan has no material with the ID " + material);
    for (const auto& p : model.productions) head.productions.push_back(p.id);

    const TextTable table = SweepTextTable(model, input, from, to, steps);
    std::string text;
    if (json) {
        text = protocol::SweepHeadJson(head);
    } else if (csv) {
        PutCsvRow(text, protocol::SweepCsvHeader(head.productions));
    } else {
        text = std::string(material.empty() ? "Unit profit of production " : "Amount available of material ") +
               OnOneLine(ToUtf8(head.name)) + " (ID " + OnOneLine(ToUtf8(head.id)) + ") from " + Fixed(from) +
               " to " + Fixed(to) + " in " + std::to_string(steps) + " steps\n\n" + table.Line(kSweepHeader);
    }
    if (!WriteStandardOutput(text)) return kExitFailure;

    int worstExit = kExitOk;
    bool written = true;
    {
        const CatchInterrupt interrupt;
        std::vector<int> lastMake;
        for (int i = 0; i < steps && written && !Interruption().Cancelled(); ++i) {
            *input = SweepValue(from, to, steps, i);
            const protocol::SolveAnswer answer = AnswerOf(model, solver::Solve(model, solveOptions, &Interruption()));
            protocol::SweepStep step;
            step.step = i + 1;
            step.value = *input;
            step.status = FromUtf8(protocol::StatusName(answer.status));
            step.hasPlan = answer.hasPlan;
            step.totalProfit = answer.totalProfit;
            step.bound = answer.bound;
            if (answer.hasPlan)
                for (const auto& p : answer.productions) step.make.push_back(p.numberToMake);
            step.planChanged = i > 0 && step.make != lastMake;
            lastMake = step.make;
            worstExit = protocol::WorseSweepExit(worstExit, answer.status);
            std::string line;
            if (json) {
                line = protocol::SweepStepJson(step);
            } else if (csv) {
                PutCsvRow(line, protocol::SweepCsvRow(step, head.productions.size()));
            } else {
                line = table.Line({std::to_string(step.step), Fixed(step.value), SweepStatusText(answer.status),
                                   step.hasPlan ? Fixed(step.totalProfit) : "", step.planChanged ? "*" : ""});
            }
            written = WriteStandardOutput(line);
        }
    }
    if (!json && !csv && written)
        written = WriteStandardOutput("\n* the numbers to make differ from the step before.\n");
    return written ? worstExit : kExitFailure;
}

}  // namespace tarnwick::cli

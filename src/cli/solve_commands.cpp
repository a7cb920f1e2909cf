// SPDX-License-Identifier: MIT
#include "solve_commands.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <limits>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>

#include "export/result_csv.h"
#include "rules/entry_rules.h"
#include "solver/model_files.h"
#include "solver/plan_solver.h"
#include "text/number.h"

namespace tarnwick::cli {

namespace {

using solver::PlanProblem;
using solver::SolveResult;
using solver::SolveStatus;

// Ctrl-C asks the search to stop and show the best plan found rather than losing it.
solver::CancelToken interrupted;

// Turns SIGINT into a Cancel for as long as it lives. CLP installs a SIGINT handler of
// its own while it solves a relaxation, which would swallow the signal there; so
// SIGINT is blocked in this thread, in every thread started after it and in every
// worker process forked, and one thread waits for it and cancels. Made before any
// other thread starts.
class InterruptToCancel {
public:
    InterruptToCancel() {
        sigemptyset(&interrupt_);
        sigaddset(&interrupt_, SIGINT);
        pthread_sigmask(SIG_BLOCK, &interrupt_, &previous_);
        waiter_ = std::thread([this] {
            int signal = 0;
            while (sigwait(&interrupt_, &signal) == 0 && !done_) interrupted.Cancel();
        });
    }
    ~InterruptToCancel() {
        done_ = true;
        pthread_kill(waiter_.native_handle(), SIGINT);
        waiter_.join();
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    InterruptToCancel(const InterruptToCancel&) = delete;
    InterruptToCancel& operator=(const InterruptToCancel&) = delete;

private:
    sigset_t interrupt_{};
    sigset_t previous_{};
    std::atomic<bool> done_{false};
    std::thread waiter_;
};

// For text meant for people. JSON uses Shortest instead, which loses no digits.
std::string Fixed(double value) { return FormatFixed2(value, 0); }

// JSON numbers: the shortest text that reads back to the same double.
std::string Shortest(double value) {
    // JSON has no infinity or NaN. PutRange counts on this to show an open side of a range as
    // null.
    if (!std::isfinite(value)) return "null";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A column of a text table, as wide as its widest cell (counted in characters).
struct Table {
    // The first row is the heading. A row may have fewer cells than `rightAligned` has entries but
    // never more, because Put uses the cell's position as an index into it.
    std::vector<std::vector<std::string>> rows;
    // One entry per column, so its size is also the number of columns.
    std::vector<bool> rightAligned;

    // Counts the bytes that start a character, leaving out UTF-8 continuation bytes, whose top two
    // bits are 10. "Käse" has 5 bytes, but the second byte of the ä is skipped, so its width is 4.
    // Counting bytes would push the columns after such a name out of line.
    static size_t Width(const std::string& utf8) {
        return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    }

    // Needs two passes, because the first row cannot be padded until the last one has been
    // measured.
    void Put(std::string& out) const {
        std::vector<size_t> widths(rightAligned.size(), 0);
        for (const auto& row : rows)
            for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Width(row[c]));
        for (const auto& row : rows) {
            std::string line;
            for (size_t c = 0; c < row.size(); ++c) {
                const std::string pad(widths[c] - Width(row[c]), ' ');
                if (c) line += "  ";
                // Numbers are padded in front, text behind. A left-aligned last cell gets no
                // padding, so lines do not end in blanks.
                line += rightAligned[c] ? pad + row[c] : row[c] + (c + 1 < row.size() ? pad : "");
            }
            out += line + "\n";
        }
    }
};

// Names may hold line breaks and tabs; a table cell shows them as blanks.
std::string Cell(TextView text) {
    // Replacing single bytes is sound in UTF-8, where bytes below 0x80 occur only as ASCII
    // characters, so no longer character can be broken.
    std::string out = ToUtf8(text);
    std::replace_if(out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    return out;
}

// A range in the planner's words; an unbounded side is left open.
std::string RangeText(const solver::ValueRange& range) {
    // An open side is an infinity. From minus infinity to 12.5 reads "up to" and the figure; with
    // both sides open it reads "any".
    const bool low = std::isfinite(range.low), high = std::isfinite(range.high);
    if (low && high) return Fixed(range.low) + " to " + Fixed(range.high);
    if (low) return "from " + Fixed(range.low);
    if (high) return "up to " + Fixed(range.high);
    return "any";
}

// Puts one conflicting limit into words, with the figure the user entered so that it can be found
// in the plan.
std::string ConflictMemberText(const solver::PlanModel& model, const solver::ConflictMember& member) {
    using Kind = solver::ConflictMember::Kind;
    // The member's index counts in a different list depending on its kind: materials for
    // MaterialLimit, productions for the other two. The kind must be checked before the index is
    // used.
    const auto index = static_cast<size_t>(member.index);
    if (member.kind == Kind::MaterialLimit) {
        const solver::ModelMaterial& m = model.materials[index];
        return "Material " + Cell(m.name) + " (ID " + Cell(m.id) + "): use no more than the " + Fixed(m.available) +
               " available";
    }
    const solver::ModelProduction& p = model.productions[index];
    const std::string head = "Production " + Cell(p.name) + " (ID " + Cell(p.id) + "): ";
    if (member.kind == Kind::Minimum) return head + "make at least the minimum of " + std::to_string(p.minimum);
    return head + "make no more than the maximum of " + std::to_string(p.maximum);
}

// Why no plan is possible, beyond the simple reasons: the limits that conflict.
std::string ConflictText(const solver::PlanModel& model, const SolveResult& result) {
    // Checked first, because in this case no set of limits conflicts as long as fractions are
    // allowed; the whole numbers are what fails, and a list of limits would mislead.
    if (result.wholeNumbersOnly)
        return "Every limit can be met with fractions of a unit, but no whole numbers to make meet them all at "
               "once.\n";
    // Nothing to add: the problems that ResultText has printed already give the reason.
    if (result.conflict.empty()) return {};
    std::string out = "These limits cannot all be met together; without any one of them the rest could be met "
                      "(allowing fractions of a unit):\n";
    for (const solver::ConflictMember& member : result.conflict) out += "  " + ConflictMemberText(model, member) + "\n";
    return out;
}

// First the outcome, then the tables. The three statuses without a plan return from inside the
// switch, so the code after it may take for granted that there are numbers to make.
std::string ResultText(const solver::PlanModel& model, const SolveResult& result) {
    std::string out;
    switch (result.status) {
    case SolveStatus::Optimal:
        out += "Optimal plan: total profit " + Fixed(result.totalProfit) + "\n";
        break;
    case SolveStatus::StoppedWithPlan:
        // The bound shows how much might still be gained: with a profit of 950 and a bound of
        // 1000, no plan can earn more than another 50.
        out += "Stopped before the optimum was proved. Best plan found: total profit " + Fixed(result.totalProfit) +
               " (no plan earns more than " + Fixed(result.bound) + ")\n";
        break;
    case SolveStatus::StoppedWithoutPlan:
        return "Stopped before any plan was found.\n";
    case SolveStatus::Infeasible:
        out += "No plan is possible:\n";
        for (const PlanProblem& problem : result.problems) out += "  " + Cell(problem.message) + "\n";
        // Only an infeasible plan gets the conflict text; one that cannot be solved has just its
        // problems listed.
        return out + ConflictText(model, result);
    case SolveStatus::NotSolvable:
        out += "The plan cannot be solved:\n";
        for (const PlanProblem& problem : result.problems) out += "  " + Cell(problem.message) + "\n";
        return out;
    }
    // Prices and ranges are separate flags, so either kind of column can be missing. Each optional
    // column must be added in the same order to the alignments, the heading and every row.
    const bool prices = result.hasSensitivity;
    if (!result.productions.empty()) {
        Table productions;
        // Six fixed columns. The entries here and the cells of the heading and rows must stay
        // equal in number, and optional columns are appended to both.
        productions.rightAligned = {false, false, true, true, true, true};
        productions.rows.push_back({"Production", "ID", "Make", "Minimum", "Maximum", "Unit profit"});
        if (prices) {
            productions.rightAligned.push_back(true);
            productions.rows.back().push_back("Reduced cost");
        }
        if (result.hasRanging) {
            productions.rightAligned.push_back(false);
            productions.rows.back().push_back("Unit profit range");
        }
        for (const auto& p : result.productions) {
            productions.rows.push_back({Cell(p.name), Cell(p.id), std::to_string(p.numberToMake),
                                        std::to_string(p.minimum), std::to_string(p.maximum), Fixed(p.unitProfit)});
            // The same two conditions as for the heading, in the same order; otherwise the cells
            // would stand under the wrong titles.
            if (prices) productions.rows.back().push_back(Fixed(p.reducedCost));
            if (result.hasRanging) productions.rows.back().push_back(RangeText(p.profitRange));
        }
        out += "\n";
        productions.Put(out);
    }
    if (!result.materials.empty()) {
        Table materials;
        // The last fixed column holds yes or no, so it is aligned as text.
        materials.rightAligned = {false, false, true, true, true, false};
        materials.rows.push_back({"Material", "ID", "Used", "Available", "Slack", "Binding"});
        if (prices) {
            materials.rightAligned.push_back(true);
            materials.rows.back().push_back("Shadow price");
        }
        if (result.hasRanging) {
            materials.rightAligned.push_back(false);
            materials.rows.back().push_back("Available range");
        }
        for (const auto& m : result.materials) {
            materials.rows.push_back({Cell(m.name), Cell(m.id), Fixed(m.used), Fixed(m.available), Fixed(m.slack),
                                      m.binding ? "yes" : "no"});
            if (prices) materials.rows.back().push_back(Fixed(m.shadowPrice));
            if (result.hasRanging) materials.rows.back().push_back(RangeText(m.availableRange));
        }
        out += "\n";
        materials.Put(out);
    }
    // The note matches the columns shown: the longer one explains the ranges, the shorter one only
    // the prices, and without either there is none.
    if (result.hasRanging)
        out += "\nReduced costs, shadow prices and ranges are those of the plan with whole numbers not required:\n"
               "a shadow price holds over its material's available range, and the same productions stay at their\n"
               "bounds over each unit profit range.\n";
    else if (prices)
        out += "\nReduced costs and shadow prices are those of the plan with whole numbers not required.\n";
    return out;
}

// These names are part of the JSON and CSV output that programs read, so changing one breaks its
// readers. SweepStatusText holds the wording for people. There is no default case, which lets a
// compiler warn when a status is added but not named here.
const char* StatusName(SolveStatus status) {
    switch (status) {
    case SolveStatus::Optimal: return "optimal";
    case SolveStatus::Infeasible: return "infeasible";
    case SolveStatus::NotSolvable: return "notSolvable";
    case SolveStatus::StoppedWithPlan: return "stoppedWithPlan";
    case SolveStatus::StoppedWithoutPlan: return "stoppedWithoutPlan";
    }
    return "";
}

// As with StatusName, these are names for programs to match on; the readable text is the problem's
// message.
const char* ProblemName(PlanProblem::Kind kind) {
    switch (kind) {
    case PlanProblem::Kind::MinimumAboveMaximum: return "minimumAboveMaximum";
    case PlanProblem::Kind::MaterialShort: return "materialShort";
    case PlanProblem::Kind::NoCombination: return "noCombination";
    case PlanProblem::Kind::NotFinite: return "notFinite";
    }
    return "";
}

// The key is written without escaping, so it must be plain text with no quote or backslash. Commas
// between fields are left to the caller.
void PutKey(std::string& out, const char* key) {
    out += '"';
    out += key;
    out += "\": ";
}

void PutText(std::string& out, const char* key, TextView value) {
    PutKey(out, key);
    PutJsonString(out, value);
}

void PutNumber(std::string& out, const char* key, double value) {
    PutKey(out, key);
    out += Shortest(value);
}

// A number that only a plan (or the relaxation's prices) gives: null without one, so
// that no reader takes a 0 for a plan that does not exist.
void PutKnown(std::string& out, const char* key, double value, bool known) {
    // Both branches write the key, so the object has the same fields whether or not the value is
    // known.
    if (known) return PutNumber(out, key, value);
    PutKey(out, key);
    out += "null";
}

// [low, high], null for an unbounded side; null as a whole when not known.
void PutRange(std::string& out, const char* key, const solver::ValueRange& range, bool known) {
    // Two kinds of null can appear here: [null, 12.5] is a range with no lower end, while a bare
    // null means that no range was worked out.
    PutKey(out, key);
    out += known ? "[" + Shortest(range.low) + ", " + Shortest(range.high) + "]" : "null";
}

const char* ConflictKindName(solver::ConflictMember::Kind kind) {
    switch (kind) {
    case solver::ConflictMember::Kind::MaterialLimit: return "material";
    case solver::ConflictMember::Kind::Minimum: return "minimum";
    case solver::ConflictMember::Kind::Maximum: return "maximum";
    }
    return "";
}

// "conflict": the limits that cannot all hold, each with its kind, ID and name;
// "wholeNumbersOnly": true when fractions of a unit would meet every limit.
void PutConflict(std::string& out, const solver::PlanModel& model, const SolveResult& result) {
    // Writes two fields without a comma after the second; ResultJson adds it before the next one.
    out += "\"conflict\": [";
    for (size_t i = 0; i < result.conflict.size(); ++i) {
        const solver::ConflictMember& member = result.conflict[i];
        const auto index = static_cast<size_t>(member.index);
        // Decides for this entry which of the model's two lists the index belongs to; the lines
        // below must not read the other one.
        const bool material = member.kind == solver::ConflictMember::Kind::MaterialLimit;
        out += i ? ",\n    {\"kind\": \"" : "\n    {\"kind\": \"";
        out += ConflictKindName(member.kind);
        out += "\", ";
        PutText(out, "id", material ? model.materials[index].id : model.productions[index].id);
        out += ", ";
        PutText(out, "name", material ? model.materials[index].name : model.productions[index].name);
        out += ", ";
        // The figure of the limit itself: the amount available, the minimum or the maximum,
        // according to the kind.
        PutNumber(out, "limit", material ? model.materials[index].available
                                         : member.kind == solver::ConflictMember::Kind::Minimum
                                               ? model.productions[index].minimum
                                               : model.productions[index].maximum);
        out += "}";
    }
    out += result.conflict.empty() ? "],\n  " : "\n  ],\n  ";
    out += "\"wholeNumbersOnly\": ";
    out += result.wholeNumbersOnly ? "true" : "false";
}

// What the reports need beyond the lists above, after them so that every earlier key
// stays where it was: the relaxation's total profit, whether its basis is degenerate,
// per production and material (list order) its numbers and the total profit at the
// ends of each range, the bound it holds a production at, and each production's
// limits with the other numbers to make held.
void PutReportData(std::string& out, const SolveResult& result) {
    const bool ranged = result.hasRanging;
    out += ",\n  ";
    PutKnown(out, "relaxationProfit", result.relaxationProfit, ranged);
    out += ",\n  \"degenerate\": ";
    out += !ranged ? "null" : result.degenerate ? "true" : "false";
    out += ",\n  \"relaxation\": ";
    if (!ranged) {
        out += "null";
    } else {
        out += "{\"productions\": [";
        for (size_t i = 0; i < result.productions.size(); ++i) {
            const auto& p = result.productions[i];
            out += i ? ",\n    {" : "\n    {";
            PutText(out, "id", p.id);
            out += ", ";
            PutNumber(out, "relaxedNumber", p.relaxedNumber);
            out += ", ";
            PutRange(out, "profitRangeTotalProfit", p.profitRangeTotalProfit, true);
            out += ", \"activeBound\": ";
            if (p.activeBound == solver::ProductionResult::Bound::None) {
                out += "null}";
                continue;
            }
            const bool minimum = p.activeBound == solver::ProductionResult::Bound::Minimum;
            out += "{\"kind\": \"";
            out += minimum ? "minimum" : "maximum";
            out += "\", ";
            PutNumber(out, "value", minimum ? p.minimum : p.maximum);
            out += ", ";
            PutNumber(out, "dual", p.boundDual);
            out += ", ";
            PutRange(out, "range", p.boundRange, true);
            out += ", ";
            PutRange(out, "rangeTotalProfit", p.boundRangeTotalProfit, true);
            out += "}}";
        }
        out += result.productions.empty() ? "], \"materials\": [" : "\n  ], \"materials\": [";
        for (size_t i = 0; i < result.materials.size(); ++i) {
            const auto& m = result.materials[i];
            out += i ? ",\n    {" : "\n    {";
            PutText(out, "id", m.id);
            out += ", ";
            PutNumber(out, "relaxedUse", m.relaxedUse);
            out += ", ";
            PutRange(out, "availableRangeTotalProfit", m.availableRangeTotalProfit, true);
            out += "}";
        }
        out += result.materials.empty() ? "]}" : "\n  ]}";
    }
    out += ",\n  \"limits\": ";
    if (!result.hasLimits) {
        out += "null";
        return;
    }
    out += "[";
    for (size_t i = 0; i < result.productions.size(); ++i) {
        const auto& p = result.productions[i];
        out += i ? ",\n    {" : "\n    {";
        PutText(out, "id", p.id);
        out += ", \"lowest\": " + std::to_string(p.lowestNumber) + ", \"highest\": " + std::to_string(p.highestNumber);
        out += ", ";
        PutNumber(out, "totalProfitAtLowest", p.totalProfitAtLowest);
        out += ", ";
        PutNumber(out, "totalProfitAtHighest", p.totalProfitAtHighest);
        out += "}";
    }
    out += result.productions.empty() ? "]" : "\n  ]";
}

std::string ResultJson(const solver::PlanModel& model, const SolveResult& result) {
    std::string out = "{\n  ";
    PutText(out, "plan", model.planName);
    out += ",\n  \"status\": \"";
    out += StatusName(result.status);
    out += "\",\n  \"problems\": [";
    for (size_t i = 0; i < result.problems.size(); ++i) {
        const PlanProblem& problem = result.problems[i];
        out += i ? ",\n    {" : "\n    {";
        out += "\"kind\": \"";
        out += ProblemName(problem.kind);
        out += "\", ";
        if (problem.production >= 0) {
            PutText(out, "production", model.productions[static_cast<size_t>(problem.production)].id);
            out += ", ";
        }
        if (problem.material >= 0) {
            PutText(out, "material", model.materials[static_cast<size_t>(problem.material)].id);
            out += ", ";
        }
        if (problem.kind == PlanProblem::Kind::MaterialShort) {
            PutNumber(out, "needed", problem.needed);
            out += ", ";
            PutNumber(out, "available", problem.available);
            out += ", ";
        }
        PutText(out, "message", problem.message);
        out += "}";
    }
    out += result.problems.empty() ? "],\n  " : "\n  ],\n  ";
    PutConflict(out, model, result);
    out += ",\n  ";
    PutKnown(out, "totalProfit", result.totalProfit, result.hasPlan);
    out += ",\n  ";
    PutKnown(out, "bound", result.bound, result.hasPlan);
    out += ",\n  \"sensitivity\": ";
    out += result.hasSensitivity ? "true" : "false";
    out += ",\n  ";
    PutNumber(out, "seconds", result.seconds);
    out += ",\n  ";
    PutNumber(out, "nodes", static_cast<double>(result.nodes));
    out += ",\n  \"productions\": [";
    for (size_t i = 0; i < result.productions.size(); ++i) {
        const auto& p = result.productions[i];
        out += i ? ",\n    {" : "\n    {";
        PutText(out, "id", p.id);
        out += ", ";
        PutText(out, "name", p.name);
        out += ", ";
        PutKnown(out, "numberToMake", p.numberToMake, result.hasPlan);
        out += ", \"minimum\": " + std::to_string(p.minimum);
        out += ", \"maximum\": " + std::to_string(p.maximum) + ", ";
        PutNumber(out, "unitProfit", p.unitProfit);
        out += ", ";
        PutKnown(out, "reducedCost", p.reducedCost, result.hasSensitivity);
        out += ", ";
        PutRange(out, "profitRange", p.profitRange, result.hasRanging);
        out += "}";
    }
    out += result.productions.empty() ? "],\n  \"materials\": [" : "\n  ],\n  \"materials\": [";
    for (size_t i = 0; i < result.materials.size(); ++i) {
        const auto& m = result.materials[i];
        out += i ? ",\n    {" : "\n    {";
        PutText(out, "id", m.id);
        out += ", ";
        PutText(out, "name", m.name);
        out += ", ";
        PutKnown(out, "used", m.used, result.hasPlan);
        out += ", ";
        PutNumber(out, "available", m.available);
        out += ", ";
        PutKnown(out, "slack", m.slack, result.hasPlan);
        out += ", \"binding\": ";
        out += !result.hasPlan ? "null" : m.binding ? "true" : "false";
        out += ", ";
        PutKnown(out, "shadowPrice", m.shadowPrice, result.hasSensitivity);
        out += ", ";
        PutRange(out, "availableRange", m.availableRange, result.hasRanging);
        out += "}";
    }
    out += result.materials.empty() ? "]" : "\n  ]";
    PutReportData(out, result);
    return out + "\n}\n";
}

// A CSV field as RFC 4180 asks: quoted when it holds a comma, a quote or a line
// break, with quotes doubled.
// The result as one table: a row for the plan, then a row per production and per
// material, each with the columns that apply to it.
std::string ResultCsv(const solver::PlanModel& model, const SolveResult& result) {
    // Three separate conditions decide which cells are filled: the plan gives quantities and
    // usage, sensitivity gives prices, and ranging gives the ranges.
    const bool plan = result.hasPlan, prices = result.hasSensitivity, ranges = result.hasRanging;
    ResultCsvWriter csv;
    // NAN stands for no total profit, since the parameter has to be given some number.
    csv.PlanRow(ToUtf8(model.planName), StatusName(result.status), plan ? result.totalProfit : NAN);
    for (const auto& p : result.productions) {
        // Declared before the row that is filled from them, so the converted texts outlive it and
        // are still there when the writer gets the row.
        const std::string id = ToUtf8(p.id), name = ToUtf8(p.name);
        CsvProductionRow row;
        row.id = id;
        row.name = name;
        // A field that does not apply is left as the row type initialises it instead of being set
        // to 0.
        if (plan) row.numberToMake = p.numberToMake;
        row.minimum = p.minimum;
        row.maximum = p.maximum;
        row.unitProfit = p.unitProfit;
        if (prices) row.reducedCost = p.reducedCost;
        if (ranges) {
            row.profitFrom = p.profitRange.low;
            row.profitTo = p.profitRange.high;
        }
        csv.ProductionRow(row);
    }
    for (const auto& m : result.materials) {
        const std::string id = ToUtf8(m.id), name = ToUtf8(m.name);
        CsvMaterialRow row;
        row.id = id;
        row.name = name;
        row.available = m.available;
        // Usage, slack and binding are measured against a plan, so they go together; the amount
        // available is input and is set in any case.
        if (plan) {
            row.used = m.used;
            row.slack = m.slack;
            row.binding = m.binding;
        }
        if (prices) row.shadowPrice = m.shadowPrice;
        if (ranges) {
            row.availableFrom = m.availableRange.low;
            row.availableTo = m.availableRange.high;
        }
        csv.MaterialRow(row);
    }
    return csv.Csv();
}

// The one place where a status becomes an exit code, used by both Solve and the ranking in
// WorseSweepExit. A plan that is impossible and one that cannot be solved share a code; the output
// tells them apart.
int ExitStatus(SolveStatus status) {
    switch (status) {
    case SolveStatus::Optimal: return kExitOk;
    case SolveStatus::Infeasible:
    case SolveStatus::NotSolvable: return kExitInfeasible;
    case SolveStatus::StoppedWithPlan: return kExitStoppedWithPlan;
    case SolveStatus::StoppedWithoutPlan: return kExitStoppedWithoutPlan;
    }
    // Reached only by a value outside the enumeration.
    return kExitFailure;
}

// A positive number of seconds, read in the C locale.
bool ParseSeconds(const std::string& text, double& seconds) {
    // The whole text must be a number: "2.5s" stops at the s, and "1e3" stops at the e because the
    // fixed format takes no exponent. "inf" does parse, so it takes the test for a finite value to
    // refuse it. `seconds` may have been written even when the result is false, so callers stop at
    // once.
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
    return !text.empty() && result.ec == std::errc() && result.ptr == end && std::isfinite(seconds) && seconds > 0;
}

// The --json result on one line: the pretty form breaks lines only between values,
// and a JSON string holds no raw line break, so dropping each break with the
// indentation after it changes nothing else.
std::string OneLine(const std::string& json) {
    // For example, a brace, a line break, two blanks and "plan" become the brace directly followed
    // by "plan". Blanks that do not follow a line break are kept, including those inside names.
    std::string out;
    for (size_t i = 0; i < json.size(); ++i) {
        if (json[i] != '\n') {
            out += json[i];
            continue;
        }
        while (i + 1 < json.size() && json[i + 1] == ' ') ++i;
    }
    // The break at the end of the input was dropped with the others, so exactly one is put back.
    return out + "\n";
}

// One line for each progress report, flushed at once: another program reads them
// while the search goes on.
void PutProgressLine(const solver::SolveProgress& progress) {
    // The search reports more often than anything a reader sees changes.
    static solver::SolveProgress last{-1, -1, false, 0, 0};
    if (progress.nodes == last.nodes && progress.hasPlan == last.hasPlan && progress.bestProfit == last.bestProfit &&
        progress.bound == last.bound)
        return;
    last = progress;
    std::string line = "{\"progress\": {";
    PutNumber(line, "seconds", progress.seconds);
    line += ", ";
    PutNumber(line, "nodes", static_cast<double>(progress.nodes));
    line += ", \"hasPlan\": ";
    line += progress.hasPlan ? "true" : "false";
    line += ", \"bestProfit\": ";
    line += progress.hasPlan ? Shortest(progress.bestProfit) : "null";
    line += ", ";
    PutNumber(line, "bound", progress.bound);
    // Which worker of the search found the plan, and when.
    line += ", \"foundBy\": ";
    if (progress.hasPlan && progress.foundBy) {
        line += "{\"worker\": ";
        PutJsonString(line, FromUtf8(progress.foundBy));
        line += ", ";
        PutNumber(line, "seconds", progress.foundAt);
        line += "}";
    } else {
        line += "null";
    }
    line += "}}\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

int Solve(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> options;
    if (!SplitArguments(args, {"--time-limit", "--progress"}, paths, options, {"--json", "--csv"})) return kExitUsage;
    bool json = false, csv = false, jsonLines = false;
    solver::SolveOptions solveOptions;
    for (const auto& [option, value] : options) {
        if (option == "--json") json = true;
        else if (option == "--csv") csv = true;
        else if (option == "--progress") {
            if (value != "json-lines")
                return UsageError("--progress takes the form --progress=json-lines, not --progress=" + value);
            jsonLines = true;
        } else if (!ParseSeconds(value, solveOptions.timeLimitSeconds)) {
            return UsageError("--time-limit takes a number of seconds, not " + value);
        }
    }
    if (int(json) + int(csv) + int(jsonLines) > 1)
        return UsageError("solve takes one of --json, --csv and --progress=json-lines");
    if (paths.size() != 1) return UsageError("solve takes PLAN.tkw");
    if (jsonLines) solveOptions.progress = PutProgressLine;
    // Caught from before the plan is read, so that an early Ctrl-C (or another
    // program's Cancel) still ends with a result rather than a killed process.
    std::optional<InterruptToCancel> cancelOnInterrupt(std::in_place);
    solver::PlanModel model;
    {
        // The model holds all the answer needs: the plan goes before the search takes its memory.
        Plan plan;
        if (!LoadPlan(paths[0], plan)) return kExitFailure;
        model = solver::BuildModel(plan);
    }
    const SolveResult result = solver::Solve(model, solveOptions, &interrupted);
    cancelOnInterrupt.reset();

    const std::string text = jsonLines ? OneLine(ResultJson(model, result))
                             : json    ? ResultJson(model, result)
                             : csv     ? ResultCsv(model, result)
                                       : ResultText(model, result);
    return WriteStandardOutput(text) ? ExitStatus(result.status) : kExitFailure;
}

// The plan path with its ".tkw" replaced by `extension`, or `extension` appended.
std::string DefaultOutput(const std::string& planPath, const std::string& extension) {
    // "a/plan.tkw" with ".lp" gives "a/plan.lp". The comparison is exact, so "a/plan.TKW" gives
    // "a/plan.TKW.lp", and a path that is nothing but ".tkw" keeps it and gives ".tkw.lp".
    // Checking the length first keeps the subtraction from going below zero.
    const std::string tkw = ".tkw";
    if (planPath.size() > tkw.size() && planPath.compare(planPath.size() - tkw.size(), tkw.size(), tkw) == 0)
        return planPath.substr(0, planPath.size() - tkw.size()) + extension;
    return planPath + extension;
}

int ExportModel(const std::vector<std::string>& args, const char* command, const std::string& extension,
                bool (*write)(const solver::PlanModel&, TextView, std::string*, const SafeFileOptions&)) {
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> options;
    if (!SplitArguments(args, {}, paths, options)) return kExitUsage;
    if (paths.empty() || paths.size() > 2)
        return UsageError(std::string(command) + " takes PLAN.tkw and optionally OUT" + extension);
    const std::string out = paths.size() == 2 ? paths[1] : DefaultOutput(paths[0], extension);
    if (WouldReplaceInput(out, paths[0])) return kExitUsage;
    Plan plan;
    if (!LoadPlan(paths[0], plan)) return kExitFailure;
    std::string reason;
    // The model holds every ID, name and number of the plan: no more readable than it.
    if (write(solver::BuildModel(plan), FromUtf8(out), &reason, NoWiderThan(FromUtf8(paths[0])))) return kExitOk;
    std::fprintf(stderr, "Writing %s failed: %s.\n", out.c_str(), reason.c_str());
    return kExitFailure;
}

int ExportLp(const std::vector<std::string>& args) { return ExportModel(args, "export-lp", ".lp", solver::WriteLpFile); }

int ExportMps(const std::vector<std::string>& args) {
    return ExportModel(args, "export-mps", ".mps", solver::WriteMpsFile);
}

// The exit status of a sweep is that of its worst step, stopped searches first:
// the worse of the status so far and that of the next step.
int WorseSweepExit(int worst, SolveStatus status) {
    // Ranks the codes explicitly instead of comparing their numbers. Optimal, infeasible, stopped
    // with a plan and optimal again rank 0, 1, 2 and 0, so that sweep ends with
    // kExitStoppedWithPlan. On equal ranks the earlier code stays.
    const int next = ExitStatus(status);
    const auto rank = [](int e) {
        return e == kExitStoppedWithoutPlan ? 3 : e == kExitStoppedWithPlan ? 2 : e == kExitInfeasible ? 1 : 0;
    };
    return rank(next) > rank(worst) ? next : worst;
}

// A finite number in the C locale, negative allowed.
bool ParseValue(const std::string& text, double& value) {
    // The same parse as ParseSeconds without the demand for a positive value: "-5.25" is accepted,
    // while "+5" and "1e3" are not.
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    return !text.empty() && result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// At least 2, because a sweep includes both ends and SweepValue divides by `steps - 1`. "10.5" is
// refused, as the parse stops at the point.
bool ParseSteps(const std::string& text, int& steps) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, steps);
    return !text.empty() && result.ec == std::errc() && result.ptr == end && steps >= 2;
}

// What the three output forms need for one step. Sweep fills it and drops it again before the next
// one.
struct SweepStep {
    int step = 0;       // from 1
    double value = 0;   // as the model holds it
    SolveResult result;
    bool planChanged = false;  // the numbers to make differ from the step before
};

// The wording for the text table. SweepTextTable measures each of these to set the column's width,
// so a new status must be added to its list as well.
std::string SweepStatusText(SolveStatus status) {
    switch (status) {
    case SolveStatus::Optimal: return "optimal";
    case SolveStatus::Infeasible: return "no plan possible";
    case SolveStatus::NotSolvable: return "cannot be solved";
    case SolveStatus::StoppedWithPlan: return "stopped, best found";
    case SolveStatus::StoppedWithoutPlan: return "stopped, no plan";
    }
    return "";
}

// One complete object per line, so a reader can handle each step as it arrives. The fields are the
// same with and without a plan, with null for what is missing.
std::string SweepStepJson(const SweepStep& s) {
    std::string out = "{\"step\": " + std::to_string(s.step) + ", ";
    PutNumber(out, "value", s.value);
    out += ", \"status\": \"";
    out += StatusName(s.result.status);
    out += "\", ";
    if (s.result.hasPlan) {
        PutNumber(out, "totalProfit", s.result.totalProfit);
        out += ", ";
        PutNumber(out, "bound", s.result.bound);
    } else {
        out += "\"totalProfit\": null, \"bound\": null";
    }
    out += ", \"planChanged\": ";
    out += s.planChanged ? "true" : "false";
    out += ", \"make\": ";
    // Null and an empty list differ: null means no plan, [] a plan with no productions.
    if (!s.result.hasPlan) {
        out += "null}\n";
        return out;
    }
    out += "[";
    // Only the counts are written. A reader matches them by position to the production IDs, which
    // Sweep prints once in its head line.
    for (size_t k = 0; k < s.result.productions.size(); ++k)
        out += (k ? ", " : "") + std::to_string(s.result.productions[k].numberToMake);
    out += "]}\n";
    return out;
}

// The six fixed cells follow the header that Sweep writes, then comes one cell per production in
// the result. Without a plan these are empty rather than left out, which keeps the later columns
// in place.
std::vector<std::string> SweepStepCsv(const SweepStep& s) {
    std::vector<std::string> row{std::to_string(s.step), CsvNumber(s.value), StatusName(s.result.status),
                                 s.result.hasPlan ? CsvNumber(s.result.totalProfit) : "",
                                 s.result.hasPlan ? CsvNumber(s.result.bound) : "", s.planChanged ? "yes" : "no"};
    for (const auto& p : s.result.productions) row.push_back(s.result.hasPlan ? std::to_string(p.numberToMake) : "");
    return row;
}

// Step i of `steps` from `from` to `to`, as a plan holding that value would have it:
// a float, to two decimals. Beyond the float's range the plan would hold an
// infinity, which cannot be solved.
double SweepValue(double from, double to, int steps, int i) {
    // Weighted so that far-apart ends cannot overflow between them.
    const double t = static_cast<double>(i) / (steps - 1);
    // The two ends are returned exactly, free of rounding in the weights. From 10 to 20 in 5
    // steps, i = 1 gives t = 0.25 and 10 * 0.75 + 20 * 0.25 = 12.5.
    const double wanted = i == 0 ? from : i + 1 == steps ? to : from * (1 - t) + to * t;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // The size is tested before the cast, because converting a double beyond the float's range has
    // no defined result in C++.
    const float held = std::fabs(wanted) <= std::numeric_limits<float>::max() ? static_cast<float>(wanted)
                       : wanted > 0                                           ? kInfinity
                                                                              : -kInfinity;
    // Returns the number as the model holds it, so the value shown for a step is the very one that
    // was solved.
    return solver::WorkbookNumber(held);
}

// Five columns, whose positions are fixed in two other places: SweepTable::Line chooses the
// alignment by index, and SweepTextTable sets the widths by index.
const std::vector<std::string> kSweepHeader{"Step", "Value", "Result", "Total profit", "Plan changes"};

// The text table of a sweep, whose rows are printed as they are solved: its columns
// are as wide as the widest cell any step can have, worked out before the first.
struct SweepTable {
    // One width per heading, so a line passed to Line may have at most that many cells.
    std::vector<size_t> widths;
    std::string Line(const std::vector<std::string>& cells) const {
        std::string line;
        for (size_t c = 0; c < cells.size(); ++c) {
            // A cell wider than foreseen gets no padding. Without the comparison the unsigned
            // subtraction would wrap around to a huge length.
            const std::string pad(widths[c] > Table::Width(cells[c]) ? widths[c] - Table::Width(cells[c]) : 0, ' ');
            if (c) line += "  ";
            // Step, value and total profit to the right; the last column unpadded.
            line += c == 2 ? cells[c] + pad : c == 4 ? cells[c] : pad + cells[c];
        }
        return line + "\n";
    }
};

// Measures what a step could print at most, since the rows go out one at a time and earlier ones
// cannot be widened later. Must be called before the sweep changes the model, though it finds the
// swept input by its address and not by its value.
SweepTable SweepTextTable(const solver::PlanModel& model, const double* input, double from, double to, int steps) {
    SweepTable table;
    for (const std::string& title : kSweepHeader) table.widths.push_back(Table::Width(title));
    // The last step has the highest number and so the most digits.
    table.widths[0] = std::max(table.widths[0], std::to_string(steps).size());
    // Every value lies between the two ends, and one beyond the float's range has
    // finite neighbours up to the float's largest.
    const double largest = solver::WorkbookNumber(std::numeric_limits<float>::max());
    double most = 0;
    for (const double end : {SweepValue(from, to, steps, 0), SweepValue(from, to, steps, steps - 1)}) {
        // An infinite end is measured as the largest finite float with the same sign, as a step
        // just inside the range may print a number that long.
        const double shown = std::isfinite(end) ? end : std::copysign(largest, end);
        table.widths[1] = std::max(table.widths[1], Table::Width(Fixed(shown)));
        // The largest size the swept value can take, needed below when it is a production's unit
        // profit.
        most = std::max(most, std::fabs(shown));
    }
    for (SolveStatus status : {SolveStatus::Optimal, SolveStatus::Infeasible, SolveStatus::NotSolvable,
                               SolveStatus::StoppedWithPlan, SolveStatus::StoppedWithoutPlan})
        table.widths[2] = std::max(table.widths[2], SweepStatusText(status).size());
    // No total profit lies further from 0 than every production's profit at its
    // furthest bound; a sign may go before it.
    double profit = 0;
    for (const solver::ModelProduction& p : model.productions) {
        // The address tells whether this is the production being swept, and if so its largest
        // value counts instead of the present one. In a sweep over a material no production
        // matches.
        const double unit = &p.unitProfit == input ? most : std::fabs(p.unitProfit);
        // With unit profits of 4 and 3 and maxima of 50 and 10, the sum is 200 + 30 = 230. Sizes
        // are added without signs, so losses cannot cancel gains and make the column too narrow.
        profit += unit * std::max(std::abs(p.minimum), std::abs(p.maximum));
    }
    // The extra 1 is for a minus sign. If the sum is not finite, the column keeps the width of its
    // title and longer cells simply run over.
    if (std::isfinite(profit)) table.widths[3] = std::max(table.widths[3], Table::Width(Fixed(profit)) + 1);
    return table;
}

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
        } else if (!ParseSeconds(value, solveOptions.timeLimitSeconds)) {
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
    TextView id, name;
    for (auto& m : model.materials)
        if (!material.empty() && !input && SameKey(m.id, FromUtf8(material))) {
            input = &m.available;
            id = m.id;
            name = m.name;
        }
    for (auto& p : model.productions)
        if (!production.empty() && !input && SameKey(p.id, FromUtf8(production))) {
            input = &p.unitProfit;
            id = p.id;
            name = p.name;
        }
    if (!input)
        return UsageError(material.empty() ? "the plan has no production with the ID " + production
                                           : "the plan has no material with the ID " + material);

    const SweepTable table = SweepTextTable(model, input, from, to, steps);
    std::string head;
    if (json) {
        head = "{";
        PutText(head, "plan", model.planName);
        head += ", \"vary\": \"";
        head += material.empty() ? "unitProfit" : "available";
        head += "\", ";
        PutText(head, "id", id);
        head += ", ";
        PutText(head, "name", name);
        head += ", ";
        PutNumber(head, "from", from);
        head += ", ";
        PutNumber(head, "to", to);
        head += ", \"steps\": " + std::to_string(steps) + ", \"productions\": [";
        for (size_t k = 0; k < model.productions.size(); ++k) {
            if (k) head += ", ";
            PutJsonString(head, model.productions[k].id);
        }
        head += "]}\n";
    } else if (csv) {
        std::vector<std::string> header{"Step", "Value", "Status", "Total profit", "Bound", "Plan changed"};
        for (const auto& p : model.productions) header.push_back(ToUtf8(p.id));
        PutCsvRow(head, header);
    } else {
        head = std::string(material.empty() ? "Unit profit of production " : "Amount available of material ") +
               Cell(name) + " (ID " + Cell(id) + ") from " + Fixed(from) + " to " + Fixed(to) + " in " +
               std::to_string(steps) + " steps\n\n" + table.Line(kSweepHeader);
    }
    if (!WriteStandardOutput(head)) return kExitFailure;

    std::optional<InterruptToCancel> cancelOnInterrupt(std::in_place);
    int worstExit = kExitOk;
    bool written = true;
    std::vector<int> lastMake;
    for (int i = 0; i < steps && written && !interrupted.Cancelled(); ++i) {
        *input = SweepValue(from, to, steps, i);
        SweepStep step;
        step.step = i + 1;
        step.value = *input;
        step.result = solver::Solve(model, solveOptions, &interrupted);
        std::vector<int> make;
        if (step.result.hasPlan)
            for (const auto& p : step.result.productions) make.push_back(p.numberToMake);
        step.planChanged = i > 0 && make != lastMake;
        lastMake = make;
        worstExit = WorseSweepExit(worstExit, step.result.status);
        std::string line;
        if (json) {
            line = SweepStepJson(step);
        } else if (csv) {
            PutCsvRow(line, SweepStepCsv(step));
        } else {
            line = table.Line({std::to_string(step.step), Fixed(step.value), SweepStatusText(step.result.status),
                               step.result.hasPlan ? Fixed(step.result.totalProfit) : "",
                               step.planChanged ? "*" : ""});
        }
        written = WriteStandardOutput(line);
    }
    cancelOnInterrupt.reset();
    if (!json && !csv && written)
        written = WriteStandardOutput("\n* the numbers to make differ from the step before.\n");
    return written ? worstExit : kExitFailure;
}

}  // namespace

std::string SolveResultText(const solver::PlanModel& model, const SolveResult& result) {
    return ResultText(model, result);
}
std::string SolveResultJson(const solver::PlanModel& model, const SolveResult& result) {
    return ResultJson(model, result);
}
std::string SolveResultCsv(const solver::PlanModel& model, const SolveResult& result) {
    return ResultCsv(model, result);
}
int SolveExitStatus(SolveStatus status) { return ExitStatus(status); }
bool ParseSolveSeconds(const std::string& text, double& seconds) { return ParseSeconds(text, seconds); }

SolveResult SolveAsSolveDoes(const Plan& plan, std::string& text) {
    std::optional<InterruptToCancel> cancelOnInterrupt(std::in_place);
    const solver::PlanModel model = solver::BuildModel(plan);
    SolveResult result = solver::Solve(model, solver::SolveOptions(), &interrupted);
    cancelOnInterrupt.reset();
    text = ResultText(model, result);
    return result;
}

// AllCommands adds these after the plan and database commands. ExportLp and ExportMps exist
// because an entry takes a plain function with one parameter, while ExportModel needs four.
std::vector<Command> SolveCommands() {
    return {
        {"solve", "solve PLAN.tkw [--json | --csv | --progress=json-lines] [--time-limit SECONDS]",
         "find how many of each production to make for the most profit", Solve},
        {"export-lp", "export-lp PLAN.tkw [OUT.lp]", "write the plan's model in CPLEX LP form (default: PLAN.lp)",
         ExportLp},
        {"export-mps", "export-mps PLAN.tkw [OUT.mps]", "write the plan's model in free MPS form (default: PLAN.mps)",
         ExportMps},
        {"sweep", "sweep PLAN.tkw --material|--production ID ...",
         "solve again over a range of a material's amount or a production's unit profit", Sweep},
    };
}

}  // namespace tarnwick::cli

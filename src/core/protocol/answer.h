// SPDX-License-Identifier: MIT
#pragma once
// The solve protocol: what `tarnwick-cli solve` and `tarnwick-cli sweep` answer, as
// the application reads it back. One definition for both sides of the process
// boundary; protocol/answer_json.h writes and reads it, protocol/answer_csv.h maps it
// to CSV. tarnwick-cli fills it from the solver's own result; the solver itself
// never sees it.
//
// Texts are of the type `String`: Text in the core and tarnwick-cli, QString in the
// application, which reads the answer straight into its own strings (TextsOf says how
// a type is made from Text and written as UTF-8).
//
// Version 1. A reader takes an answer without a version as version 1 and refuses a
// later one. Adding a key is no new version (readers pass over keys they do not
// know); changing what a key means is.
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace tarnwick::protocol {

inline constexpr int kVersion = 1;

// The exit status of tarnwick-cli. With 0, 3, 4 and 5 the answer is complete.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;             // a file could not be read or written
inline constexpr int kExitUsage = 2;               // the command line was wrong
inline constexpr int kExitInfeasible = 3;          // no plan is possible (or the plan's numbers cannot be solved)
inline constexpr int kExitStoppedWithPlan = 4;     // a limit or Ctrl-C stopped the search; the best plan is given
inline constexpr int kExitStoppedWithoutPlan = 5;  // stopped before any plan was found
bool IsAnswerStatus(int exitStatus);

enum class SolveStatus {
    Optimal,             // the best plan there is
    Infeasible,          // no plan keeps every bound and material; see problems
    NotSolvable,         // the plan holds numbers that are not finite; see problems
    StoppedWithPlan,     // a limit or Cancel stopped the search; the best plan found is given
    StoppedWithoutPlan,  // stopped before any plan was found
    // No answer came (a caller's word for a solver that failed; never written).
    Failed,
};
const char* StatusName(SolveStatus status);  // "optimal", ...; "" for Failed
bool ReadStatus(std::string_view name, SolveStatus& status);
int ExitStatusOf(SolveStatus status);
// A sweep's exit status is that of its worst step, stopped searches first: the worse
// of `worst` so far and that of the next step.
int WorseSweepExit(int worst, SolveStatus next);

template <typename String>
struct TextsOf;

template <>
struct TextsOf<Text> {
    static Text From(TextView text) { return Text(text); }
    static std::string Utf8(const Text& text) { return ToUtf8(text); }
};

// A closed range; an unbounded side is infinite.
struct Range {
    double low = -HUGE_VAL;
    double high = HUGE_VAL;
};

// Why no plan is possible, or why the plan cannot be solved.
template <typename String>
struct BasicProblem {
    enum class Kind { MinimumAboveMaximum, MaterialShort, NoCombination, NotFinite };
    Kind kind = Kind::NotFinite;
    std::optional<String> production;  // the ID of the production it is about, if one
    std::optional<String> material;    // the ID of the material, if one
    double needed = 0;                 // MaterialShort: what the minimums need
    double available = 0;              // MaterialShort
    String message;                    // for the planner

    // A problem reads as its message.
    operator const String&() const { return message; }
};

// One limit of a set that cannot all be met together.
template <typename String>
struct BasicConflictLimit {
    enum class Kind { Material, Minimum, Maximum };
    Kind kind = Kind::Material;
    String id;
    String name;
    double limit = 0;  // the amount available, the minimum or the maximum
};

enum class BoundKind { None, Minimum, Maximum };

template <typename String>
struct BasicProductionAnswer {
    String id;
    String name;
    int numberToMake = 0;  // with a plan
    int minimum = 0;
    int maximum = 0;
    double unitProfit = 0;
    // With sensitivity, of the linear relaxation (the plan with whole numbers not
    // required): what one more unit made would add to its total profit.
    double reducedCost = 0;
    // With the ranges: the unit profits over which its optimal basis stays optimal.
    std::optional<Range> profitRange;
    // With the ranges (the answer's hasRanging): the relaxation's number to make, its
    // total profit at each end of profitRange, and the minimum or maximum that it
    // holds this production at, whose dual holds over `boundRange` of the bound.
    double relaxedNumber = 0;
    Range profitRangeTotalProfit;
    BoundKind activeBound = BoundKind::None;
    double boundDual = 0;
    Range boundRange;
    Range boundRangeTotalProfit;
    // With the limits (the answer's hasLimits): with the other numbers to make held,
    // the fewest and the most of this production, and the total profit there.
    int lowestNumber = 0;
    int highestNumber = 0;
    double totalProfitAtLowest = 0;
    double totalProfitAtHighest = 0;
};

template <typename String>
struct BasicMaterialAnswer {
    String id;
    String name;
    double used = 0;  // with a plan
    double available = 0;
    double slack = 0;      // with a plan: available - used
    bool binding = false;  // with a plan: slack is about 0
    // With sensitivity, of the relaxation: what one more unit available would add.
    double shadowPrice = 0;
    // With the ranges: the amounts available over which the shadow price holds.
    std::optional<Range> availableRange;
    // With the ranges: what the relaxation uses, and its total profit at each end.
    double relaxedUse = 0;
    Range availableRangeTotalProfit;
};

// The result line of `tarnwick-cli solve --progress=json-lines`, the same as --json.
template <typename String>
struct BasicSolveAnswer {
    String planName;
    SolveStatus status = SolveStatus::StoppedWithoutPlan;
    std::vector<BasicProblem<String>> problems;  // Infeasible, NotSolvable
    // Infeasible: limits that cannot all hold even with fractions of a unit, while
    // without any one of them the others can; empty when not known.
    std::vector<BasicConflictLimit<String>> conflict;
    // Infeasible: every limit can hold with fractions of a unit, only not with whole numbers.
    bool wholeNumbersOnly = false;
    bool hasPlan = false;  // Optimal, StoppedWithPlan
    double totalProfit = 0;
    double bound = 0;  // the best profit still possible as far as was proved
    bool hasSensitivity = false;  // reducedCost and shadowPrice are set
    double seconds = 0;
    long long nodes = 0;
    std::vector<BasicProductionAnswer<String>> productions;  // the plan's list order
    std::vector<BasicMaterialAnswer<String>> materials;      // the plan's list order
    // The relaxation was ranged: the ranges and the relaxation's numbers are set, with
    // its total profit and whether its optimal basis is degenerate (a basic variable at
    // a bound, or a nonbasic one with a reduced cost of 0: other prices are as valid).
    bool hasRanging = false;
    double relaxationProfit = 0;
    bool degenerate = false;
    bool hasLimits = false;  // with a plan: lowestNumber ... totalProfitAtHighest are set
};

// A progress line, while the search goes on.
struct SolveProgress {
    double seconds = 0;     // since the solve began
    long long nodes = 0;    // branch-and-bound nodes so far
    bool hasPlan = false;   // a plan that keeps every bound and material has been found
    double bestProfit = 0;  // its total profit, when hasPlan
    double bound = 0;       // no plan can earn more than this
    std::string foundBy;    // with a plan: the worker of the search that found it ("" unknown)
    double foundAt = 0;     // and when, in seconds since the solve began
};

// The first line of `tarnwick-cli sweep --json`: what is varied, and over what.
template <typename String>
struct BasicSweepHead {
    String planName;
    bool material = true;  // the amount available of a material; else a production's unit profit
    String id;
    String name;
    double from = 0;
    double to = 0;
    int steps = 0;
    std::vector<String> productions;  // the IDs, in the order of each step's numbers to make
};

// One step of a sweep, a line each.
template <typename String>
struct BasicSweepStep {
    int step = 0;       // from 1
    double value = 0;   // as the plan would hold it
    String status;      // as the solver wrote it: "optimal", ...
    bool hasPlan = false;
    double totalProfit = 0;  // with a plan
    double bound = 0;        // with a plan
    bool planChanged = false;  // the numbers to make differ from the step before
    std::vector<int> make;     // with a plan: the numbers to make, in the head's order
};

// What a line of an answer is, as read (protocol/answer_json.h).
enum class LineKind { Progress, Result, Unreadable };
enum class SweepLineKind { Head, Step, Unreadable };

// One production's row of a published plan: its numbers to make and its share of the
// plan's profit, number to make x unit profit. The rows add up to the total profit.
template <typename String>
struct BasicPublishedRow {
    String productionId;
    int numberToMake = 0;
    double totalProfit = 0;
};

template <typename String>
std::vector<BasicPublishedRow<String>> PublishedRows(const BasicSolveAnswer<String>& answer) {
    std::vector<BasicPublishedRow<String>> rows;
    rows.reserve(answer.productions.size());
    for (const auto& p : answer.productions) rows.push_back({p.id, p.numberToMake, p.numberToMake * p.unitProfit});
    return rows;
}

using Problem = BasicProblem<Text>;
using ConflictLimit = BasicConflictLimit<Text>;
using ProductionAnswer = BasicProductionAnswer<Text>;
using MaterialAnswer = BasicMaterialAnswer<Text>;
using SolveAnswer = BasicSolveAnswer<Text>;
using SweepHead = BasicSweepHead<Text>;
using SweepStep = BasicSweepStep<Text>;
using PublishedRow = BasicPublishedRow<Text>;

}  // namespace tarnwick::protocol

// SPDX-License-Identifier: MIT
#pragma once
#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

#include "solver/plan_model.h"
#include "solver/search_parameters.h"

namespace tarnwick::solver {

// Asks a running Solve to stop; it then returns the best plan found so far. May be
// set from any thread.
class CancelToken {
public:
    void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> cancelled_{false};
};

struct SolveProgress {
    double seconds = 0;       // since Solve began
    long long nodes = 0;      // branch-and-bound nodes so far
    bool hasPlan = false;     // a plan that keeps every bound and material has been found
    double bestProfit = 0;    // its total profit, when hasPlan
    double bound = 0;         // no plan can earn more than this
    // The worker of the portfolio that found that plan (WorkerName), and when, in
    // seconds since Solve began; null when not known.
    const char* foundBy = nullptr;
    double foundAt = 0;
};

// What the planner asks of a solve. How the search runs is in `search`.
struct SolveOptions {
    double timeLimitSeconds = 0;   // wall-clock; 0 for none
    long long nodeLimit = 0;       // 0 for none
    // Stop once the best plan is within this fraction of the bound (0.01 accepts a
    // plan within 1 %); 0 proves the optimum.
    double relativeGap = 0;
    // Off, the solve runs in one process: no worker joins its branch and bound.
    bool secondSearch = true;
    SearchParameters search;
    // Called on the solving thread, at most about ten times a second and whenever a
    // better plan is found. Keep it short; it must not touch the plan.
    std::function<void(const SolveProgress&)> progress;
};

enum class SolveStatus {
    Optimal,             // the best plan there is
    Infeasible,          // no plan keeps every bound and material; see problems
    NotSolvable,         // the plan holds numbers that are not finite; see problems
    StoppedWithPlan,     // a limit or Cancel stopped the search; the best plan found is given
    StoppedWithoutPlan,  // stopped before any plan was found
};

// A closed range of a value; an unbounded side is infinite.
struct ValueRange {
    double low = -HUGE_VAL;
    double high = HUGE_VAL;
};

struct ProductionResult {
    Text id;
    Text name;
    int numberToMake = 0;
    int minimum = 0;
    int maximum = 0;
    double unitProfit = 0;
    // With integrality dropped: how much the total profit would change per extra
    // unit made (0 for a production the relaxation makes between its bounds).
    double reducedCost = 0;
    // With integrality dropped: the unit profits over which the relaxation's optimal
    // basis stays optimal.
    ValueRange profitRange;
    // With integrality dropped (set with the ranges): the relaxation's number to make,
    // fractions and all, and its total profit at each end of profitRange (infinite
    // where the profit grows without end).
    double relaxedNumber = 0;
    ValueRange profitRangeTotalProfit;
    // The minimum or maximum that the relaxation makes exactly (a minimum only when it
    // is above 0): its dual, what one unit more of the bound adds to the relaxation's
    // total profit, holds over `range` of the bound, with the total profit at each end.
    enum class Bound { None, Minimum, Maximum };
    Bound activeBound = Bound::None;
    double boundDual = 0;
    ValueRange boundRange;
    ValueRange boundRangeTotalProfit;
    // With the other numbers to make as they are (set with hasLimits): the fewest and
    // the most of this production the plan can make, and its total profit there.
    int lowestNumber = 0;
    int highestNumber = 0;
    double totalProfitAtLowest = 0;
    double totalProfitAtHighest = 0;
};

struct MaterialResult {
    Text id;
    Text name;
    double used = 0;
    double available = 0;
    double slack = 0;         // available - used
    bool binding = false;     // slack is about 0
    // With integrality dropped: how much the total profit would rise per extra unit
    // available (0 for a material that is not used up).
    double shadowPrice = 0;
    // With integrality dropped: the amounts available over which the shadow price holds.
    ValueRange availableRange;
    // With integrality dropped (set with the ranges): what the relaxation uses, and its
    // total profit at each end of availableRange.
    double relaxedUse = 0;
    ValueRange availableRangeTotalProfit;
};

// One limit of a plan that takes part in a conflict.
struct ConflictMember {
    enum class Kind {
        MaterialLimit,  // material `index`: use at most what is available
        Minimum,        // production `index`: make at least its minimum
        Maximum,        // production `index`: make at most its maximum
    };
    Kind kind = Kind::MaterialLimit;
    int index = 0;
};

struct SolveResult {
    SolveStatus status = SolveStatus::StoppedWithoutPlan;
    std::vector<PlanProblem> problems;      // Infeasible, NotSolvable
    bool hasPlan = false;                   // Optimal, StoppedWithPlan
    double totalProfit = 0;
    double bound = 0;                       // the best profit still possible as far as was proved
    std::vector<ProductionResult> productions;  // the plan's list order
    std::vector<MaterialResult> materials;      // the plan's list order
    bool hasSensitivity = false;            // the relaxation was solved; reducedCost, shadowPrice are set
    bool hasRanging = false;                // profitRange, availableRange are set
    // With the ranges: the relaxation's total profit, and whether its optimal basis is
    // degenerate (a basic variable at a bound, or a nonbasic one with a reduced cost
    // of 0), so that other prices are equally valid.
    double relaxationProfit = 0;
    bool degenerate = false;
    bool hasLimits = false;                 // with a plan: lowestNumber ... totalProfitAtHighest are set
    // Infeasible: limits that cannot all hold even with fractions of a unit, while
    // without any one of them the others can; empty when not known.
    std::vector<ConflictMember> conflict;
    // Infeasible: every limit can hold with fractions of a unit, only not with whole numbers.
    bool wholeNumbersOnly = false;
    double seconds = 0;
    long long nodes = 0;     // of every tree search
    int searches = 1;        // the processes that searched: 1, and each worker that joined in one of its own
};

// Solves the model on the calling thread, which may be a worker: the model is the
// only input. Run one solve at a time; CBC's driver is not known to be reentrant.
SolveResult Solve(const PlanModel& model, const SolveOptions& options = {}, CancelToken* cancel = nullptr);

// The same for a plan, on the thread that owns the plan.
SolveResult Solve(const Plan& plan, const SolveOptions& options = {}, CancelToken* cancel = nullptr);

}  // namespace tarnwick::solver

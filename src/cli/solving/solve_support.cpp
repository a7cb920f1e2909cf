// SPDX-License-Identifier: MIT
// What the solver's commands share: the solver's result in the protocol's terms,
// Ctrl-C, --time-limit, and the list of commands.
#include <charconv>
#include <cmath>
#include <pthread.h>

#include "solve_commands.h"

namespace tarnwick::cli {

namespace {

// Both ends are copied as they are, infinities included: RangeText later tells an open side by its
// not being finite.
protocol::Range RangeOf(const solver::ValueRange& range) { return {range.low, range.high}; }

// The switch has no default label, so a compiler can warn when a solver status has no case here. A
// value outside the listed ones falls through to Failed, which SolveAnswerText words like a stop
// without a plan.
protocol::SolveStatus StatusOf(solver::SolveStatus status) {
    switch (status) {
    case solver::SolveStatus::Optimal: return protocol::SolveStatus::Optimal;
    case solver::SolveStatus::Infeasible: return protocol::SolveStatus::Infeasible;
    case solver::SolveStatus::NotSolvable: return protocol::SolveStatus::NotSolvable;
    case solver::SolveStatus::StoppedWithPlan: return protocol::SolveStatus::StoppedWithPlan;
    case solver::SolveStatus::StoppedWithoutPlan: return protocol::SolveStatus::StoppedWithoutPlan;
    }
    return protocol::SolveStatus::Failed;
}

// The solver names a production or material by its index in the model; the answer carries the ID
// instead, so it can be read without the model. The model must be the one that was solved, or an
// index would pick the wrong entry.
protocol::Problem ProblemOf(const solver::PlanModel& model, const solver::PlanProblem& problem) {
    using Kind = protocol::Problem::Kind;
    protocol::Problem p;
    switch (problem.kind) {
    case solver::PlanProblem::Kind::MinimumAboveMaximum: p.kind = Kind::MinimumAboveMaximum; break;
    case solver::PlanProblem::Kind::MaterialShort: p.kind = Kind::MaterialShort; break;
    case solver::PlanProblem::Kind::NoCombination: p.kind = Kind::NoCombination; break;
    case solver::PlanProblem::Kind::NotFinite: p.kind = Kind::NotFinite; break;
    }
    // A negative index means the problem names no production, and the field keeps its default.
    // Index 0 is the first production, hence >= 0; materials follow the same rule.
    if (problem.production >= 0) p.production = model.productions[static_cast<size_t>(problem.production)].id;
    if (problem.material >= 0) p.material = model.materials[static_cast<size_t>(problem.material)].id;
    p.needed = problem.needed;
    p.available = problem.available;
    p.message = problem.message;
    return p;
}

// The member's kind decides which list its index points into: materials for MaterialLimit,
// productions for the rest. Unlike in ProblemOf, the index must always be a real one, as a
// negative would become a huge size_t.
protocol::ConflictLimit ConflictLimitOf(const solver::PlanModel& model, const solver::ConflictMember& member) {
    using Kind = solver::ConflictMember::Kind;
    const auto index = static_cast<size_t>(member.index);
    protocol::ConflictLimit limit;
    if (member.kind == Kind::MaterialLimit) {
        const solver::ModelMaterial& m = model.materials[index];
        limit = {protocol::ConflictLimit::Kind::Material, m.id, m.name, m.available};
    } else {
        const solver::ModelProduction& p = model.productions[index];
        // Every kind but Minimum ends up as a maximum here, so a new kind of member needs its own
        // branch.
        const bool minimum = member.kind == Kind::Minimum;
        limit = {minimum ? protocol::ConflictLimit::Kind::Minimum : protocol::ConflictLimit::Kind::Maximum, p.id,
                 p.name, static_cast<double>(minimum ? p.minimum : p.maximum)};
    }
    return limit;
}

protocol::BoundKind BoundOf(solver::ProductionResult::Bound bound) {
    switch (bound) {
    case solver::ProductionResult::Bound::None: return protocol::BoundKind::None;
    case solver::ProductionResult::Bound::Minimum: return protocol::BoundKind::Minimum;
    case solver::ProductionResult::Bound::Maximum: return protocol::BoundKind::Maximum;
    }
    return protocol::BoundKind::None;
}

}  // namespace

// Joins the solver's result with the plan name and IDs that only the model holds. Most figures are
// copied whether or not they were worked out; hasPlan, hasSensitivity, hasRanging and hasLimits go
// along so that a reader can tell which ones count.
protocol::SolveAnswer AnswerOf(const solver::PlanModel& model, const solver::SolveResult& result) {
    protocol::SolveAnswer answer;
    answer.planName = model.planName;
    answer.status = StatusOf(result.status);
    for (const solver::PlanProblem& problem : result.problems) answer.problems.push_back(ProblemOf(model, problem));
    for (const solver::ConflictMember& member : result.conflict)
        answer.conflict.push_back(ConflictLimitOf(model, member));
    answer.wholeNumbersOnly = result.wholeNumbersOnly;
    answer.hasPlan = result.hasPlan;
    answer.totalProfit = result.totalProfit;
    answer.bound = result.bound;
    answer.hasSensitivity = result.hasSensitivity;
    answer.seconds = result.seconds;
    answer.nodes = result.nodes;
    answer.hasRanging = result.hasRanging;
    answer.relaxationProfit = result.relaxationProfit;
    answer.degenerate = result.degenerate;
    answer.hasLimits = result.hasLimits;
    for (const solver::ProductionResult& p : result.productions) {
        protocol::ProductionAnswer& a = answer.productions.emplace_back();
        a.id = p.id;
        a.name = p.name;
        a.numberToMake = p.numberToMake;
        a.minimum = p.minimum;
        a.maximum = p.maximum;
        a.unitProfit = p.unitProfit;
        a.reducedCost = p.reducedCost;
        // Left unset without ranging, so that a missing range differs from an unbounded one. The
        // other ranges of a production are copied either way.
        if (result.hasRanging) a.profitRange = RangeOf(p.profitRange);
        a.relaxedNumber = p.relaxedNumber;
        a.profitRangeTotalProfit = RangeOf(p.profitRangeTotalProfit);
        a.activeBound = BoundOf(p.activeBound);
        a.boundDual = p.boundDual;
        a.boundRange = RangeOf(p.boundRange);
        a.boundRangeTotalProfit = RangeOf(p.boundRangeTotalProfit);
        a.lowestNumber = p.lowestNumber;
        a.highestNumber = p.highestNumber;
        a.totalProfitAtLowest = p.totalProfitAtLowest;
        a.totalProfitAtHighest = p.totalProfitAtHighest;
    }
    for (const solver::MaterialResult& m : result.materials) {
        protocol::MaterialAnswer& a = answer.materials.emplace_back();
        a.id = m.id;
        a.name = m.name;
        a.used = m.used;
        a.available = m.available;
        a.slack = m.slack;
        a.binding = m.binding;
        a.shadowPrice = m.shadowPrice;
        if (result.hasRanging) a.availableRange = RangeOf(m.availableRange);
        a.relaxedUse = m.relaxedUse;
        a.availableRangeTotalProfit = RangeOf(m.availableRangeTotalProfit);
    }
    return answer;
}

// The values are matched by position, so their order must stay that of the protocol struct's
// fields. A null foundBy becomes an empty string, because a std::string must not be built from a
// null pointer.
protocol::SolveProgress ProgressOf(const solver::SolveProgress& progress) {
    return {progress.seconds, progress.nodes,   progress.hasPlan,
            progress.bestProfit, progress.bound, progress.foundBy ? progress.foundBy : "",
            progress.foundAt};
}

// The whole text must be one plain decimal number above zero. "2.5" passes; "10s" and "1e3" leave
// characters unread, since the fixed format takes no exponent; "inf" fails the finite test and "0"
// the last one. A refused text may still have changed seconds, so a caller must not go on with it.
bool ParseSolveSeconds(const std::string& text, double& seconds) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
    return !text.empty() && result.ec == std::errc() && result.ptr == end && std::isfinite(seconds) && seconds > 0;
}

// One token for the whole process, made at the first call. The waiting thread cancels it and the
// search gets its address; Sweep also tests it before each step, so that one Ctrl-C ends the whole
// sweep and not just the step being solved.
solver::CancelToken& Interruption() {
    static solver::CancelToken token;
    return token;
}

// SIGINT is blocked before the thread starts, so that the new thread inherits the mask, as do
// threads this one starts later. sigwait needs the signal blocked; otherwise Ctrl-C could take its
// usual action and end the process. Cancelling from an ordinary thread also avoids the limits on
// what a signal handler may call.
CatchInterrupt::CatchInterrupt() {
    sigemptyset(&interrupt_);
    sigaddset(&interrupt_, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt_, &previous_);
    // done_ is looked at only after a signal arrives, so setting it is not enough to end the
    // thread: the destructor has to send a signal too.
    waiter_ = std::thread([this] {
        int signal = 0;
        while (sigwait(&interrupt_, &signal) == 0 && !done_) Interruption().Cancel();
    });
}

// The order matters. done_ is set first, so that the woken thread leaves without cancelling; the
// SIGINT goes to that thread alone; the join comes before the members it uses are gone. The
// caller's own signal mask is put back last.
CatchInterrupt::~CatchInterrupt() {
    done_ = true;
    pthread_kill(waiter_.native_handle(), SIGINT);
    waiter_.join();
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

// Returns false only when the plan cannot be loaded, and then leaves the answer alone. An
// infeasible or stopped solve returns true, with the outcome in the answer's status. Ctrl-C is
// caught from before the load, so one pressed while reading marks the token rather than ending the
// process.
bool SolvePlanFile(const std::string& path, const solver::SolveOptions& options, protocol::SolveAnswer& answer) {
    const CatchInterrupt interrupt;
    solver::PlanModel model;
    {
        // The model holds all the answer needs: the plan goes before the search takes its memory.
        Plan plan;
        if (!LoadPlan(path, plan)) return false;
        model = solver::BuildModel(plan);
    }
    answer = AnswerOf(model, solver::Solve(model, options, &Interruption()));
    return true;
}

// Uses default options, as the solve command does when given none, and the same text function, so
// both describe an answer alike.
protocol::SolveAnswer SolveAsSolveDoes(const Plan& plan, std::string& text) {
    protocol::SolveAnswer answer;
    {
        // The inner block ends the catching of Ctrl-C as soon as the search is over, before the
        // text is made.
        const CatchInterrupt interrupt;
        const solver::PlanModel model = solver::BuildModel(plan);
        answer = AnswerOf(model, solver::Solve(model, solver::SolveOptions(), &Interruption()));
    }
    text = SolveAnswerText(answer);
    return answer;
}

// The usage strings are written by hand: an option added to a command's SplitArguments call has to
// be added here as well.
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

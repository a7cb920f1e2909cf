// SPDX-License-Identifier: MIT
#include "solver/plan_solver.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <unistd.h>

#include <CbcModel.hpp>
#include <OsiClpSolverInterface.hpp>

#include "solver/conflict.h"
#include "solver/incumbent_store.h"
#include "solver/portfolio.h"
#include "solver/ranging.h"
#include "solver/relaxation.h"
#include "solver/rounded_plan.h"
#include "solver/tree_search.h"

namespace tarnwick::solver {

namespace {

double Cents(double value) { return std::fabs(value) < 1e13 ? std::round(value * 100) / 100 : value; }

// Prices this close to 0 are the solver's noise.
double Clean(double value) { return std::fabs(value) < 1e-9 ? 0.0 : value; }

double ProcessorSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// A plan to start from, so that a search stopped early still has one: every
// production at the end of its range that uses the least, if that keeps every
// material, then the profitable ones raised, best unit profit first, as far as the
// materials allow.
std::vector<int> StartingPlan(const PlanModel& model) {
    const size_t n = model.productions.size();
    std::vector<int> x(n);
    std::vector<double> use(model.materials.size(), 0.0);
    for (size_t k = 0; k < n; ++k) {
        const ModelProduction& p = model.productions[k];
        double sum = 0;
        for (const ModelEntry& e : p.entries) sum += e.amountPerUnit;
        x[k] = sum >= 0 ? p.minimum : p.maximum;
        for (const ModelEntry& e : p.entries) use[e.material] += e.amountPerUnit * x[k];
    }
    for (size_t j = 0; j < use.size(); ++j)
        if (use[j] > model.materials[j].available) return {};
    std::vector<size_t> order(n);
    for (size_t k = 0; k < n; ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return model.productions[a].unitProfit > model.productions[b].unitProfit;
    });
    for (size_t k : order) {
        const ModelProduction& p = model.productions[k];
        if (p.unitProfit <= 0) break;
        double room = p.maximum - x[k];
        for (const ModelEntry& e : p.entries)
            if (e.amountPerUnit > 0)
                room = std::min(room, std::floor((model.materials[e.material].available - use[e.material]) /
                                                 e.amountPerUnit));
        if (room < 1) continue;
        const int more = static_cast<int>(room);
        x[k] += more;
        for (const ModelEntry& e : p.entries) use[e.material] += e.amountPerUnit * more;
    }
    return x;
}

// The relaxation with integrality dropped, when solved: its profit, a bound on every
// plan's, and its prices in the planner's sense: what one more unit of a material, or
// one more unit made, would add to the total profit.
struct Relaxation {
    double profit = HUGE_VAL;
    std::vector<double> materials;
    std::vector<double> productions;
    std::vector<double> plan;     // its numbers to make, fractions and all
};

// Solves the relaxation loaded in `lp`, which keeps its optimal basis for the search to
// start from.
Relaxation SolveRelaxation(OsiClpSolverInterface& lp) {
    lp.initialSolve();
    if (!lp.isProvenOptimal()) return {};
    // Osi gives the prices of the problem as posed, a maximisation here; the sign is
    // pinned by the solver tests.
    const double* rowPrice = lp.getRowPrice();
    const double* reducedCost = lp.getReducedCost();
    const double* plan = lp.getColSolution();
    Relaxation relaxation{lp.getObjValue(),
                          {rowPrice, rowPrice + lp.getNumRows()},
                          {reducedCost, reducedCost + lp.getNumCols()},
                          {plan, plan + lp.getNumCols()}};
    // Where no production needs any plan material CLP solves without a matrix and
    // gives the reduced costs in the sense of a minimisation; with no prices to pay,
    // each is the unit profit itself.
    if (lp.getNumElements() == 0) {
        const double* profit = lp.getObjCoefficients();
        relaxation.productions.assign(profit, profit + lp.getNumCols());
    }
    return relaxation;
}

void AddSensitivity(const Relaxation& prices, SolveResult& result) {
    if (prices.materials.size() != result.materials.size() || prices.productions.size() != result.productions.size())
        return;
    for (size_t j = 0; j < result.materials.size(); ++j) result.materials[j].shadowPrice = Clean(prices.materials[j]);
    for (size_t k = 0; k < result.productions.size(); ++k)
        result.productions[k].reducedCost = Clean(prices.productions[k]);
    result.hasSensitivity = true;
}

// Fills the lists of the result from the model and, when there is one, the plan.
void DescribePlan(const PlanModel& model, const std::vector<double>& best, SolveResult& result) {
    const size_t n = model.productions.size();
    for (size_t k = 0; k < n; ++k) {
        const ModelProduction& p = model.productions[k];
        ProductionResult& r = result.productions.emplace_back();
        r.id = p.id;
        r.name = p.name;
        r.minimum = p.minimum;
        r.maximum = p.maximum;
        r.unitProfit = p.unitProfit;
        if (result.hasPlan) r.numberToMake = static_cast<int>(std::lround(best[k]));
    }
    // Use and profit are summed here from whole numbers, not taken from the solver,
    // so they carry no tolerance of its own; sums of two-decimal numbers are rounded
    // back to two decimals, which only removes binary noise.
    std::vector<double> used(model.materials.size(), 0.0);
    result.totalProfit = 0;
    for (size_t k = 0; k < n; ++k) {
        const int x = result.productions[k].numberToMake;
        result.totalProfit += model.productions[k].unitProfit * x;
        for (const ModelEntry& e : model.productions[k].entries) used[e.material] += e.amountPerUnit * x;
    }
    result.totalProfit = Cents(result.totalProfit);
    for (size_t j = 0; j < model.materials.size(); ++j) {
        const ModelMaterial& m = model.materials[j];
        MaterialResult& r = result.materials.emplace_back();
        r.id = m.id;
        r.name = m.name;
        r.available = m.available;
        if (!result.hasPlan) continue;
        r.used = Cents(used[j]);
        r.slack = Cents(m.available - r.used);
        // Nothing left at two decimals (or, for huge amounts, within a relative hair).
        r.binding = std::fabs(r.slack) < std::max(0.005, 1e-12 * std::fabs(m.available));
    }
}

}  // namespace

SolveResult Solve(const PlanModel& model, const SolveOptions& options, CancelToken* cancel) {
    const Clock::time_point start = Clock::now();
    SolveResult result;
    const size_t n = model.productions.size();
    std::vector<double> best;
    Relaxation relaxation;
    result.problems = FindPlanProblems(model);
    if (!result.problems.empty()) {
        const bool notFinite = result.problems.front().kind == PlanProblem::Kind::NotFinite;
        result.status = notFinite ? SolveStatus::NotSolvable : SolveStatus::Infeasible;
        if (!notFinite && n > 0) {
            OsiClpSolverInterface lp;
            LoadRelaxation(model, lp);
            relaxation = SolveRelaxation(lp);
        }
    } else if (n == 0) {
        result.status = SolveStatus::Optimal;
    } else {
        // The relaxation is solved once: for its prices, and as every tree search's root.
        OsiClpSolverInterface lp;
        LoadRelaxation(model, lp);
        relaxation = SolveRelaxation(lp);
        for (int k = 0; k < static_cast<int>(n); ++k) lp.setInteger(k);
        // What the workers share, set before the first fork.
        IncumbentStore store(n, kWorkers);
        SolveShared shared;
        shared.model = &model;
        shared.options = &options;
        shared.cancel = cancel;
        shared.start = start;
        shared.store = &store;
        shared.solvingProcess = getpid();
        shared.root = &lp;
        shared.rootBound = relaxation.profit;
        shared.prices = relaxation.materials;
        shared.relaxedPlan = relaxation.plan;
        shared.reducedCosts = relaxation.productions;
        TreeSearch search;
        search.shared = &shared;
        search.worker = WorkerId::BranchAndBound;
        search.timeLimit = options.timeLimitSeconds;
        search.bound = relaxation.profit;
        // The MIP start: the better of two quick plans, so that a search stopped early
        // still has a plan and the search prunes by its profit from the first node.
        // Rounding the relaxation wins by far where materials bind; the search's
        // first event improves it by exchanges, as it does each better plan.
        KeepBest(search, StartingPlan(model), WorkerId::MipStart);
        KeepBest(search, RoundedPlan(model, relaxation.plan, relaxation.materials), WorkerId::MipStart);
        search.startingPlan = search.bestPlan;
        // Without cuts most plans are proved soonest; where materials really bind,
        // cuts prove the optimum in half the time or less and lead to better plans,
        // but they slow every easy plan down. So a search that has not ended after a
        // second (a quarter of a shorter limit) starts again with cuts, from its best
        // plan. A node limit counts the nodes of one search, so it keeps to one, in
        // one process.
        Portfolio portfolio(shared, options.search, options.nodeLimit == 0 && options.secondSearch);
        if (options.nodeLimit == 0) {
            search.processorStart = ProcessorSeconds();
            search.leanProcessorSeconds = options.search.withoutCutsSeconds;
            if (options.timeLimitSeconds > 0) search.leanUntil = options.timeLimitSeconds / 4;
        }
        search.portfolio = &portfolio;
        ShareIncumbent(search);
        portfolio.ForkAtOnce(search);
        auto mip = std::make_unique<CbcModel>(lp);
        RunTreeSearch(*mip, search);
        if (search.leanOver && !search.stoppedByUs && !search.othersProved && !mip->isProvenOptimal() &&
            !mip->isProvenInfeasible()) {
            if (const double* solution = mip->bestSolution())
                KeepBest(search, WholeNumbers(solution, n), WorkerId::BranchAndBound);
            if (!search.bestPlan.empty()) search.startingPlan = search.bestPlan;
            search.improvedFrom = search.handedOver = -HUGE_VAL;
            TakeBound(search.bound, *mip);
            search.earlierNodes = mip->getNodeCount();
            search.leanUntil = search.leanProcessorSeconds = HUGE_VAL;
            search.cuts = true;
            // Where no branch and cut dives beside it, this search dives itself once it
            // runs long. On one core glpsol's better plans came earlier: its log shows
            // every one found by its rounding heuristic from the first nodes of a
            // best-bound search, where ours rounds within a tenth of its time; CBC's
            // coefficient diving makes up for that. From the start it would double the
            // time of plans proved within the first second.
            search.diving = !portfolio.Has(WorkerId::BranchAndCut);
            // The first goes before the second takes its memory.
            mip.reset();
            mip = std::make_unique<CbcModel>(lp);
            RunTreeSearch(*mip, search);
        }
        result.nodes = search.earlierNodes + mip->getNodeCount();
        if (const double* solution = mip->bestSolution()) best.assign(solution, solution + n);
        const bool ownProof = !search.stoppedByUs && !search.othersProved &&
                              (mip->isProvenOptimal() || mip->isProvenInfeasible());
        // A search stopped by its time limit, or close enough to its bound, waits a
        // little for the workers' last plans; one proved or cancelled does not.
        const bool cancelled = cancel && cancel->Cancelled();
        portfolio.StopAll(ownProof || cancelled || search.othersProved ? 0 : options.search.lastWordsSeconds);
        int proved = -1;
        if (portfolio.Started() > 0) {
            result.nodes += store.Nodes(static_cast<int>(WorkerId::BranchAndBound));
            result.searches = 1 + portfolio.Started();
            search.bound = std::min(search.bound, store.Bound());
            proved = store.Proved();
            IncumbentStore::Found better;
            if (store.Better(static_cast<int>(WorkerId::BranchAndBound), search.bestPlanProfit, better) &&
                KeepBest(search, std::move(better)) && options.progress) {
                // The search's reports have not seen this plan yet.
                search.lastNodes = std::max(search.lastNodes, result.nodes);
                ReportProgress(search, Since(start));
            }
        }
        // The search's own plan, unless a better one came from elsewhere, perhaps too
        // late to reach the search.
        const double own =
            best.empty() ? -HUGE_VAL : PlanProfit(model, WholeNumbers(best.data(), n)).value_or(-HUGE_VAL);
        if (search.bestPlanProfit > own + kProfitTolerance) best.assign(search.bestPlan.begin(), search.bestPlan.end());
        // A worker's optimum must be the best plan by our figures too, or there is no proof.
        IncumbentStore::Found optimum;
        const bool workerOptimal = proved >= 0 && store.State(proved) == IncumbentStore::Outcome::Optimal &&
                                   store.Plan(proved, optimum) &&
                                   std::max(search.bestPlanProfit, own) <= optimum.profit + kProfitTolerance;
        if ((mip->isProvenOptimal() && !best.empty() && ownProof) || workerOptimal) {
            result.status = SolveStatus::Optimal;
        } else if ((mip->isProvenInfeasible() && ownProof) ||
                   (proved >= 0 && store.State(proved) == IncumbentStore::Outcome::Infeasible && best.empty())) {
            result.status = SolveStatus::Infeasible;
            // The simple checks found nothing, so it takes materials given back by
            // some productions, or whole numbers, to make the plan impossible.
            PlanProblem& problem = result.problems.emplace_back();
            problem.kind = PlanProblem::Kind::NoCombination;
            problem.message =
                u"No whole numbers to make meet every minimum and maximum and keep every material within what is "
                u"available at the same time.";
        } else {
            result.status = best.empty() ? SolveStatus::StoppedWithoutPlan : SolveStatus::StoppedWithPlan;
            // The driver's own copy may not carry back the last bound it proved.
            TakeBound(search.bound, *mip);
            result.bound = search.bound;
        }
    }
    result.hasPlan = result.status == SolveStatus::Optimal || result.status == SolveStatus::StoppedWithPlan;
    DescribePlan(model, best, result);
    if (result.status == SolveStatus::Optimal) result.bound = result.totalProfit;
    AddSensitivity(relaxation, result);
    // What the answer depends on, worked out after the search from the model alone.
    AddRanging(model, result);
    AddConflict(model, result);
    result.seconds = Since(start);
    return result;
}

SolveResult Solve(const Plan& plan, const SolveOptions& options, CancelToken* cancel) {
    return Solve(BuildModel(plan), options, cancel);
}

}  // namespace tarnwick::solver

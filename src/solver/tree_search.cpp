// SPDX-License-Identifier: MIT
#include "solver/tree_search.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <unistd.h>

#include <CbcCompareBase.hpp>
#include <CbcEventHandler.hpp>
#include <CbcNode.hpp>
#include <CbcTree.hpp>

#include "solver/cbc_driver.h"
#include "solver/portfolio.h"
#include "solver/restart_columns.h"
#include "solver/rounded_plan.h"

namespace tarnwick::solver {

namespace {

// The most of a search's time spent rounding the relaxations of its nodes, and the
// most one node's rounding and exchanges take.
constexpr double kRoundingShare = 0.1;
constexpr auto kRoundingEach = std::chrono::microseconds(500);
// Nodes between the search's status reports, where plans found elsewhere reach it,
// once it has run this long; CBC's own thousand serve a plan proved sooner, for which
// reports this often cost a third of its time.
constexpr int kNodesBetweenStatus = 50;
constexpr double kFrequentStatusAfter = 0.5;
// When plans start to pass through the model CBC's preprocessing makes: a search that
// ends in milliseconds is better off without.
constexpr double kPreprocessedPlansAfter = 0.5;
// Progress is reported at least this often, and at every better plan.
constexpr double kReportEvery = 0.1;

double ProcessorSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Best bound first: rounding finds good plans from the first nodes, while the nodes
// with the highest bounds are the ones any proof must open. A long search would keep
// ever more nodes open that way, so past kMostOpen it goes deepest first, closing
// nodes, until half as many are open.
class NodeOrder : public CbcCompareBase {
public:
    static constexpr int kMostOpen = 20000;

    CbcCompareBase* clone() const override { return new NodeOrder(*this); }

    // Whether y goes before x.
    bool test(CbcNode* x, CbcNode* y) override {
        if (deepestFirst_ && x->depth() != y->depth()) return x->depth() < y->depth();
        if (x->objectiveValue() != y->objectiveValue()) return x->objectiveValue() > y->objectiveValue();
        return equalityTest(x, y);
    }

    bool every1000Nodes(CbcModel* model, int) override {
        const int open = model->tree()->size();
        const bool deepest = deepestFirst_ ? open > kMostOpen / 2 : open > kMostOpen;
        const bool changed = deepest != deepestFirst_;
        deepestFirst_ = deepest;
        return changed;
    }

private:
    bool deepestFirst_ = false;
};

// Whether the search must stop: Cancel and the time limit in the solving process; in
// a worker the time limit, the solving process's word, or its end.
bool Halt(const TreeSearch& s, double seconds) {
    const SolveShared& shared = *s.shared;
    if (s.timeLimit > 0 && seconds >= s.timeLimit) return true;
    if (s.portfolio) return shared.cancel && shared.cancel->Cancelled();
    return shared.store->StopAsked() || getppid() != shared.solvingProcess;
}

int Slot(WorkerId worker) { return static_cast<int>(worker); }

class SearchEvents : public CbcEventHandler {
public:
    explicit SearchEvents(TreeSearch* search) : search_(search) {}
    CbcEventHandler* clone() const override { return new SearchEvents(*this); }

    CbcAction event(CbcEvent which) override {
        TreeSearch& s = *search_;
        const SolveShared& shared = *s.shared;
        const double seconds = Since(shared.start);
        const bool halt = Halt(s, seconds);
        if (s.cbcDefaults) {
            HandOnOwnPlan(s, seconds);
            if (!halt) return noAction;
            s.stoppedByUs = true;
            return CbcAction::stop;
        }
        // No heuristic of this search works on a copy of the model of its own, so a
        // model with a parent is CBC's restart on what reduced-cost fixing leaves of
        // its parent: the same search carried on, whose bound holds for every better
        // plan and whose nodes add to those of its parents. Most of a long search may
        // run there.
        if (model_->parentModel() && model_ != ordered_ && !s.depthFirst) {
            // CBC gives its restart an order of its own; ours serves there too.
            ordered_ = model_;
            NodeOrder order;
            model_->setNodeComparison(order);
            if (model_->tree()) model_->tree()->setComparison(*model_->nodeComparison());
        }
        if (seconds >= kFrequentStatusAfter && model_->printFrequency() != kNodesBetweenStatus)
            model_->setPrintFrequency(kNodesBetweenStatus);
        long long nodes = s.earlierNodes + model_->getNodeCount();
        for (const CbcModel* parent = model_->parentModel(); parent; parent = parent->parentModel())
            nodes += parent->getNodeCount();
        TakeBound(s.bound, *model_);
        if (model_->bestSolution()) {
            const double own = BestProfit(*model_);
            if (!s.hasPlan || own > s.bestProfit + kProfitTolerance) {
                cbcBestAt_ = seconds;
                s.bestProfit = own;
            }
            s.hasPlan = true;
        }
        bool found = false;
        if (!halt) {
            found = ShareIncumbent(s);
            if (s.portfolio) s.portfolio->StartDue(s, seconds);
            // Where CBC's preprocessing dropped productions it settled, as it does on
            // most plans of everyday size, only a search that runs on rounds its nodes
            // and improves its plans.
            const CbcModel* given = model_;
            while (given->parentModel()) given = given->parentModel();
            if (static_cast<size_t>(given->getNumCols()) == shared.model->productions.size() ||
                seconds >= kPreprocessedPlansAfter) {
                found = RoundNode(s, which, seconds) || found;
                ImproveBestPlan(s, which, seconds);
            }
        }
        shared.store->Report(Slot(s.worker), s.bound, nodes);
        if (s.portfolio) {
            s.bound = std::min(s.bound, shared.store->Bound());
            nodes += shared.store->Nodes(Slot(s.worker));
            // A worker's proof ends the solve; its plan is the optimum. That there is no
            // plan cannot hold once one is known.
            const int proved = shared.store->Proved();
            if (proved >= 0 && proved != Slot(s.worker) &&
                (shared.store->State(proved) == IncumbentStore::Outcome::Optimal || !s.hasPlan)) {
                s.othersProved = true;
                IncumbentStore::Found optimum;
                if (shared.store->Plan(proved, optimum)) KeepBest(s, std::move(optimum));
            }
        }
        const bool improved = which == solution || which == heuristicSolution || s.othersProved || found;
        if (s.portfolio && shared.options->progress && (improved || seconds - s.lastReport >= kReportEvery)) {
            s.lastReport = seconds;
            s.lastNodes = nodes;
            if (s.hasPlan && s.bestProfit > s.bestPlanProfit + kProfitTolerance) {
                // CBC's own plan, not yet taken as the incumbent.
                s.bestBy = Slot(s.worker);
                s.bestAt = cbcBestAt_;
            }
            ReportProgress(s, seconds);
        }
        const double gap = shared.options->relativeGap;
        const bool closeEnough = gap > 0 && s.hasPlan && std::isfinite(s.bound) &&
                                 s.bound - s.bestProfit <= gap * std::fabs(s.bound);
        if (halt || closeEnough) {
            s.stoppedByUs = true;
            return CbcAction::stop;
        }
        if (s.othersProved) return CbcAction::stop;
        // Processor time never runs ahead of the clock on this one thread, and asking
        // for it at every node costs more than these nodes do.
        if (seconds >= s.leanUntil ||
            (seconds >= s.leanProcessorSeconds && ProcessorSeconds() - s.processorStart >= s.leanProcessorSeconds)) {
            s.leanOver = true;
            return CbcAction::stop;
        }
        return noAction;
    }

private:
    // CBC's default search hands on each better plan of its own as soon as it can be
    // told as a plan of the productions with the profit CBC gives it. A plan of the
    // model a heuristic of CBC's searches on its own cannot be told so; it comes again
    // when the heuristic hands it to the search.
    void HandOnOwnPlan(TreeSearch& s, double seconds) {
        const double* own = model_->bestSolution();
        if (!own || BestProfit(*model_) <= s.bestPlanProfit + kProfitTolerance) return;
        const size_t n = s.shared->model->productions.size();
        const std::vector<double> values = ProductionValues(*model_, own, n);
        if (values.empty()) return;
        std::vector<int> plan = WholeNumbers(values.data(), n);
        const std::optional<double> profit = PlanProfit(*s.shared->model, plan);
        if (!profit || std::fabs(*profit - BestProfit(*model_)) > 0.01) return;
        if (KeepBest(s, std::move(plan), s.worker)) {
            s.bestAt = seconds;
            ShareIncumbent(s);
        }
    }

    // Best bound first meets good plans late, and CBC's plans, the start among them,
    // are often a few exchanges short of better ones: each new best plan is improved
    // by exchanges for a few milliseconds at most. The incumbent, from there or from
    // another worker, is handed to the search between nodes, in its restart too,
    // where most of a long search runs.
    void ImproveBestPlan(TreeSearch& s, CbcEvent which, double seconds) {
        const PlanModel& model = *s.shared->model;
        const size_t n = model.productions.size();
        const double* own = model_->bestSolution();
        const double ownProfit = own ? BestProfit(*model_) : -HUGE_VAL;
        if (own && ownProfit > s.improvedFrom + kProfitTolerance) {
            const std::vector<double> values = ProductionValues(*model_, own, n);
            if (values.empty()) return;
            s.improvedFrom = ownProfit;
            std::vector<int> plan = WholeNumbers(values.data(), n);
            if (KeepBest(s, plan, s.worker)) s.bestAt = cbcBestAt_;
            // A tenth of the time so far, between 1 and 20 ms: a plan that is proved in
            // a few milliseconds must not wait for its exchanges.
            const double budget = std::clamp(0.1 * seconds, 0.001, 0.02);
            const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(budget));
            KeepBest(s, ImprovedPlan(model, plan, s.shared->prices, deadline), s.worker);
        }
        // Between nodes only, before the next is taken: a plan set while the search
        // handles one re-enters it, and one set as a node ends lowers the cutoff
        // under the node it has just made, which CBC takes for a broken tree and aborts.
        if (which != treeStatus) return;
        if (s.bestPlan.empty() || s.bestPlanProfit <= std::max(ownProfit, s.handedOver) + kProfitTolerance) return;
        s.handedOver = s.bestPlanProfit;
        std::vector<double> values = ColumnValues(*model_, s.bestPlan);
        if (values.empty()) return;
        double objective = -s.bestPlanProfit;
        model_->setBestSolution(CBC_ROUNDING, objective, values.data());
    }

    // Best bound first opens the nodes whose relaxations promise most; rounded and
    // improved by exchanges as the MIP start is, they lead to good plans that CBC's
    // own rounding misses. Within a share of the search's time, so not under a node
    // limit, where the same limit must give the same search.
    bool RoundNode(TreeSearch& s, CbcEvent which, double seconds) {
        const PlanModel& model = *s.shared->model;
        const size_t n = model.productions.size();
        if (which != node || s.shared->options->nodeLimit > 0 || s.roundingSeconds > kRoundingShare * seconds ||
            model_->solver()->getNumCols() != model_->getNumCols() || s.shared->prices.empty())
            return false;
        const auto began = Clock::now();
        const std::vector<double> x = ProductionValues(*model_, model_->solver()->getColSolution(), n);
        const std::vector<int> plan = x.empty() ? std::vector<int>{} : RoundedPlan(model, x, s.shared->prices);
        const bool better = !plan.empty() &&
                            KeepBest(s, ImprovedPlan(model, plan, s.shared->prices, began + kRoundingEach), s.worker);
        s.roundingSeconds += Since(began);
        return better;
    }

    TreeSearch* search_;
    CbcModel* ordered_ = nullptr;  // the restart given our order of nodes
    double cbcBestAt_ = 0;         // when CBC's own best plan was last better
};

}  // namespace

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double BestProfit(const CbcModel& mip) { return -mip.getMinimizationObjValue(); }

void TakeBound(double& bound, const CbcModel& mip) {
    const double b = -mip.getBestPossibleObjValue() * mip.solver()->getObjSense();
    if (std::fabs(b) < 1e40) bound = std::min(bound, b);
}

std::vector<int> WholeNumbers(const double* values, size_t n) {
    std::vector<int> plan(n);
    for (size_t k = 0; k < n; ++k) plan[k] = static_cast<int>(std::lround(values[k]));
    return plan;
}

bool KeepBest(TreeSearch& s, std::vector<int> plan, WorkerId by) {
    const std::optional<double> profit = PlanProfit(*s.shared->model, plan);
    if (!profit || *profit <= s.bestPlanProfit + kProfitTolerance) return false;
    s.bestPlan = std::move(plan);
    s.bestPlanProfit = *profit;
    s.bestBy = static_cast<int>(by);
    s.bestAt = Since(s.shared->start);
    s.bestProfit = s.hasPlan ? std::max(s.bestProfit, *profit) : *profit;
    s.hasPlan = true;
    return true;
}

bool KeepBest(TreeSearch& s, IncumbentStore::Found found) {
    const std::optional<double> profit = PlanProfit(*s.shared->model, found.plan);
    if (!profit || *profit <= s.bestPlanProfit + kProfitTolerance) return false;
    s.bestPlan = std::move(found.plan);
    s.bestPlanProfit = *profit;
    s.bestBy = found.by;
    s.bestAt = found.seconds;
    s.bestProfit = s.hasPlan ? std::max(s.bestProfit, *profit) : *profit;
    s.hasPlan = true;
    // Another's plan goes back to the store only if this worker betters it.
    s.offered = std::max(s.offered, *profit);
    return true;
}

bool ShareIncumbent(TreeSearch& s) {
    IncumbentStore& store = *s.shared->store;
    const int slot = Slot(s.worker);
    if (!s.bestPlan.empty() && s.bestPlanProfit > s.offered + kProfitTolerance) {
        store.Offer(slot, s.bestPlan, s.bestPlanProfit, s.bestBy, s.bestAt);
        s.offered = s.bestPlanProfit;
    }
    if (s.cbcDefaults) return false;
    IncumbentStore::Found found;
    return store.Better(slot, s.bestPlanProfit, found) && KeepBest(s, std::move(found));
}

void ReportProgress(const TreeSearch& s, double seconds) {
    SolveProgress progress;
    progress.seconds = seconds;
    progress.nodes = s.lastNodes;
    progress.hasPlan = s.hasPlan;
    progress.bestProfit = s.hasPlan ? s.bestProfit : 0;
    progress.bound = s.bound;
    if (s.hasPlan && s.bestBy >= 0) {
        progress.foundBy = WorkerName(static_cast<WorkerId>(s.bestBy));
        progress.foundAt = s.bestAt;
    }
    s.shared->options->progress(progress);
}

// CBC's own driver, as its command line runs it, in-process and silent, with a lean
// search suited to these models: a row per material and short integer ranges. On
// most plans cuts barely move their bound (a knapsack row yields little) while every
// cut row slows each node, so only a search that runs long adds them. Of CBC's
// heuristics only rounding pays for itself beside the MIP start and the exchanges;
// the rest cost more time than the nodes they save, on binding plans too. Trusting a
// variable's pseudo-costs after one strong branch, not ten, saves more than it loses.
void RunTreeSearch(CbcModel& mip, TreeSearch& s) {
    const SolveOptions& options = *s.shared->options;
    SearchEvents events(&s);
    mip.passInEventHandler(&events);
    std::vector<std::string> args;
    if (!s.cbcDefaults) {
        args.insert(args.end(), {"-cutsOnOff", s.cuts ? "on" : "off", "-heuristicsOnOff", "off",
                                 "-roundingHeuristic", "on", "-trustPseudoCosts", "1"});
        // Diving from the nodes for plans, as the cbc program does: on plans whose
        // margins follow what a unit uses, that finds the better ones.
        if (s.diving) args.insert(args.end(), {"-DivingCoefficient", "on"});
        // Down first keeps a node's rounding within the materials.
        if (s.depthFirst) args.insert(args.end(), {"-nodeStrategy", "downdepth"});
        if (!s.strongBranching) args.insert(args.end(), {"-strongBranching", "0"});
    }
    // CBC keeps both limits as ints.
    constexpr long long kMostCbcTakes = 2147483647;
    if (options.nodeLimit > 0)
        args.insert(args.end(), {"-maxNodes", std::to_string(std::min(options.nodeLimit, kMostCbcTakes))});
    // CBC reads decimal options with the C library under the caller's locale, so only
    // whole numbers go through it; the events keep the exact time limit and the gap.
    if (s.timeLimit > 0)
        args.insert(args.end(), {"-seconds", std::to_string(static_cast<long long>(
                                                 std::min(std::ceil(s.timeLimit), double(kMostCbcTakes))))});
    args.insert(args.end(), {"-solve", "-quit"});
    NodeOrder order;
    RunCbcDriver(mip, args, [&] {
        if (!s.depthFirst && !s.cbcDefaults) mip.setNodeComparison(order);
        if (const std::vector<int>& start = s.startingPlan; !start.empty()) {
            std::vector<std::pair<std::string, double>> named;
            for (size_t k = 0; k < start.size(); ++k)
                named.emplace_back(mip.solver()->getColName(static_cast<int>(k)), start[k]);
            mip.setMIPStart(named);
        }
    });
}

}  // namespace tarnwick::solver

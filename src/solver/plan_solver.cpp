// SPDX-License-Identifier: MIT
#include "solver/plan_solver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <sys/resource.h>

#include <CbcCompareBase.hpp>
#include <CbcEventHandler.hpp>
#include <CbcModel.hpp>
#include <CbcNode.hpp>
#include <CbcTree.hpp>
#include <CoinPackedMatrix.hpp>
#include <OsiClpSolverInterface.hpp>

#include "solver/cbc_driver.h"
#include "solver/conflict.h"
#include "solver/neighbourhood.h"
#include "solver/ranging.h"
#include "solver/relaxation.h"
#include "solver/restart_columns.h"
#include "solver/rounded_plan.h"
#include "solver/search_process.h"

namespace tarnwick::solver {

namespace {

using Clock = std::chrono::steady_clock;

// How long a search runs without cuts before it starts again with them, in processor
// time, so that a busy machine does not make an easy plan look hard.
constexpr double kLeanSeconds = 1.0;

// How long a search stopped by its time limit waits for the second one's last plan.
constexpr double kSecondSearchLastWords = 0.25;

// The most of a search's time spent rounding the relaxations of its nodes.
constexpr double kRoundingShare = 0.1;
// Nodes between the search's status reports, where plans found elsewhere reach it,
// once it has run this long; CBC's own thousand serve a plan proved sooner, for which
// reports this often cost a third of its time.
constexpr int kNodesBetweenStatus = 50;
constexpr double kFrequentStatusAfter = 0.5;
// When plans start to pass through the model CBC's preprocessing makes: a search that
// ends in milliseconds is better off without.
constexpr double kPreprocessedPlansAfter = 0.5;
// The search of neighbourhoods runs at a lower priority, so that on a busy machine it
// takes what the two searches leave. Its core neighbourhood is searched for
// kFirstCoreSeconds, twice as long each time it ends in vain, the others for at most
// kNeighbourhoodSeconds.
// The depth-first search and CBC's default search run at the same priority.
constexpr int kNeighbourhoodsNice = 5;
constexpr double kFirstCoreSeconds = 1.0;
constexpr double kNeighbourhoodSeconds = 0.5;
// After its first kDepthFirstTurnAfter seconds, the search of neighbourhoods gives
// kDepthFirstTurnSeconds, once, to a depth-first search of the whole plan.
constexpr double kDepthFirstTurnAfter = 1.0;
constexpr double kDepthFirstTurnSeconds = 3.0;

double Cents(double value) { return std::fabs(value) < 1e13 ? std::round(value * 100) / 100 : value; }

// Prices this close to 0 are the solver's noise.
double Clean(double value) { return std::fabs(value) < 1e-9 ? 0.0 : value; }

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The numbers to make of a solution of the solver's, whose values are whole within its tolerance.
std::vector<int> WholeNumbers(const double* values, size_t n) {
    std::vector<int> plan(n);
    for (size_t k = 0; k < n; ++k) plan[k] = static_cast<int>(std::lround(values[k]));
    return plan;
}

double ProcessorSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// CBC minimises; the model it searches may be its own preprocessed copy, posed as a
// minimisation of the negated profit, so values are taken in that sense and turned.
double BestProfit(const CbcModel& mip) { return -mip.getMinimizationObjValue(); }

double ProfitBound(const CbcModel& mip) { return -mip.getBestPossibleObjValue() * mip.solver()->getObjSense(); }

// Tightens `bound` with the model's; CBC's infinity stands for none yet.
void TakeBound(double& bound, const CbcModel& mip) {
    if (const double b = ProfitBound(mip); std::fabs(b) < 1e40) bound = std::min(bound, b);
}

// Best bound first, as glpsol does: rounding finds good plans from the first nodes,
// so diving for one gains little, while the nodes with the highest bounds are the
// ones any proof must open. A long search would keep ever more nodes open that way,
// so past kMostOpen it goes deepest first, closing nodes, until half as many are open.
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

// What the search reports back and what stops it, shared by CBC's copies of the handler.
struct SearchControl {
    const PlanModel* model = nullptr;
    const SolveOptions* options = nullptr;
    CancelToken* cancel = nullptr;
    Clock::time_point start;
    double lastReport = -1;
    bool stoppedByUs = false;
    double bound = HUGE_VAL;      // the tightest bound known: the relaxation's, then the search's
    bool hasPlan = false;
    double bestProfit = 0;        // of the best plan the search reported, when hasPlan
    std::vector<int> startingPlan;  // the search starts from it, when not empty
    bool cuts = false;              // whether this search adds cuts
    bool depthFirst = false;        // deepest node first, down branch first, rather than NodeOrder
    bool strongBranching = true;    // whether it branches on CBC's strong branching
    // CBC's search with its own settings, from no plan: it takes no plan from
    // elsewhere and only hands on its own.
    bool cbcDefaults = false;
    // When a search without cuts gives way to one with them: seconds since the start,
    // or processor seconds from `processorStart`.
    double leanUntil = HUGE_VAL;
    double leanProcessorSeconds = HUGE_VAL;
    double processorStart = 0;
    bool leanOver = false;          // it did
    long long earlierNodes = 0;     // the nodes of the search that gave way
    const std::vector<double>* prices = nullptr;  // the materials' shadow prices, or empty
    // The relaxation's numbers to make and reduced costs, for the second search.
    const std::vector<double>* relaxedPlan = nullptr;
    const std::vector<double>* reducedCosts = nullptr;
    double improvedFrom = -HUGE_VAL;  // the profit of the last plan of the search's that was improved
    double handedOver = -HUGE_VAL;    // the profit of the last plan handed to the search
    // The best plan known, whoever found it, in the model's terms; it may be better
    // than the search's own where the search runs on a model of its own.
    std::vector<int> bestPlan;
    double bestPlanProfit = -HUGE_VAL;
    unsigned offerSeen = 0;             // the version of the other search's offer last taken
    double offered = -HUGE_VAL;         // the profit of the last plan offered to it
    double roundingSeconds = 0;         // spent rounding nodes' relaxations so far
    // The search of neighbourhoods, seen from the second search: started once it has
    // run until `neighbourhoodsAt`; the plan exchange with it.
    SearchProcess* neighbourhoods = nullptr;
    double neighbourhoodsAt = HUGE_VAL;
    unsigned neighbourhoodSeen = 0;
    double neighbourhoodOffered = -HUGE_VAL;
    // The depth-first search, seen from the second search: started with the
    // neighbourhoods, when there are cores for it.
    SearchProcess* depthFirstSearch = nullptr;
    unsigned depthFirstSeen = 0;
    double depthFirstOffered = -HUGE_VAL;
    // CBC's default search, seen from the second search: started with it, when there
    // are cores for it.
    SearchProcess* defaultSearch = nullptr;
    unsigned defaultSeen = 0;
    double defaultOffered = -HUGE_VAL;
    bool defaultProved = false;  // it proved the optimum, which ends the second search
    // The second search, seen from the first: started once the first has run until
    // `secondAt`, from the model as loaded, `root`, which the second passes on to its
    // depth-first search. `secondEnded` once it has proved the optimum, or that there
    // is no plan, and so ended the first.
    SearchProcess* second = nullptr;
    double secondAt = HUGE_VAL;
    const OsiClpSolverInterface* root = nullptr;
    bool secondEnded = false;
    SearchProcess* reportTo = nullptr;  // in the second search: where it reports
    long long lastNodes = 0;            // as last reported
};

// Keeps `plan` as the best plan known if it keeps every bound and material and earns
// more, by its own figures rather than a solver's; true if it was kept.
bool KeepBest(SearchControl& c, std::vector<int> plan) {
    const std::optional<double> profit = PlanProfit(*c.model, plan);
    if (!profit || *profit <= c.bestPlanProfit + 0.005) return false;
    c.bestPlan = std::move(plan);
    c.bestPlanProfit = *profit;
    c.bestProfit = c.hasPlan ? std::max(c.bestProfit, *profit) : *profit;
    c.hasPlan = true;
    return true;
}

// Each search takes the other's best plan, when better than its own, and offers it
// its own; `seen` and `offered` keep track of the exchange with that one.
bool ExchangePlans(SearchControl& c, SearchProcess& other, unsigned& seen, double& offered) {
    bool better = false;
    std::vector<int> plan;
    double profit = 0;
    if (other.OfferedPlan(plan, profit, seen) && profit > c.bestPlanProfit + 0.005) {
        offered = std::max(offered, profit);
        better = KeepBest(c, std::move(plan));
    }
    if (!c.bestPlan.empty() && c.bestPlanProfit > offered + 0.005) {
        other.OfferPlan(c.bestPlan, c.bestPlanProfit);
        offered = c.bestPlanProfit;
    }
    return better;
}

void ReportProgress(const SearchControl& c, double seconds) {
    SolveProgress progress;
    progress.seconds = seconds;
    progress.nodes = c.lastNodes;
    progress.hasPlan = c.hasPlan;
    progress.bestProfit = c.hasPlan ? c.bestProfit : 0;
    progress.bound = c.bound;
    c.options->progress(progress);
}

void RunBranchAndCut(CbcModel& mip, SearchControl& control);
void RunSecondSearch(const SearchControl& first, std::vector<int> startingPlan, SearchProcess& self);
void RunNeighbourhoods(const SearchControl& second, std::vector<int> plan, SearchProcess& self);
void RunDepthFirst(const SearchControl& second, std::vector<int> plan, SearchProcess& self);
SearchControl DepthFirst(const SearchControl& second, SolveOptions& options, std::vector<int> plan,
                         SearchProcess& self, double until = HUGE_VAL, bool strongBranching = true);
void RunDefaultSearch(const SearchControl& from, SearchProcess& self);

class SearchEvents : public CbcEventHandler {
public:
    explicit SearchEvents(SearchControl* control) : control_(control) {}
    CbcEventHandler* clone() const override { return new SearchEvents(*this); }

    CbcAction event(CbcEvent which) override {
        SearchControl& c = *control_;
        const double seconds = Since(c.start);
        const bool halt = (c.cancel && c.cancel->Cancelled()) ||
                          (c.options->timeLimitSeconds > 0 && seconds >= c.options->timeLimitSeconds) ||
                          (c.reportTo && c.reportTo->StopAsked());
        if (c.cbcDefaults) {
            HandOnOwnPlan(c);
            if (!halt) return noAction;
            c.stoppedByUs = true;
            return CbcAction::stop;
        }
        // No heuristic of this search works on a copy of the model of its own, so a
        // model with a parent is CBC's restart on what reduced-cost fixing leaves of
        // its parent: the same search carried on, whose bound holds for every better
        // plan and whose nodes add to those of its parents. Most of a long search may
        // run there.
        if (model_->parentModel() && model_ != ordered_ && !c.depthFirst) {
            // CBC gives its restart an order of its own; ours serves there too.
            ordered_ = model_;
            NodeOrder order;
            model_->setNodeComparison(order);
            if (model_->tree()) model_->tree()->setComparison(*model_->nodeComparison());
        }
        if (seconds >= kFrequentStatusAfter && model_->printFrequency() != kNodesBetweenStatus)
            model_->setPrintFrequency(kNodesBetweenStatus);
        long long nodes = c.earlierNodes + model_->getNodeCount();
        for (const CbcModel* parent = model_->parentModel(); parent; parent = parent->parentModel())
            nodes += parent->getNodeCount();
        TakeBound(c.bound, *model_);
        if (model_->bestSolution()) {
            c.bestProfit = c.hasPlan ? std::max(c.bestProfit, BestProfit(*model_)) : BestProfit(*model_);
            c.hasPlan = true;
        }
        bool found = false;
        if (!halt) {
            if (SearchProcess* other = c.reportTo ? c.reportTo : c.second && c.second->Started() ? c.second : nullptr)
                found = ExchangePlans(c, *other, c.offerSeen, c.offered);
            if (c.neighbourhoods && !c.neighbourhoods->Started() && seconds >= c.neighbourhoodsAt &&
                !c.bestPlan.empty())
                StartNeighbourhoods(c);
            if (c.neighbourhoods && c.neighbourhoods->Started())
                found = ExchangePlans(c, *c.neighbourhoods, c.neighbourhoodSeen, c.neighbourhoodOffered) || found;
            if (c.depthFirstSearch && c.depthFirstSearch->Started())
                found = ExchangePlans(c, *c.depthFirstSearch, c.depthFirstSeen, c.depthFirstOffered) || found;
            if (c.defaultSearch && c.defaultSearch->Started()) {
                found = ExchangePlans(c, *c.defaultSearch, c.defaultSeen, c.defaultOffered) || found;
                c.defaultProved = c.defaultSearch->State() == SearchProcess::Outcome::Optimal;
            }
            // Where CBC's preprocessing dropped productions it settled, as it does on
            // most plans of everyday size, only a search that runs on rounds its nodes
            // and improves its plans.
            const CbcModel* given = model_;
            while (given->parentModel()) given = given->parentModel();
            if (static_cast<size_t>(given->getNumCols()) == c.model->productions.size() ||
                seconds >= kPreprocessedPlansAfter) {
                found = RoundNode(c, which, seconds) || found;
                ImproveBestPlan(c, which);
            }
        }
        if (c.reportTo) c.reportTo->Report(c.bound, nodes);
        if (c.second) {
            if (!c.second->Started() && seconds >= c.secondAt && !halt) StartSecondSearch(c);
            c.bound = std::min(c.bound, c.second->Bound());
            nodes += c.second->Nodes();
            const SearchProcess::Outcome outcome = c.second->State();
            c.secondEnded = outcome == SearchProcess::Outcome::Optimal || outcome == SearchProcess::Outcome::Infeasible;
            std::vector<int> plan;
            double profit = 0;
            if (c.secondEnded && c.second->FinalPlan(plan, profit)) {
                c.bestProfit = c.hasPlan ? std::max(c.bestProfit, profit) : profit;
                c.hasPlan = true;
            }
        }
        const bool improved = which == solution || which == heuristicSolution || c.secondEnded || found;
        if (c.options->progress && (improved || seconds - c.lastReport >= 0.1)) {
            c.lastReport = seconds;
            c.lastNodes = nodes;
            ReportProgress(c, seconds);
        }
        const bool closeEnough = c.options->relativeGap > 0 && c.hasPlan && std::isfinite(c.bound) &&
                                 c.bound - c.bestProfit <= c.options->relativeGap * std::fabs(c.bound);
        if (halt || closeEnough) {
            c.stoppedByUs = true;
            return CbcAction::stop;
        }
        if (c.secondEnded || c.defaultProved) return CbcAction::stop;
        // Processor time never runs ahead of the clock on this one thread, and asking
        // for it at every node costs more than these nodes do.
        if (seconds >= c.leanUntil ||
            (seconds >= c.leanProcessorSeconds && ProcessorSeconds() - c.processorStart >= c.leanProcessorSeconds)) {
            c.leanOver = true;
            return CbcAction::stop;
        }
        return noAction;
    }

private:
    // CBC's default search hands on each better plan of its own as soon as it can be
    // told as a plan of the productions with the profit CBC gives it. A plan of the
    // model a heuristic of CBC's searches on its own cannot be told so; it comes again
    // when the heuristic hands it to the search.
    void HandOnOwnPlan(SearchControl& c) {
        const double* own = model_->bestSolution();
        if (!own || BestProfit(*model_) <= c.bestPlanProfit + 0.005) return;
        const size_t n = c.model->productions.size();
        const std::vector<double> values = ProductionValues(*model_, own, n);
        if (values.empty()) return;
        std::vector<int> plan = WholeNumbers(values.data(), n);
        const std::optional<double> profit = PlanProfit(*c.model, plan);
        if (!profit || std::fabs(*profit - BestProfit(*model_)) > 0.01) return;
        if (KeepBest(c, std::move(plan))) c.reportTo->OfferPlan(c.bestPlan, c.bestPlanProfit);
    }

    void StartNeighbourhoods(SearchControl& c) {
        c.neighbourhoods->Start([&c](SearchProcess& self) { RunNeighbourhoods(c, c.bestPlan, self); });
        if (c.depthFirstSearch)
            c.depthFirstSearch->Start([&c](SearchProcess& self) { RunDepthFirst(c, c.bestPlan, self); });
        c.neighbourhoodsAt = HUGE_VAL;
    }

    // From the best plan so far, the first search's or the one it started from.
    void StartSecondSearch(SearchControl& c) {
        std::vector<int> plan = c.bestPlan.empty() ? c.startingPlan : c.bestPlan;
        const SearchControl& first = c;
        c.second->Start([&first, &plan](SearchProcess& self) { RunSecondSearch(first, plan, self); });
        // Once only, whether it started or not.
        c.secondAt = HUGE_VAL;
    }

    // Best bound first meets good plans late, and CBC's plans, the start among them,
    // are often a few exchanges short of better ones: each new best plan is improved
    // by exchanges for a few milliseconds at most. The best plan known, from there or
    // elsewhere, is handed to the search between nodes, in its restart too, where most
    // of a long search runs.
    void ImproveBestPlan(SearchControl& c, CbcEvent which) {
        const size_t n = c.model->productions.size();
        const double* own = model_->bestSolution();
        const double ownProfit = own ? BestProfit(*model_) : -HUGE_VAL;
        if (own && ownProfit > c.improvedFrom + 0.005) {
            const std::vector<double> values = ProductionValues(*model_, own, n);
            if (values.empty()) return;
            c.improvedFrom = ownProfit;
            std::vector<int> plan = WholeNumbers(values.data(), n);
            KeepBest(c, plan);
            // A tenth of the time so far, between 1 and 20 ms: a plan that is proved in
            // a few milliseconds must not wait for its exchanges.
            const double budget = std::clamp(0.1 * Since(c.start), 0.001, 0.02);
            const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(budget));
            KeepBest(c, ImprovedPlan(*c.model, plan, *c.prices, deadline));
        }
        // Between nodes only, before the next is taken: a plan set while the search
        // handles one re-enters it, and one set as a node ends lowers the cutoff
        // under the node it has just made, which CBC takes for a broken tree and aborts.
        if (which != treeStatus) return;
        if (c.bestPlan.empty() || c.bestPlanProfit <= std::max(ownProfit, c.handedOver) + 0.005) return;
        c.handedOver = c.bestPlanProfit;
        std::vector<double> values = ColumnValues(*model_, c.bestPlan);
        if (values.empty()) return;
        double objective = -c.bestPlanProfit;
        model_->setBestSolution(CBC_ROUNDING, objective, values.data());
    }

    // Best bound first opens the nodes whose relaxations promise most; rounded and
    // improved by exchanges as the starting plan is, they lead to good plans that CBC's
    // own rounding misses. Within a share of the search's time, so not under a node
    // limit, where the same limit must give the same search.
    bool RoundNode(SearchControl& c, CbcEvent which, double seconds) {
        const size_t n = c.model->productions.size();
        if (which != node || c.options->nodeLimit > 0 || c.roundingSeconds > kRoundingShare * seconds ||
            model_->solver()->getNumCols() != model_->getNumCols() || c.prices->empty())
            return false;
        const auto began = Clock::now();
        const std::vector<double> x = ProductionValues(*model_, model_->solver()->getColSolution(), n);
        const std::vector<int> plan = x.empty() ? std::vector<int>{} : RoundedPlan(*c.model, x, *c.prices);
        const auto deadline = began + std::chrono::microseconds(500);
        const bool better = !plan.empty() && KeepBest(c, ImprovedPlan(*c.model, plan, *c.prices, deadline));
        c.roundingSeconds += Since(began);
        return better;
    }

    SearchControl* control_;
    CbcModel* ordered_ = nullptr;  // the restart given our order of nodes
};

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

// CBC's own driver, as its command line runs it, in-process and silent, with a lean
// search suited to these models: a row per material and short integer ranges. On
// most plans cuts barely move their bound (a knapsack row yields little) while every
// cut row slows each node, so only a search that runs long adds them (see Solve). Of
// CBC's heuristics only rounding pays for itself beside the starting plan and the
// exchanges; the rest cost more time than the nodes they save, on binding plans too.
// Trusting a variable's pseudo-costs after one strong branch, not ten, saves more
// than it loses.
void RunBranchAndCut(CbcModel& mip, SearchControl& control) {
    const SolveOptions& options = *control.options;
    SearchEvents events(&control);
    mip.passInEventHandler(&events);
    std::vector<std::string> args;
    if (!control.cbcDefaults) {
        args.insert(args.end(), {"-cutsOnOff", control.cuts ? "on" : "off", "-heuristicsOnOff", "off",
                                 "-roundingHeuristic", "on", "-trustPseudoCosts", "1"});
        // The second search dives from its nodes for plans, as the cbc program does: on
        // plans whose margins follow what a unit uses, that finds the better ones.
        if (control.reportTo) args.insert(args.end(), {"-DivingCoefficient", "on"});
        // Down first keeps a node's rounding within the materials.
        if (control.depthFirst) args.insert(args.end(), {"-nodeStrategy", "downdepth"});
        if (!control.strongBranching) args.insert(args.end(), {"-strongBranching", "0"});
    }
    // CBC keeps both limits as ints.
    constexpr long long kMostCbcTakes = 2147483647;
    if (options.nodeLimit > 0)
        args.insert(args.end(), {"-maxNodes", std::to_string(std::min(options.nodeLimit, kMostCbcTakes))});
    // CBC reads decimal options with the C library under the caller's locale, so only
    // whole numbers go through it; the events keep the exact time limit and the gap.
    if (options.timeLimitSeconds > 0)
        args.insert(args.end(),
                    {"-seconds", std::to_string(static_cast<long long>(
                                     std::min(std::ceil(options.timeLimitSeconds), double(kMostCbcTakes))))});
    args.insert(args.end(), {"-solve", "-quit"});
    NodeOrder order;
    RunCbcDriver(mip, args, [&] {
        if (!control.depthFirst && !control.cbcDefaults) mip.setNodeComparison(order);
        if (const std::vector<int>& start = control.startingPlan; !start.empty()) {
            std::vector<std::pair<std::string, double>> named;
            for (size_t k = 0; k < start.size(); ++k)
                named.emplace_back(mip.solver()->getColName(static_cast<int>(k)), start[k]);
            mip.setMIPStart(named);
        }
    });
}

// A search in a process of its own, started from `from`: the same model, clock,
// limits, bound and prices, from `plan`, reporting to `self`. It has no progress of
// its own to report; the first search reports for all. `options` holds its copy of
// the options.
SearchControl SearchInProcess(const SearchControl& from, SolveOptions& options, std::vector<int> plan,
                              SearchProcess& self) {
    options = *from.options;
    options.progress = nullptr;
    SearchControl control;
    control.model = from.model;
    control.options = &options;
    control.start = from.start;
    control.bound = from.bound;
    control.prices = from.prices;
    KeepBest(control, plan);
    control.startingPlan = std::move(plan);
    control.reportTo = &self;
    return control;
}

// The second search, in a process of its own: cuts from the start, from the first
// search's best plan, under the same limits, reporting to the first.
void RunSecondSearch(const SearchControl& first, std::vector<int> startingPlan, SearchProcess& self) {
    SolveOptions options;
    SearchControl control = SearchInProcess(first, options, std::move(startingPlan), self);
    control.cuts = true;
    control.relaxedPlan = first.relaxedPlan;
    control.reducedCosts = first.reducedCosts;
    SearchProcess neighbourhoods(first.model->productions.size());
    SearchProcess depthFirst(first.model->productions.size());
    SearchProcess cbcDefaults(first.model->productions.size());
    if (SearchProcess::UsableCores() >= options.defaultSearchCores) {
        cbcDefaults.Start([&first](SearchProcess& process) { RunDefaultSearch(first, process); });
        control.defaultSearch = &cbcDefaults;
    }
    if (control.relaxedPlan && control.reducedCosts && SearchProcess::UsableCores() >= options.neighbourhoodCores) {
        control.neighbourhoods = &neighbourhoods;
        control.neighbourhoodsAt = options.neighbourhoodsAfterSeconds;
        control.root = first.root;
        if (SearchProcess::UsableCores() >= options.depthFirstCores) control.depthFirstSearch = &depthFirst;
    }
    CbcModel mip(*first.root);
    RunBranchAndCut(mip, control);
    if (neighbourhoods.Started()) {
        ExchangePlans(control, neighbourhoods, control.neighbourhoodSeen, control.neighbourhoodOffered);
        neighbourhoods.Stop(0);
    }
    if (depthFirst.Started()) {
        ExchangePlans(control, depthFirst, control.depthFirstSeen, control.depthFirstOffered);
        depthFirst.Stop(0);
    }
    if (cbcDefaults.Started()) {
        ExchangePlans(control, cbcDefaults, control.defaultSeen, control.defaultOffered);
        cbcDefaults.Stop(0);
    }
    SearchProcess::Outcome outcome = SearchProcess::Outcome::Stopped;
    std::vector<int> plan;
    double profit = 0;
    if (control.defaultProved && !control.stoppedByUs && cbcDefaults.FinalPlan(plan, profit) &&
        control.bestPlanProfit <= profit + 0.005) {
        TakeBound(control.bound, mip);
        self.Report(control.bound, mip.getNodeCount());
        self.Finish(SearchProcess::Outcome::Optimal, plan, profit);
        return;
    }
    if (!control.stoppedByUs && mip.isProvenOptimal() && mip.bestSolution())
        outcome = SearchProcess::Outcome::Optimal;
    else if (!control.stoppedByUs && mip.isProvenInfeasible())
        outcome = SearchProcess::Outcome::Infeasible;
    if (const double* solution = mip.bestSolution()) {
        plan = WholeNumbers(solution, first.model->productions.size());
        if (const std::optional<double> p = PlanProfit(*first.model, plan)) {
            profit = *p;
        } else {
            plan.clear();
            if (outcome == SearchProcess::Outcome::Optimal) outcome = SearchProcess::Outcome::Failed;
        }
    }
    // The last plans of the searches beside it may not have reached the search.
    if (outcome == SearchProcess::Outcome::Stopped && !control.bestPlan.empty() &&
        (plan.empty() || control.bestPlanProfit > profit + 0.005)) {
        plan = control.bestPlan;
        profit = control.bestPlanProfit;
    }
    TakeBound(control.bound, mip);
    self.Report(control.bound, mip.getNodeCount());
    self.Finish(outcome, plan, profit);
}

// The search of neighbourhoods, in a process of its own beside the second search:
// from the best plan known, taking the second search's better plans between
// neighbourhoods and offering it each better plan as soon as it is found. It ends
// when asked to, or at the time limit.
// Its first second finds most of what neighbourhoods find on plans with wide
// margins. Where margins are narrow, the better plans differ from ours in a dozen
// productions or more, some far from break-even, beyond any neighbourhood: a search
// of the whole plan, deepest node first and without strong branching, meets them by
// rounding its deep nodes within a few seconds. So it has a turn of its own, once.
void RunNeighbourhoods(const SearchControl& second, std::vector<int> plan, SearchProcess& self) {
    setpriority(PRIO_PROCESS, 0, kNeighbourhoodsNice);
    const PlanModel& model = *second.model;
    const double limit = second.options->timeLimitSeconds;
    NeighbourhoodSearch search(model, *second.relaxedPlan, *second.reducedCosts, 1);
    std::optional<double> profit = PlanProfit(model, plan);
    if (!profit) return;
    const Clock::time_point began = Clock::now();
    bool depthFirstTurn = true;
    unsigned seen = 0;
    double coreSeconds = kFirstCoreSeconds;
    const NeighbourhoodSearch::OnBetter offer = [&](const std::vector<int>& better) {
        if (const std::optional<double> p = PlanProfit(model, better); p && *p > *profit + 0.005) {
            plan = better;
            profit = p;
            self.OfferPlan(plan, *profit);
        }
        return !self.StopAsked();
    };
    while (!self.StopAsked()) {
        std::vector<int> offered;
        double offeredProfit = 0;
        if (self.OfferedPlan(offered, offeredProfit, seen) && offeredProfit > *profit + 0.005)
            if (const std::optional<double> p = PlanProfit(model, offered)) {
                plan = std::move(offered);
                profit = p;
            }
        if (depthFirstTurn && Since(began) >= kDepthFirstTurnAfter) {
            depthFirstTurn = false;
            SolveOptions options;
            const SearchControl control =
                DepthFirst(second, options, plan, self, Since(second.start) + kDepthFirstTurnSeconds, false);
            if (control.bestPlanProfit > *profit + 0.005) {
                plan = control.bestPlan;
                profit = control.bestPlanProfit;
                self.OfferPlan(plan, *profit);
            }
            continue;
        }
        const bool core = search.NextIsCore();
        double seconds = core ? coreSeconds : kNeighbourhoodSeconds;
        if (limit > 0) seconds = std::min(seconds, limit - Since(second.start));
        if (seconds <= 0) break;
        // A copy: `offer` moves `plan` on while the neighbourhood's search runs.
        const std::vector<int> from = plan;
        const std::vector<int> better = search.Improve(
            from, Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)),
            offer);
        if (!better.empty()) offer(better);
        if (core && better.empty() && !search.LastSearched()) coreSeconds *= 2;
    }
    self.Finish(SearchProcess::Outcome::Stopped, plan, *profit);
}

// The depth-first search, in a process of its own beside the second search: the
// whole plan without cuts, from the best plan known, rounding its nodes and
// exchanging plans with the second search as that does with the first. It ends when
// asked to, or at the time limit; its proof, if it ever has one, is not waited for.
void RunDepthFirst(const SearchControl& second, std::vector<int> plan, SearchProcess& self) {
    setpriority(PRIO_PROCESS, 0, kNeighbourhoodsNice);
    SolveOptions options;
    const SearchControl control = DepthFirst(second, options, std::move(plan), self);
    if (control.bestPlanProfit > control.offered + 0.005) self.OfferPlan(control.bestPlan, control.bestPlanProfit);
    if (!control.bestPlan.empty())
        self.Finish(SearchProcess::Outcome::Stopped, control.bestPlan, control.bestPlanProfit);
}

// CBC's search of the whole plan without cuts, deepest node first and down branch
// first, from `plan`, rounding its nodes and exchanging plans with the second search
// as that does with the first, until the limit or `until` seconds into the solve.
// `options` holds its copy of the options.
SearchControl DepthFirst(const SearchControl& second, SolveOptions& options, std::vector<int> plan,
                         SearchProcess& self, double until, bool strongBranching) {
    SearchControl control = SearchInProcess(second, options, std::move(plan), self);
    if (until < HUGE_VAL)
        options.timeLimitSeconds = options.timeLimitSeconds > 0 ? std::min(options.timeLimitSeconds, until) : until;
    control.depthFirst = true;
    control.strongBranching = strongBranching;
    CbcModel mip(*second.root);
    RunBranchAndCut(mip, control);
    if (const double* solution = mip.bestSolution())
        KeepBest(control, WholeNumbers(solution, second.model->productions.size()));
    return control;
}

// CBC's own search, as the cbc program runs it: its default cuts, heuristics and
// order of nodes, in a process of its own beside the second search, from the start
// of that. Our plans would steer it (a starting plan alone makes it pass over the
// heuristics that find its best plans), so it takes none and only hands on its own:
// whatever the cbc program finds in a time, the solve has a little later, and the
// optimum it proves too. It ends when asked to, or at the time limit.
void RunDefaultSearch(const SearchControl& from, SearchProcess& self) {
    setpriority(PRIO_PROCESS, 0, kNeighbourhoodsNice);
    SolveOptions options;
    SearchControl control = SearchInProcess(from, options, {}, self);
    control.cbcDefaults = true;
    // The plan as loaded, as the cbc program reads it: from the root's solved basis
    // CBC's driver takes another path after its first few plans, and misses theirs.
    OsiClpSolverInterface loaded;
    LoadRelaxation(*from.model, loaded);
    for (int k = 0; k < static_cast<int>(from.model->productions.size()); ++k) loaded.setInteger(k);
    CbcModel mip(loaded);
    RunBranchAndCut(mip, control);
    const double* solution = mip.bestSolution();
    const std::vector<int> last =
        solution ? WholeNumbers(solution, from.model->productions.size()) : std::vector<int>{};
    const std::optional<double> lastProfit = PlanProfit(*from.model, last);
    if (lastProfit) KeepBest(control, last);
    // The plan CBC proves best must be the best by our figures too, or there is no proof.
    const bool proved = !control.stoppedByUs && mip.isProvenOptimal() && lastProfit &&
                        control.bestPlanProfit <= *lastProfit + 0.005;
    if (control.bestPlan.empty()) return;
    self.OfferPlan(control.bestPlan, control.bestPlanProfit);
    self.Finish(proved ? SearchProcess::Outcome::Optimal : SearchProcess::Outcome::Stopped, control.bestPlan,
                control.bestPlanProfit);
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
        // The relaxation is solved once: for its prices, and as the search's root.
        OsiClpSolverInterface lp;
        LoadRelaxation(model, lp);
        relaxation = SolveRelaxation(lp);
        for (int k = 0; k < static_cast<int>(n); ++k) lp.setInteger(k);
        SearchControl control;
        control.model = &model;
        control.options = &options;
        control.cancel = cancel;
        control.start = start;
        control.bound = relaxation.profit;
        control.prices = &relaxation.materials;
        control.relaxedPlan = &relaxation.plan;
        control.reducedCosts = &relaxation.productions;
        // The better of two quick plans starts the search, so that one stopped early
        // still has a plan and the search prunes by its profit from the first node.
        // Rounding the relaxation wins by far where materials bind; the search's
        // first event improves it by exchanges, as it does each better plan.
        KeepBest(control, StartingPlan(model));
        KeepBest(control, RoundedPlan(model, relaxation.plan, relaxation.materials));
        control.startingPlan = control.bestPlan;
        // Without cuts most plans are proved soonest; where materials really bind,
        // cuts prove the optimum in half the time or less and lead to better plans,
        // but they slow every easy plan down. So a search that has not ended after a
        // second (a quarter of a shorter limit) starts again with cuts, from its best
        // plan. A node limit counts the nodes of one search, so it keeps to one.
        if (options.nodeLimit == 0) {
            control.processorStart = ProcessorSeconds();
            control.leanProcessorSeconds = kLeanSeconds;
            if (options.timeLimitSeconds > 0) control.leanUntil = options.timeLimitSeconds / 4;
        }
        // Where a second core is free, a search that has not ended soon is joined by
        // one with cuts from the start: on plans whose materials bind either may prove
        // the optimum first, by far, and which one cannot be told beforehand. Not at
        // once: most plans end sooner, and forking costs the first search a copy of
        // each page it writes afterwards.
        std::optional<SearchProcess> second;
        if (options.nodeLimit == 0 && options.secondSearch && SearchProcess::HasSpareCore()) {
            second.emplace(n);
            control.second = &*second;
            control.secondAt = options.secondSearchAfterSeconds;
            control.root = &lp;
        }
        auto mip = std::make_unique<CbcModel>(lp);
        RunBranchAndCut(*mip, control);
        if (control.leanOver && !control.stoppedByUs && !control.secondEnded && !mip->isProvenOptimal() &&
            !mip->isProvenInfeasible()) {
            if (const double* solution = mip->bestSolution()) KeepBest(control, WholeNumbers(solution, n));
            if (!control.bestPlan.empty()) control.startingPlan = control.bestPlan;
            control.improvedFrom = control.handedOver = -HUGE_VAL;
            TakeBound(control.bound, *mip);
            control.earlierNodes = mip->getNodeCount();
            control.leanUntil = control.leanProcessorSeconds = HUGE_VAL;
            control.cuts = true;
            mip = std::make_unique<CbcModel>(lp);
            RunBranchAndCut(*mip, control);
        }
        result.nodes = control.earlierNodes + mip->getNodeCount();
        if (const double* solution = mip->bestSolution()) best.assign(solution, solution + n);
        // The best plan known may have come from elsewhere too late to reach the search.
        if (!control.bestPlan.empty()) {
            const double own = best.empty() ? -HUGE_VAL
                                            : PlanProfit(model, WholeNumbers(best.data(), n)).value_or(-HUGE_VAL);
            if (control.bestPlanProfit > own + 0.005) best.assign(control.bestPlan.begin(), control.bestPlan.end());
        }
        const bool firstProved =
            !control.stoppedByUs && !control.secondEnded && (mip->isProvenOptimal() || mip->isProvenInfeasible());
        SearchProcess::Outcome secondOutcome = SearchProcess::Outcome::Failed;
        if (second && second->Started()) {
            // A search stopped by its time limit, or close enough to its bound, takes
            // the second one's plan if that is better; one proved or cancelled does not.
            const bool cancelled = cancel && cancel->Cancelled();
            second->Stop(firstProved || cancelled || control.secondEnded ? 0 : kSecondSearchLastWords);
            secondOutcome = second->State();
            result.nodes += second->Nodes();
            result.searches = 2;
            control.bound = std::min(control.bound, second->Bound());
            std::vector<int> plan;
            double profit = 0;
            const std::optional<double> own =
                best.empty() ? std::nullopt : PlanProfit(model, WholeNumbers(best.data(), n));
            if (second->FinalPlan(plan, profit) && (!own || profit > *own + 0.005)) {
                best.assign(plan.begin(), plan.end());
                // The first search's reports have not seen this plan yet.
                if (options.progress) {
                    control.bestProfit = control.hasPlan ? std::max(control.bestProfit, profit) : profit;
                    control.hasPlan = true;
                    control.lastNodes = std::max(control.lastNodes, result.nodes);
                    ReportProgress(control, Since(start));
                }
            }
        }
        const bool secondProved = secondOutcome == SearchProcess::Outcome::Optimal && !best.empty();
        if ((mip->isProvenOptimal() && !best.empty() && firstProved) || secondProved) {
            result.status = SolveStatus::Optimal;
        } else if ((mip->isProvenInfeasible() && firstProved) ||
                   (secondOutcome == SearchProcess::Outcome::Infeasible && best.empty())) {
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
            TakeBound(control.bound, *mip);
            result.bound = control.bound;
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

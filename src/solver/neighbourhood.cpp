// SPDX-License-Identifier: MIT
#include "solver/neighbourhood.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <CbcEventHandler.hpp>
#include <CbcModel.hpp>

#include "solver/cbc_driver.h"
#include "solver/relaxation.h"
#include "solver/rounded_plan.h"
#include "solver/search_parameters.h"

namespace tarnwick::solver {

namespace {

using Clock = std::chrono::steady_clock;

// Neighbourhoods start at this many free productions and grow while each is searched
// to its end well inside the node limit, shrink while it is not.
constexpr size_t kFirstFree = 30;
constexpr size_t kFewestFree = 8;
constexpr int kNodesEach = 400;
// Every third neighbourhood is the core of the plan: the productions the relaxation
// prices closest to break-even, searched as long as the deadline allows. The plans
// that beat ours differ from it mostly in the 20 to 30 productions of least reduced
// cost, but a core that size is rarely searched to its end and so never grows, while
// its search meets few plans: it starts at kFirstCore productions and grows by two
// each time it is searched to its end.
// Where margins are tied, the plans that beat ours differ from it in the core only,
// unless ours holds a production outside the core away from the relaxation's number:
// then no change of the core alone is better, and the core fails however long it is
// searched. So every other core also takes up to kCoreApart such productions, those
// of least reduced cost first; more would make it too hard for its first seconds.
constexpr size_t kCoreEvery = 3;
constexpr size_t kFirstCore = 16;
constexpr size_t kCoreApart = 4;

// `plan` with the free productions at the numbers of a plan of the neighbourhood.
std::vector<int> WithFreed(std::vector<int> plan, const std::vector<size_t>& freed, const double* values) {
    for (size_t c = 0; c < freed.size(); ++c) plan[freed[c]] = static_cast<int>(std::lround(values[c]));
    return plan;
}

// Hands the plans the search of a neighbourhood finds on as it finds them, and stops
// it when told to.
class NeighbourhoodEvents : public CbcEventHandler {
public:
    NeighbourhoodEvents(const std::vector<int>& plan, const std::vector<size_t>& freed,
                        const NeighbourhoodSearch::OnBetter& onBetter, Clock::time_point deadline)
        : plan_(plan), freed_(freed), onBetter_(onBetter), deadline_(deadline) {}
    CbcEventHandler* clone() const override { return new NeighbourhoodEvents(*this); }

    CbcAction event(CbcEvent which) override {
        // CBC's driver takes whole seconds only; the deadline is kept here.
        if (Clock::now() >= deadline_) stopped_ = true;
        // CBC may report more plans on its way out; once told to stop, none is handed on.
        if (stopped_) return stop;
        if (!onBetter_ || (which != solution && which != heuristicSolution)) return noAction;
        const double* values = model_->bestSolution();
        if (!values || model_->getNumCols() != static_cast<int>(freed_.size())) return noAction;
        // The same plan may be reported twice, once by the heuristic that found it.
        const double objective = model_->getObjValue();
        if (objective >= handedOn_ - 1e-7) return noAction;
        handedOn_ = objective;
        stopped_ = !onBetter_(WithFreed(plan_, freed_, values));
        return stopped_ ? stop : noAction;
    }

private:
    bool stopped_ = false;
    double handedOn_ = HUGE_VAL;  // the objective of the last plan handed on
    const std::vector<int>& plan_;
    const std::vector<size_t>& freed_;
    const NeighbourhoodSearch::OnBetter& onBetter_;
    Clock::time_point deadline_;
};

}  // namespace

NeighbourhoodSearch::NeighbourhoodSearch(const PlanModel& model, std::vector<double> relaxed,
                                         std::vector<double> reducedCosts, uint32_t seed)
    : model_(model),
      relaxed_(std::move(relaxed)),
      reducedCosts_(std::move(reducedCosts)),
      random_(seed),
      free_(std::min(kFirstFree, model.productions.size())),
      coreFree_(std::min(kFirstCore, model.productions.size())) {
    const size_t n = model_.productions.size();
    if (relaxed_.size() != n) relaxed_.clear();
    if (reducedCosts_.size() != n) reducedCosts_.assign(n, 0.0);
}

// The productions the relaxation prices closest to break-even go first, each drawn
// with some noise so that neighbourhoods differ; every other neighbourhood first
// takes those whose number the relaxation would change.
std::vector<size_t> NeighbourhoodSearch::ChooseFree(const std::vector<int>& plan) {
    const size_t n = model_.productions.size();
    std::vector<size_t> chosen;
    std::vector<bool> taken(n, false);
    if (drawn_ % 2 == 0 && !relaxed_.empty()) {
        std::vector<size_t> apart;
        for (size_t k = 0; k < n; ++k)
            if (std::fabs(relaxed_[k] - plan[k]) > 0.5) apart.push_back(k);
        std::shuffle(apart.begin(), apart.end(), random_);
        for (size_t k : apart) {
            if (chosen.size() * 2 >= free_) break;
            chosen.push_back(k);
            taken[k] = true;
        }
    }
    std::lognormal_distribution<double> noise(0.0, 1.0);
    std::vector<std::pair<double, size_t>> ranked;
    for (size_t k = 0; k < n; ++k) {
        const ModelProduction& p = model_.productions[k];
        if (taken[k] || p.minimum == p.maximum) continue;
        ranked.emplace_back((std::fabs(reducedCosts_[k]) + 1e-3) * noise(random_), k);
    }
    const size_t more = std::min(ranked.size(), free_ - std::min(free_, chosen.size()));
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(more), ranked.end());
    for (size_t i = 0; i < more; ++i) chosen.push_back(ranked[i].second);
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

bool NeighbourhoodSearch::NextIsCore() const { return drawn_ % kCoreEvery == kCoreEvery - 1; }

std::vector<size_t> NeighbourhoodSearch::CoreFree(const std::vector<int>& plan) const {
    const size_t n = model_.productions.size();
    std::vector<std::pair<double, size_t>> ranked;
    for (size_t k = 0; k < n; ++k)
        if (model_.productions[k].minimum != model_.productions[k].maximum)
            ranked.emplace_back(std::fabs(reducedCosts_[k]), k);
    const size_t take = std::min(ranked.size(), coreFree_);
    std::sort(ranked.begin(), ranked.end());
    std::vector<size_t> chosen;
    for (size_t i = 0; i < take; ++i) chosen.push_back(ranked[i].second);
    const bool withApart = (drawn_ / kCoreEvery) % 2 == 1;
    if (withApart && !relaxed_.empty())
        for (size_t i = take, apart = 0; i < ranked.size() && apart < kCoreApart; ++i)
            if (const size_t k = ranked[i].second; std::fabs(relaxed_[k] - plan[k]) > 0.5) {
                chosen.push_back(k);
                ++apart;
            }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

std::vector<int> NeighbourhoodSearch::Improve(const std::vector<int>& plan, Clock::time_point deadline,
                                              const OnBetter& onBetter) {
    const size_t n = model_.productions.size(), m = model_.materials.size();
    const std::optional<double> profit = PlanProfit(model_, plan);
    if (!profit || n == 0) return {};
    const bool core = NextIsCore();
    lastSearched_ = false;
    const std::vector<size_t> freed = core ? CoreFree(plan) : ChooseFree(plan);
    ++drawn_;
    if (freed.empty()) return {};
    // What the kept productions leave of each material, and earn.
    std::vector<double> left(m);
    for (size_t j = 0; j < m; ++j) left[j] = model_.materials[j].available;
    std::vector<bool> isFree(n, false);
    for (size_t k : freed) isFree[k] = true;
    double kept = 0;
    for (size_t k = 0; k < n; ++k) {
        if (isFree[k]) continue;
        kept += model_.productions[k].unitProfit * plan[k];
        for (const ModelEntry& e : model_.productions[k].entries) left[e.material] -= e.amountPerUnit * plan[k];
    }
    // The free productions alone, with what the kept ones leave of each material; binary
    // noise of the kept use must not shut out the plan itself.
    PlanModel part;
    for (size_t k : freed) part.productions.push_back(model_.productions[k]);
    part.materials = model_.materials;
    for (size_t j = 0; j < m; ++j)
        part.materials[j].available = left[j] + 1e-7 + 1e-12 * std::fabs(model_.materials[j].available);
    const int columns = static_cast<int>(freed.size());
    OsiClpSolverInterface lp;
    LoadRelaxation(part, lp);
    // Minimised as a loss: CBC searches a maximised model on a path of its own, and a
    // poorer one here.
    for (int c = 0; c < columns; ++c) {
        lp.setObjCoeff(c, -part.productions[c].unitProfit);
        lp.setInteger(c);
    }
    lp.setObjSense(1.0);
    const double seconds = std::chrono::duration<double>(deadline - Clock::now()).count();
    if (seconds <= 0) return {};
    // CBC's own driver, with its cuts and heuristics: on these small, tightly bound
    // programs its heuristics meet far better plans than plain branch and bound does.
    // Without its preprocessing, which would take the columns away from the events.
    CbcModel mip(lp);
    NeighbourhoodEvents events(plan, freed, onBetter, deadline);
    mip.passInEventHandler(&events);
    std::vector<std::string> args{"-preprocess", "off"};
    if (!core) args.insert(args.end(), {"-maxNodes", std::to_string(kNodesEach)});
    args.insert(args.end(),
                {"-seconds", std::to_string(static_cast<long long>(std::ceil(seconds))), "-solve", "-quit"});
    RunCbcDriver(mip, args, [&] { mip.setCutoff(-(*profit - kept + kProfitTolerance)); });
    const bool searched = mip.status() == 0;
    const int nodes = mip.getNodeCount();
    lastSearched_ = searched;
    if (core) {
        if (searched) coreFree_ = std::min(n, coreFree_ + 2);
    } else if (searched && nodes < kNodesEach / 4) {
        free_ = std::min(n, free_ + 2);
    } else if (!searched) {
        free_ = std::max(std::min(n, kFewestFree), free_ - 2);
    }
    const double* best = mip.bestSolution();
    if (!best) return {};
    std::vector<int> better = WithFreed(plan, freed, best);
    const std::optional<double> now = PlanProfit(model_, better);
    return now && *now > *profit + kProfitTolerance ? better : std::vector<int>{};
}

}  // namespace tarnwick::solver

// SPDX-License-Identifier: MIT
#include "solver/portfolio.h"

#include <algorithm>
#include <malloc.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "solver/neighbourhood.h"
#include "solver/relaxation.h"
#include "solver/restart_columns.h"
#include "solver/rounded_plan.h"

namespace tarnwick::solver {

namespace {

// The workers beside the tree searches run at a lower priority, so that on a busy
// machine they take what the searches leave.
constexpr int kBesideNice = 5;
// The large-neighbourhood search's core neighbourhood is searched for
// kFirstCoreSeconds, twice as long each time it ends in vain, the others for at most
// kNeighbourhoodSeconds. After its first kDivingTurnAfter seconds it gives its diving
// turn (the parameters') once to a depth-first search of the whole plan.
constexpr double kFirstCoreSeconds = 1.0;
constexpr double kNeighbourhoodSeconds = 0.5;
constexpr double kDivingTurnAfter = 1.0;

int Slot(WorkerId worker) { return static_cast<int>(worker); }

// A tree search of a worker's from `incumbent`, under the solve's limits.
TreeSearch WorkerSearch(const SolveShared& shared, WorkerId worker, const IncumbentStore::Found& incumbent) {
    TreeSearch s;
    s.shared = &shared;
    s.worker = worker;
    s.timeLimit = shared.options->timeLimitSeconds;
    s.bound = shared.rootBound;
    KeepBest(s, incumbent);
    s.offered = -HUGE_VAL;
    s.startingPlan = incumbent.plan;
    return s;
}

// Puts the worker's last incumbent in its slot, even one it took from another (its
// proof is of that plan), and ends it with `outcome`.
void FinishWorker(TreeSearch& s, IncumbentStore::Outcome outcome) {
    if (!s.bestPlan.empty()) s.shared->store->Offer(Slot(s.worker), s.bestPlan, s.bestPlanProfit, s.bestBy, s.bestAt);
    s.shared->store->Finish(Slot(s.worker), outcome);
}

// A search of the whole plan with cuts from its start and diving from its nodes, from
// the incumbent: on plans whose materials bind, it may prove the optimum first, by
// far, where the solving process's search without cuts does not, or the other way
// round, and which cannot be told beforehand.
void RunBranchAndCut(const SolveShared& shared, const IncumbentStore::Found& incumbent) {
    TreeSearch s = WorkerSearch(shared, WorkerId::BranchAndCut, incumbent);
    s.cuts = true;
    s.diving = true;
    CbcModel mip(*shared.root);
    RunTreeSearch(mip, s);
    const size_t n = shared.model->productions.size();
    const double* solution = mip.bestSolution();
    const bool own = solution && PlanProfit(*shared.model, WholeNumbers(solution, n));
    if (own) KeepBest(s, WholeNumbers(solution, n), s.worker);
    TakeBound(s.bound, mip);
    shared.store->Report(Slot(s.worker), s.bound, mip.getNodeCount());
    // CBC may end "infeasible" under a cutoff of another's plan: a proof that there
    // is no plan only where none is known (see the solving process's events).
    IncumbentStore::Outcome outcome = IncumbentStore::Outcome::Stopped;
    if (!s.stoppedByUs && mip.isProvenOptimal() && own)
        outcome = IncumbentStore::Outcome::Optimal;
    else if (!s.stoppedByUs && mip.isProvenInfeasible())
        outcome = IncumbentStore::Outcome::Infeasible;
    FinishWorker(s, outcome);
}

// CBC's search of the whole plan without cuts, deepest node first and down branch
// first, from the incumbent, rounding its nodes, until the limit or `until` seconds
// into the solve; rounded, its deep nodes give plans that best bound first meets late
// or never.
TreeSearch DepthFirst(const SolveShared& shared, WorkerId worker, const IncumbentStore::Found& incumbent,
                      double until, bool strongBranching) {
    TreeSearch s = WorkerSearch(shared, worker, incumbent);
    if (until < HUGE_VAL) s.timeLimit = s.timeLimit > 0 ? std::min(s.timeLimit, until) : until;
    s.depthFirst = true;
    s.strongBranching = strongBranching;
    CbcModel mip(*shared.root);
    RunTreeSearch(mip, s);
    if (const double* solution = mip.bestSolution())
        KeepBest(s, WholeNumbers(solution, shared.model->productions.size()), worker);
    return s;
}

// CBC's own search, as the cbc program runs it: its default cuts, heuristics and
// order of nodes. Our plans would steer it (a MIP start alone makes it pass over the
// heuristics that find its best plans), so it takes none and only hands on its own:
// whatever the cbc program finds in a time, the solve has a little later, and the
// optimum it proves too.
void RunCbcDefault(const SolveShared& shared, const IncumbentStore::Found&) {
    setpriority(PRIO_PROCESS, 0, kBesideNice);
    TreeSearch s;
    s.shared = &shared;
    s.worker = WorkerId::CbcDefault;
    s.timeLimit = shared.options->timeLimitSeconds;
    s.cbcDefaults = true;
    // The plan as loaded, as the cbc program reads it: from the root's solved basis
    // CBC's driver takes another path after its first few plans, and misses theirs.
    OsiClpSolverInterface loaded;
    LoadRelaxation(*shared.model, loaded);
    for (int k = 0; k < static_cast<int>(shared.model->productions.size()); ++k) loaded.setInteger(k);
    CbcModel mip(loaded);
    RunTreeSearch(mip, s);
    const double* solution = mip.bestSolution();
    const std::vector<int> last =
        solution ? WholeNumbers(solution, shared.model->productions.size()) : std::vector<int>{};
    const std::optional<double> lastProfit = PlanProfit(*shared.model, last);
    if (lastProfit) KeepBest(s, last, s.worker);
    // The plan CBC proves best must be the best by our figures too, or there is no proof.
    const bool proved = !s.stoppedByUs && mip.isProvenOptimal() && lastProfit &&
                        s.bestPlanProfit <= *lastProfit + kProfitTolerance;
    FinishWorker(s, proved ? IncumbentStore::Outcome::Optimal : IncumbentStore::Outcome::Stopped);
}

// Large-neighbourhood search around the incumbent (see NeighbourhoodSearch), taking
// the better incumbents of the others between neighbourhoods and putting each of its
// own in its slot as soon as found. Its first second finds most of what
// neighbourhoods find on plans with wide margins. Where margins are narrow, the better
// plans differ from ours in a dozen productions or more, some far from break-even,
// beyond any neighbourhood: a search of the whole plan, deepest node first and without
// strong branching, meets them by rounding its deep nodes within a few seconds. So it
// has a turn of its own, once.
void RunNeighbourhoods(const SolveShared& shared, const IncumbentStore::Found& incumbent) {
    setpriority(PRIO_PROCESS, 0, kBesideNice);
    const PlanModel& model = *shared.model;
    IncumbentStore& store = *shared.store;
    const int slot = Slot(WorkerId::Neighbourhoods);
    const double limit = shared.options->timeLimitSeconds;
    auto stopAsked = [&] { return store.StopAsked() || getppid() != shared.solvingProcess; };
    NeighbourhoodSearch search(model, shared.relaxedPlan, shared.reducedCosts, 1);
    IncumbentStore::Found best = incumbent;
    if (!PlanProfit(model, best.plan)) return;
    const Clock::time_point began = Clock::now();
    const double divingTurnSeconds = shared.options->search.divingTurnSeconds;
    bool divingTurn = divingTurnSeconds > 0;
    double coreSeconds = kFirstCoreSeconds;
    auto take = [&](const std::vector<int>& plan, int by) {
        if (const std::optional<double> p = PlanProfit(model, plan); p && *p > best.profit + kProfitTolerance) {
            best = {plan, *p, by, Since(shared.start)};
            store.Offer(slot, best.plan, best.profit, best.by, best.seconds);
        }
    };
    const NeighbourhoodSearch::OnBetter offer = [&](const std::vector<int>& better) {
        take(better, slot);
        return !stopAsked();
    };
    while (!stopAsked()) {
        IncumbentStore::Found other;
        if (store.Better(slot, best.profit, other) && PlanProfit(model, other.plan)) best = std::move(other);
        if (divingTurn && Since(began) >= kDivingTurnAfter) {
            divingTurn = false;
            const TreeSearch turn = DepthFirst(shared, WorkerId::Neighbourhoods, best,
                                               Since(shared.start) + divingTurnSeconds, false);
            if (turn.bestPlanProfit > best.profit + kProfitTolerance) take(turn.bestPlan, turn.bestBy);
            continue;
        }
        const bool core = search.NextIsCore();
        double seconds = core ? coreSeconds : kNeighbourhoodSeconds;
        if (limit > 0) seconds = std::min(seconds, limit - Since(shared.start));
        if (seconds <= 0) break;
        // A copy: `offer` moves `best` on while the neighbourhood's search runs.
        const std::vector<int> from = best.plan;
        const std::vector<int> better = search.Improve(
            from, Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)),
            offer);
        if (!better.empty()) offer(better);
        if (core && better.empty() && !search.LastSearched()) coreSeconds *= 2;
    }
    store.Finish(slot, IncumbentStore::Outcome::Stopped);
}

// In the order they are given memory, when it is short.
const Worker kWorkersBeside[] = {
    {WorkerId::BranchAndCut, &SearchParameters::branchAndCut, true, RunBranchAndCut},
    // Its diving turn copies the model.
    {WorkerId::Neighbourhoods, &SearchParameters::neighbourhoods, true, RunNeighbourhoods},
    {WorkerId::CbcDefault, &SearchParameters::cbcDefault, true, RunCbcDefault},
};

}  // namespace

const char* WorkerName(WorkerId worker) {
    switch (worker) {
    case WorkerId::MipStart: return "MIP start";
    case WorkerId::BranchAndBound: return "branch and bound";
    case WorkerId::BranchAndCut: return "branch and cut";
    case WorkerId::Neighbourhoods: return "large-neighbourhood search";
    case WorkerId::CbcDefault: return "CBC default search";
    }
    return "";
}

WorkerStart* SearchParameters::Start(WorkerId worker) {
    for (const Worker& w : kWorkersBeside)
        if (w.id == worker) return &(this->*w.start);
    return nullptr;
}

bool SearchParameters::TurnOff(std::string_view name) {
    for (const Worker& w : kWorkersBeside)
        if (name == WorkerName(w.id)) {
            (this->*w.start).on = false;
            return true;
        }
    return false;
}

Portfolio::Portfolio(const SolveShared& shared, const SearchParameters& parameters, bool forkWorkers)
    : shared_(shared) {
    double entries = 0;
    for (const ModelProduction& p : shared.model->productions) entries += static_cast<double>(p.entries.size());
    large_ = parameters.bytesPerEntry * entries >= parameters.forkAtOnceFromBytes;
    if (!forkWorkers || !shared.store->Mapped()) return;
    const int cores = WorkerProcess::UsableCores();
    double memory = 0;
    for (const Worker& w : kWorkersBeside) {
        const WorkerStart& start = parameters.*w.start;
        if (!start.on || cores < start.needsCores) continue;
        // The search in the solving process has its own copy too.
        const double needs = w.copiesModel ? parameters.bytesPerEntry * entries : 0;
        if (memory + needs > parameters.workersMemoryBytes) continue;
        memory += needs;
        planned_.push_back({&w, start.startsAfter, std::make_unique<WorkerProcess>(*shared.store, Slot(w.id))});
        next_ = std::min(next_, start.startsAfter);
    }
}

void Portfolio::ForkAtOnce(const TreeSearch& from) {
    if (!large_) return;
    // The heap's free pages (a plan read and dropped by the caller among them) go back
    // to the system before the search takes its memory, and so no worker shares them.
    malloc_trim(0);
    if (planned_.empty()) return;
    const IncumbentStore::Found incumbent{from.bestPlan, from.bestPlanProfit, from.bestBy, from.bestAt};
    for (Planned& p : planned_) {
        const SolveShared& shared = shared_;
        const Worker& worker = *p.worker;
        const double at = p.at;
        p.process->Start([&shared, &worker, &incumbent, at] {
            IncumbentStore& store = *shared.store;
            while (Since(shared.start) < at) {
                if (store.StopAsked() || getppid() != shared.solvingProcess) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            IncumbentStore::Found best = incumbent;
            IncumbentStore::Found better;
            if (store.Better(Slot(worker.id), best.profit, better)) best = std::move(better);
            worker.run(shared, best);
        });
        p.at = HUGE_VAL;
    }
    next_ = HUGE_VAL;
}

void Portfolio::StartDue(const TreeSearch& from, double seconds) {
    if (seconds < next_ || from.bestPlan.empty()) return;
    next_ = HUGE_VAL;
    const IncumbentStore::Found incumbent{from.bestPlan, from.bestPlanProfit, from.bestBy, from.bestAt};
    for (Planned& p : planned_) {
        if (p.process->Started() || p.at == HUGE_VAL) continue;
        if (p.at > seconds) {
            next_ = std::min(next_, p.at);
            continue;
        }
        // Once only, whether it started or not.
        p.at = HUGE_VAL;
        const SolveShared& shared = shared_;
        const Worker& worker = *p.worker;
        p.process->Start([&shared, &worker, &incumbent] { worker.run(shared, incumbent); });
    }
}

void Portfolio::StopAll(double waitSeconds) {
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(waitSeconds));
    for (Planned& p : planned_)
        p.process->Stop(std::max(0.0, std::chrono::duration<double>(until - Clock::now()).count()));
}

bool Portfolio::Has(WorkerId worker) const {
    return std::any_of(planned_.begin(), planned_.end(), [worker](const Planned& p) { return p.worker->id == worker; });
}

int Portfolio::Started() const {
    return static_cast<int>(std::count_if(planned_.begin(), planned_.end(),
                                          [](const Planned& p) { return p.process->Started(); }));
}

}  // namespace tarnwick::solver

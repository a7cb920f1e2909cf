// SPDX-License-Identifier: MIT
#pragma once
// Internal to the solver library.
#include <memory>
#include <vector>

#include "solver/search_parameters.h"
#include "solver/tree_search.h"
#include "solver/worker_process.h"

namespace tarnwick::solver {

// One worker of the portfolio that runs in a process of its own beside the solving
// process's branch and bound: its name (`id`), when it starts and on how many cores
// (`start`, in the parameters), what it needs besides a core (`copiesModel`: CBC's
// own copy of the whole model, which a large model pays for in memory), and what it
// does, from the incumbent of the moment it starts until the solving process stops it
// or the limit comes.
struct Worker {
    WorkerId id;
    WorkerStart SearchParameters::*start;
    bool copiesModel;
    void (*run)(const SolveShared& shared, const IncumbentStore::Found& incumbent);
};

// The workers of a solve: those whose cores, memory and parameters allow it, each
// started when due and stopped with the solve.
class Portfolio {
public:
    // None when `forkWorkers` is off (one process, as under a node limit) or the store
    // is not mapped.
    Portfolio(const SolveShared& shared, const SearchParameters& parameters, bool forkWorkers);

    // On a large model, gives the heap's free pages back and forks every worker before
    // the search takes its memory, so that they share the model and the relaxation
    // with the solving process and copy none of the search's pages; each waits there
    // until it is due. Where a fork costs more than the model's copy saves, they are
    // forked when due.
    void ForkAtOnce(const TreeSearch& from);
    // Starts each worker due by `seconds` from the incumbent of `from`, once.
    void StartDue(const TreeSearch& from, double seconds);
    // Stops them all, with up to `waitSeconds` for their last plans.
    void StopAll(double waitSeconds);
    // How many started; whether the worker is in the portfolio.
    int Started() const;
    bool Has(WorkerId worker) const;

private:
    struct Planned {
        const Worker* worker;
        double at;
        std::unique_ptr<WorkerProcess> process;
    };
    const SolveShared& shared_;
    std::vector<Planned> planned_;
    double next_ = HUGE_VAL;  // when the next is due
    bool large_ = false;  // the model's copy outweighs a fork
};

}  // namespace tarnwick::solver

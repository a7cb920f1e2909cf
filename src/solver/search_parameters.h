// SPDX-License-Identifier: MIT
#pragma once
#include <string_view>

namespace tarnwick::solver {

// Two profits closer than this are the same: plans are summed in cents.
inline constexpr double kProfitTolerance = 0.005;

// The workers of the portfolio (docs/solver-strategy.md), by the names the progress
// lines give them.
enum class WorkerId {
    MipStart,           // the relaxation rounded and improved by exchanges, before the search
    BranchAndBound,     // the solving process's own search: without cuts first, then with them
    BranchAndCut,       // a second tree search with cuts and diving from its start
    Neighbourhoods,     // large-neighbourhood search around the incumbent
    CbcDefault,         // CBC's own search with its default settings
};
inline constexpr int kWorkers = 5;
const char* WorkerName(WorkerId worker);

// When a worker joins the solve: `startsAfter` seconds into it, where the solve may
// run on `needsCores` cores or more; `on` false leaves it out.
struct WorkerStart {
    double startsAfter = 0;
    int needsCores = 1;
    bool on = true;
};

// How the search runs, apart from what the planner asks of it (the limits and the gap
// in SolveOptions). The defaults are the ones measured best; tests and benches change
// them to take a worker out or start it at once.
struct SearchParameters {
    // The solving process's own search runs without cuts for this many seconds of
    // processor time (a quarter of a shorter limit), then starts again with them from
    // its best plan: cuts slow every easy plan down, and prove binding ones sooner.
    double withoutCutsSeconds = 1.0;
    // The workers in processes of their own. Before `startsAfter` most plans are
    // proved already, and a fork costs the solving process a copy of each page it
    // writes afterwards.
    WorkerStart branchAndCut{0.5, 2};
    WorkerStart neighbourhoods{1.0, 3};
    WorkerStart cbcDefault{0.5, 4};
    // Seconds the large-neighbourhood search gives, once, to a depth-first search of
    // the whole plan (a dive to many leaves), after its first second; 0 for none.
    double divingTurnSeconds = 3.0;
    // What the workers in processes of their own may take together, by estimate: each
    // tree search copies the model into CBC's, at about `bytesPerEntry` for each entry
    // of the matrix (CBC's driver keeps a score of copies). On a large model the
    // portfolio shrinks to what fits.
    double workersMemoryBytes = 256e6;
    double bytesPerEntry = 350;
    // From this size of CBC's copy of the model on, the workers are forked at once
    // (see Portfolio::ForkAtOnce): a fork costs a few milliseconds, which a small
    // plan proved in milliseconds would feel.
    double forkAtOnceFromBytes = 16e6;
    // A stopped worker's last plan is waited for this long.
    double lastWordsSeconds = 0.25;

    // The start of the worker in processes of its own, or null for the others.
    WorkerStart* Start(WorkerId worker);
    // Leaves the worker of that name out; false when no worker has it.
    bool TurnOff(std::string_view name);
};

}  // namespace tarnwick::solver

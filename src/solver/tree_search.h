// SPDX-License-Identifier: MIT
#pragma once
// Internal to the solver library: shows CBC types.
#include <chrono>
#include <cmath>
#include <vector>

#include <CbcModel.hpp>
#include <OsiClpSolverInterface.hpp>

#include "solver/incumbent_store.h"
#include "solver/plan_solver.h"

namespace tarnwick::solver {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start);

class Portfolio;

// What every worker of a solve shares, read-only: the model, its relaxation and the
// store; the solving process sets it up before the first fork.
struct SolveShared {
    const PlanModel* model = nullptr;
    const SolveOptions* options = nullptr;
    CancelToken* cancel = nullptr;
    Clock::time_point start;
    IncumbentStore* store = nullptr;
    int solvingProcess = 0;  // its process id: a worker whose parent it no longer is stops
    // The relaxation, loaded and solved, with integers marked: every tree search starts
    // from a copy of it. Its profit bounds every plan's.
    const OsiClpSolverInterface* root = nullptr;
    double rootBound = HUGE_VAL;
    std::vector<double> prices;        // the materials' shadow prices, or empty
    std::vector<double> relaxedPlan;   // the relaxation's numbers to make
    std::vector<double> reducedCosts;  // what one more unit of each would add
};

// One CBC search of the whole plan, by one worker, and what its events keep.
struct TreeSearch {
    const SolveShared* shared = nullptr;
    WorkerId worker = WorkerId::BranchAndBound;
    double timeLimit = 0;  // seconds into the solve; 0 for none
    // How it searches.
    bool cuts = false;
    bool diving = false;            // CBC's coefficient diving from its nodes
    bool depthFirst = false;        // deepest node first, down branch first, rather than best bound
    bool strongBranching = true;
    bool cbcDefaults = false;       // CBC's own settings and plans only: takes none from elsewhere
    std::vector<int> startingPlan;  // its MIP start, when not empty
    // In the solving process: the portfolio it starts, and the limits and cancel it
    // keeps for all. There only, it reports progress.
    Portfolio* portfolio = nullptr;
    // A search without cuts gives way to one with them after this many processor
    // seconds from `processorStart`, or at `leanUntil` seconds into the solve.
    double leanUntil = HUGE_VAL;
    double leanProcessorSeconds = HUGE_VAL;
    double processorStart = 0;
    bool leanOver = false;
    long long earlierNodes = 0;  // the nodes of the search that gave way
    // The state of the search.
    bool stoppedByUs = false;
    bool othersProved = false;      // another worker proved the optimum, or that there is no plan
    double bound = HUGE_VAL;        // the tightest known: the relaxation's, then the searches'
    bool hasPlan = false;
    double bestProfit = 0;          // of the best plan reported, when hasPlan
    // The incumbent: the best plan known to this worker, whoever found it, by our own
    // figures, who found it and when.
    std::vector<int> bestPlan;
    double bestPlanProfit = -HUGE_VAL;
    int bestBy = -1;
    double bestAt = 0;
    double offered = -HUGE_VAL;      // the profit of the last plan put in the store
    double improvedFrom = -HUGE_VAL; // the profit of the last plan of CBC's improved by exchanges
    double handedOver = -HUGE_VAL;   // the profit of the last plan handed to CBC
    double roundingSeconds = 0;
    double lastReport = -1;
    long long lastNodes = 0;
};

// Keeps `plan` as the search's incumbent if it keeps every bound and material and earns
// more, by its own figures rather than a solver's, found by `by`; true if it was kept.
bool KeepBest(TreeSearch& s, std::vector<int> plan, WorkerId by);
bool KeepBest(TreeSearch& s, IncumbentStore::Found found);

// Puts the incumbent in the worker's slot when it is better than what is there, and
// takes the best of the other slots when that is better; true if one was taken.
bool ShareIncumbent(TreeSearch& s);

// Searches `mip` with CBC's driver and our events: node order, rounding of nodes,
// exchanges, the incumbent shared through the store, the limits.
void RunTreeSearch(CbcModel& mip, TreeSearch& s);

// The progress report of the solving process.
void ReportProgress(const TreeSearch& s, double seconds);

// CBC minimises; the model it searches may be its own preprocessed copy, posed as a
// minimisation of the negated profit, so values are taken in that sense and turned.
double BestProfit(const CbcModel& mip);
// Tightens `bound` with the model's; CBC's infinity stands for none yet.
void TakeBound(double& bound, const CbcModel& mip);

// The numbers to make of a solution of the solver's, whose values are whole within its tolerance.
std::vector<int> WholeNumbers(const double* values, size_t n);

}  // namespace tarnwick::solver

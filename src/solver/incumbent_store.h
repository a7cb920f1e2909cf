// SPDX-License-Identifier: MIT
#pragma once
// Internal to the solver library.
#include <cstddef>
#include <vector>

namespace tarnwick::solver {

// The incumbent (the best plan known) and the bound of every worker of a solve, in one
// block of memory that each of the solve's processes maps, made before the first
// fork. Slot k is written by worker k alone and read by all, so no lock is needed: a
// slot's version is odd while its plan is written, and a reader that sees it move
// reads again later. The solving process asks every worker to stop through it.
class IncumbentStore {
public:
    enum class Outcome { Running, Optimal, Infeasible, Stopped, Failed };

    // For plans of `productions` numbers to make, `slots` workers.
    IncumbentStore(size_t productions, int slots);
    ~IncumbentStore();
    IncumbentStore(const IncumbentStore&) = delete;
    IncumbentStore& operator=(const IncumbentStore&) = delete;
    // False when the block could not be mapped; the solve then runs in one process.
    bool Mapped() const { return block_ != nullptr; }

    // Worker `slot`'s better plan, found by worker `by` `seconds` into the solve
    // (a worker may pass on a plan it took from another).
    void Offer(int slot, const std::vector<int>& plan, double profit, int by, double seconds);
    // The best plan of the slots other than `self`, when it earns more than `than` by
    // more than the tolerance.
    struct Found {
        std::vector<int> plan;
        double profit = 0;
        int by = -1;
        double seconds = 0;
    };
    bool Better(int self, double than, Found& found) const;
    // Slot `slot`'s own plan, when it has one.
    bool Plan(int slot, Found& found) const;

    // A worker's bound on every plan's profit, and its nodes so far.
    void Report(int slot, double bound, long long nodes);
    double Bound() const;  // the lowest reported; HUGE_VAL before any
    long long Nodes(int except) const;

    // A worker's end: Optimal and Infeasible are proofs for the whole plan, of its
    // slot's plan or of none.
    void Finish(int slot, Outcome outcome);
    Outcome State(int slot) const;
    // A worker that has ended with a proof, an optimum before an infeasibility; -1 for none.
    int Proved() const;

    void AskStop();
    bool StopAsked() const;

private:
    struct Slot;
    struct Head;
    Slot& At(int slot) const;
    int* PlanOf(int slot) const;

    void* block_ = nullptr;
    size_t bytes_ = 0;
    size_t productions_ = 0;
    int slots_ = 0;
};

}  // namespace tarnwick::solver

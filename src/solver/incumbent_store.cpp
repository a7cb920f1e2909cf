// SPDX-License-Identifier: MIT
#include "solver/incumbent_store.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <sys/mman.h>

#include "solver/search_parameters.h"

namespace tarnwick::solver {

// Lock-free atomics work across processes in shared memory.
static_assert(std::atomic<double>::is_always_lock_free && std::atomic<long long>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free,
              "the store needs atomics that work between processes");

// Aligned to 64 bytes, so sizeof(Head) is a multiple of 64 and the slots placed right after it are
// aligned as well.
struct alignas(64) IncumbentStore::Head {
    std::atomic<bool> stop{false};
};

// A slot fills whole 64-byte units, so one worker's frequent writes don't slow the others by
// sharing a cache line. The starting values are neutral: -HUGE_VAL loses to any real profit in
// Better, and HUGE_VAL leaves the minimum in Bound unchanged.
struct alignas(64) IncumbentStore::Slot {
    std::atomic<unsigned> version{0};  // odd while the plan is written
    std::atomic<double> profit{-HUGE_VAL};
    std::atomic<int> by{-1};
    std::atomic<double> seconds{0};
    std::atomic<double> bound{HUGE_VAL};
    std::atomic<long long> nodes{0};
    std::atomic<int> outcome{static_cast<int>(Outcome::Running)};
};

// The block: the head, the slots, then each slot's numbers to make.
IncumbentStore::IncumbentStore(size_t productions, int slots) : productions_(productions), slots_(slots) {
    // With 3 slots, 10 productions, 64-byte Head and Slot and 4-byte numbers: 64 + 3 * (64 + 40) =
    // 376 bytes. At and PlanOf repeat this layout, so the three must change together.
    bytes_ = sizeof(Head) + static_cast<size_t>(slots) * (sizeof(Slot) + productions * sizeof(std::atomic<int>));
    // MAP_SHARED lets a write in one process be seen in the others; a private mapping would give
    // each its own copy after a fork. Being anonymous, the block is reached only by processes
    // forked after this call.
    void* block = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return;
    block_ = block;
    new (block_) Head;
    for (int s = 0; s < slots_; ++s) {
        new (&At(s)) Slot;
        for (size_t k = 0; k < productions_; ++k) new (PlanOf(s) + k) std::atomic<int>(0);
    }
}

// Unmaps the block from the calling process only; other processes that hold it keep theirs.
IncumbentStore::~IncumbentStore() {
    if (block_) munmap(block_, bytes_);
}

IncumbentStore::Slot& IncumbentStore::At(int slot) const {
    return reinterpret_cast<Slot*>(static_cast<char*>(block_) + sizeof(Head))[slot];
}

// Plans follow the last slot. In the example of 376 bytes, slot 2's numbers start at 64 + 3 * 64 +
// 2 * 40 = 336.
int* IncumbentStore::PlanOf(int slot) const {
    char* plans = static_cast<char*>(block_) + sizeof(Head) + static_cast<size_t>(slots_) * sizeof(Slot);
    return reinterpret_cast<int*>(plans) + static_cast<size_t>(slot) * productions_;
}

void IncumbentStore::Offer(int slot, const std::vector<int>& plan, double profit, int by, double seconds) {
    // A plan of another length is dropped without notice: a longer one would run into the next
    // slot's numbers.
    if (!block_ || plan.size() != productions_ || slot < 0 || slot >= slots_) return;
    Slot& s = At(slot);
    const unsigned v = s.version.load(std::memory_order_relaxed);
    // Odd from here until the last store. The fence keeps the stores below from being seen ahead
    // of this one, so a reader that meets a new number also finds the version changed.
    s.version.store(v + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    auto* numbers = reinterpret_cast<std::atomic<int>*>(PlanOf(slot));
    for (size_t k = 0; k < productions_; ++k) numbers[k].store(plan[k], std::memory_order_relaxed);
    s.profit.store(profit, std::memory_order_relaxed);
    s.by.store(by, std::memory_order_relaxed);
    s.seconds.store(seconds, std::memory_order_relaxed);
    // Even again, as in 0, 1, 2 for the first plan. Release order means that a reader who loads
    // this version sees the whole plan behind it.
    s.version.store(v + 2, std::memory_order_release);
}

bool IncumbentStore::Plan(int slot, Found& found) const {
    if (!block_ || slot < 0 || slot >= slots_) return false;
    const Slot& s = At(slot);
    const unsigned v = s.version.load(std::memory_order_acquire);
    // Version 0 means nothing was offered yet, odd that a plan is being written.
    if (v == 0 || v % 2) return false;
    const auto* numbers = reinterpret_cast<const std::atomic<int>*>(PlanOf(slot));
    found.plan.resize(productions_);
    for (size_t k = 0; k < productions_; ++k) found.plan[k] = numbers[k].load(std::memory_order_relaxed);
    found.profit = s.profit.load(std::memory_order_relaxed);
    found.by = s.by.load(std::memory_order_relaxed);
    found.seconds = s.seconds.load(std::memory_order_relaxed);
    // Written over while read: taken next time.
    std::atomic_thread_fence(std::memory_order_acquire);
    // On false, `found` may hold a mix of two plans and must not be used.
    return s.version.load(std::memory_order_relaxed) == v;
}

// The scan compares profits alone, without the version check, and so only picks a candidate. Plan
// then copies it consistently, and its profit is tested again because the slot may have changed in
// between. False can thus also mean that the copy failed, and a later call may succeed.
bool IncumbentStore::Better(int self, double than, Found& found) const {
    if (!block_) return false;
    int best = -1;
    double bestProfit = than + kProfitTolerance;
    for (int s = 0; s < slots_; ++s)
        if (const double p = At(s).profit.load(std::memory_order_relaxed); s != self && p > bestProfit) {
            best = s;
            bestProfit = p;
        }
    return best >= 0 && Plan(best, found) && found.profit > than + kProfitTolerance;
}

void IncumbentStore::Report(int slot, double bound, long long nodes) {
    if (!block_) return;
    Slot& s = At(slot);
    // Load and store need not be one atomic step, since a slot has a single writer. Keeping the
    // lower value means a later, weaker bound can't undo a tighter one.
    s.bound.store(std::min(bound, s.bound.load(std::memory_order_relaxed)), std::memory_order_relaxed);
    // A restart of CBC's counts afresh; nodes only grow.
    s.nodes.store(std::max(nodes, s.nodes.load(std::memory_order_relaxed)), std::memory_order_relaxed);
}

// Each bound holds for the whole plan's profit, so the lowest one does too.
double IncumbentStore::Bound() const {
    double bound = HUGE_VAL;
    for (int s = 0; block_ && s < slots_; ++s) bound = std::min(bound, At(s).bound.load(std::memory_order_relaxed));
    return bound;
}

long long IncumbentStore::Nodes(int except) const {
    long long nodes = 0;
    for (int s = 0; block_ && s < slots_; ++s)
        if (s != except) nodes += At(s).nodes.load(std::memory_order_relaxed);
    return nodes;
}

void IncumbentStore::Finish(int slot, Outcome outcome) {
    // Release here pairs with the acquire in State: whoever sees the outcome also sees the plan
    // its worker offered before finishing.
    if (block_) At(slot).outcome.store(static_cast<int>(outcome), std::memory_order_release);
}

IncumbentStore::Outcome IncumbentStore::State(int slot) const {
    if (!block_) return Outcome::Failed;
    return static_cast<Outcome>(At(slot).outcome.load(std::memory_order_acquire));
}

int IncumbentStore::Proved() const {
    for (const Outcome proof : {Outcome::Optimal, Outcome::Infeasible})
        for (int s = 0; block_ && s < slots_; ++s)
            if (State(s) == proof) return s;
    return -1;
}

// The flag is not cleared again, so a store serves one solve.
void IncumbentStore::AskStop() {
    if (block_) static_cast<Head*>(block_)->stop.store(true, std::memory_order_relaxed);
}

bool IncumbentStore::StopAsked() const {
    return block_ && static_cast<Head*>(block_)->stop.load(std::memory_order_relaxed);
}

}  // namespace tarnwick::solver

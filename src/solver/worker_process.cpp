// SPDX-License-Identifier: MIT
#include "solver/search_process.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <new>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tarnwick::solver {

// Lock-free atomics work across processes in shared memory; the plan is written
// before the outcome is published and read after it is seen.
struct SearchProcess::Shared {
    std::atomic<int> outcome{static_cast<int>(Outcome::Running)};
    std::atomic<bool> stop{false};
    std::atomic<double> bound{HUGE_VAL};
    std::atomic<long long> nodes{0};
    bool hasPlan = false;
    double profit = 0;
    // The plans each search offers the other, [0] the first's: a version that is odd
    // while the plan is written, and the profit; their numbers to make follow the final
    // plan's.
    std::atomic<unsigned> offerVersion[2] = {0, 0};
    std::atomic<double> offerProfit[2] = {0.0, 0.0};
    // The final plan's numbers to make follow the block's head.
    int* Plan() { return reinterpret_cast<int*>(this + 1); }
    std::atomic<int>* Offered(size_t side, size_t productions) {
        return reinterpret_cast<std::atomic<int>*>(Plan() + productions) + side * productions;
    }
};

static_assert(std::atomic<double>::is_always_lock_free && std::atomic<long long>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the shared block needs atomics that work between processes");

int SearchProcess::UsableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    return CPU_COUNT(&cores);
}

SearchProcess::SearchProcess(size_t productions) : productions_(productions) {}

SearchProcess::~SearchProcess() {
    Stop(0);
    if (shared_) munmap(shared_, bytes_);
}

bool SearchProcess::Start(const std::function<void(SearchProcess&)>& search) {
    if (pid_ > 0) return false;
    if (!shared_) {
        bytes_ = sizeof(Shared) + productions_ * (sizeof(int) + 2 * sizeof(std::atomic<int>));
        void* block = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) return false;
        shared_ = new (block) Shared;
        for (size_t side = 0; side < 2; ++side)
            for (size_t k = 0; k < productions_; ++k)
                new (shared_->Offered(side, productions_) + k) std::atomic<int>(0);
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Gone with the thread that started it, should that end without Stop().
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(0);
        inSecond_ = true;
        parent_ = parent;
        try {
            search(*this);
        } catch (...) {
            Finish(Outcome::Failed, {}, 0);
        }
        if (shared_->outcome.load(std::memory_order_relaxed) == static_cast<int>(Outcome::Running))
            Finish(Outcome::Failed, {}, 0);
        _exit(0);
    }
    pid_ = pid;
    return true;
}

// In a search process, also once the process that started it is gone, should its
// death signal have been missed.
bool SearchProcess::StopAsked() const {
    return shared_->stop.load(std::memory_order_relaxed) || (inSecond_ && getppid() != parent_);
}

void SearchProcess::Report(double bound, long long nodes) {
    shared_->bound.store(std::min(bound, shared_->bound.load(std::memory_order_relaxed)), std::memory_order_relaxed);
    // A restart of CBC's counts afresh; the first search reports the nodes as growing.
    shared_->nodes.store(std::max(nodes, shared_->nodes.load(std::memory_order_relaxed)), std::memory_order_relaxed);
}

void SearchProcess::Finish(Outcome outcome, const std::vector<int>& plan, double profit) {
    shared_->hasPlan = plan.size() == productions_ && productions_ > 0;
    if (shared_->hasPlan) {
        for (size_t k = 0; k < productions_; ++k) shared_->Plan()[k] = plan[k];
        shared_->profit = profit;
    }
    shared_->outcome.store(static_cast<int>(outcome), std::memory_order_release);
}

void SearchProcess::OfferPlan(const std::vector<int>& plan, double profit) {
    if (!shared_ || plan.size() != productions_) return;
    const size_t side = inSecond_ ? 1 : 0;
    std::atomic<unsigned>& version = shared_->offerVersion[side];
    const unsigned v = version.load(std::memory_order_relaxed);
    version.store(v + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    std::atomic<int>* offered = shared_->Offered(side, productions_);
    for (size_t k = 0; k < productions_; ++k) offered[k].store(plan[k], std::memory_order_relaxed);
    shared_->offerProfit[side].store(profit, std::memory_order_relaxed);
    version.store(v + 2, std::memory_order_release);
}

bool SearchProcess::OfferedPlan(std::vector<int>& plan, double& profit, unsigned& seen) const {
    if (!shared_ || (!inSecond_ && pid_ <= 0)) return false;
    const size_t side = inSecond_ ? 0 : 1;
    const std::atomic<unsigned>& version = shared_->offerVersion[side];
    const unsigned v = version.load(std::memory_order_acquire);
    if (v % 2 || v == seen) return false;
    const std::atomic<int>* offered = shared_->Offered(side, productions_);
    plan.resize(productions_);
    for (size_t k = 0; k < productions_; ++k) plan[k] = offered[k].load(std::memory_order_relaxed);
    profit = shared_->offerProfit[side].load(std::memory_order_relaxed);
    // Written over while read: taken next time.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (version.load(std::memory_order_relaxed) != v) return false;
    seen = v;
    return true;
}

double SearchProcess::Bound() const {
    return shared_ && pid_ > 0 ? shared_->bound.load(std::memory_order_relaxed) : HUGE_VAL;
}

long long SearchProcess::Nodes() const {
    return shared_ && pid_ > 0 ? shared_->nodes.load(std::memory_order_relaxed) : 0;
}

SearchProcess::Outcome SearchProcess::State() const {
    if (!shared_ || pid_ <= 0) return Outcome::Failed;
    return static_cast<Outcome>(shared_->outcome.load(std::memory_order_acquire));
}

bool SearchProcess::FinalPlan(std::vector<int>& plan, double& profit) const {
    const Outcome outcome = State();
    if (outcome == Outcome::Running || outcome == Outcome::Failed || !shared_->hasPlan) return false;
    plan.assign(shared_->Plan(), shared_->Plan() + productions_);
    profit = shared_->profit;
    return true;
}

void SearchProcess::Stop(double waitSeconds) {
    if (pid_ <= 0 || reaped_) return;
    shared_->stop.store(true, std::memory_order_relaxed);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    while (State() == Outcome::Running && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // What it had to say is in the block by now, or will not come in time.
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
}

}  // namespace tarnwick::solver

// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <functional>
#include <sys/types.h>
#include <vector>

namespace tarnwick::solver {

// A second search, forked from the first so that it starts from everything the first
// has loaded, in a process of its own: CBC's driver keeps state in globals, so two
// searches cannot share one process. The two share a block of memory that both map,
// through which the second reports its bound and, when it ends, how and with which
// plan; the first asks it to stop there. The process never outlives this object.
class SearchProcess {
public:
    enum class Outcome { Running, Optimal, Infeasible, Stopped, Failed };

    // How many cores this process may run on; whether that is more than one: on one,
    // a second search would only halve the speed of the first.
    static int UsableCores();
    static bool HasSpareCore() { return UsableCores() >= 2; }

    // For plans of `productions` numbers to make; nothing is mapped or forked yet.
    explicit SearchProcess(size_t productions);
    ~SearchProcess();
    SearchProcess(const SearchProcess&) = delete;
    SearchProcess& operator=(const SearchProcess&) = delete;

    // Maps the shared block and forks; the new process runs `search` and ends, without returning here and
    // without running the destructors or exit handlers of the process it copies.
    // False when the block or the fork failed; the caller searches alone then.
    bool Start(const std::function<void(SearchProcess&)>& search);
    bool Started() const { return pid_ > 0; }

    // In the second search. Reports keep the lowest bound and the most nodes.
    bool StopAsked() const;
    void Report(double bound, long long nodes);
    void Finish(Outcome outcome, const std::vector<int>& plan, double profit);

    // In either: offers the other search a plan to take as its best between nodes,
    // in place of any offered before; and takes the plan the other offered, when it
    // offered one since `seen` (which it then moves on).
    void OfferPlan(const std::vector<int>& plan, double profit);
    bool OfferedPlan(std::vector<int>& plan, double& profit, unsigned& seen) const;

    // In the first. Bound() is HUGE_VAL until the second reports one.
    double Bound() const;
    long long Nodes() const;
    Outcome State() const;
    // The plan it finished with, when it has one.
    bool FinalPlan(std::vector<int>& plan, double& profit) const;
    // Asks it to stop, gives it up to `waitSeconds` to finish with its plan, then
    // ends it and reaps it. Its State() stays readable.
    void Stop(double waitSeconds);

private:
    struct Shared;
    Shared* shared_ = nullptr;
    size_t bytes_ = 0;
    size_t productions_ = 0;
    pid_t pid_ = 0;
    bool inSecond_ = false;  // this copy of the object lives in the search process it started
    pid_t parent_ = 0;       // there: the process that started it
    bool reaped_ = false;
};

}  // namespace tarnwick::solver

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

#include "solver/incumbent_store.h"
#include "solver/worker_process.h"

using namespace tarnwick::solver;

namespace {

using Outcome = IncumbentStore::Outcome;

// Every process a worker started has been reaped.
void ExpectNoProcessLeft() {
    // waitpid gives -1 with ECHILD only if there is no child at all: a running one would give 0
    // and an ended but unreaped one its process ID. errno is cleared first so that an old ECHILD
    // cannot pass.
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// Waits up to ten seconds for `done`.
template <typename Done>
bool WaitFor(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Asks once more, so a condition that came true during the last sleep still counts.
    return done();
}

}  // namespace

TEST(WorkerProcess, HandsBackItsBoundAndPlanAndIsEndedWhateverItDoes) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below capture nothing and get the store as
        // their argument.
        void (*work)(IncumbentStore&);
        Outcome outcome;
        bool hasPlan;
    };
    const Case cases[] = {
        {"proves",
         [](IncumbentStore& store) {
             store.Report(1, 12.5, 40);
             store.Offer(1, {3, 0, 7}, 12.5, 1, 0.25);
             store.Finish(1, Outcome::Optimal);
         },
         Outcome::Optimal, true},
        {"stops when asked",
         [](IncumbentStore& store) {
             store.Offer(1, {1, 1, 1}, 9, 1, 0.5);
             while (!store.StopAsked()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
             store.Finish(1, Outcome::Stopped);
         },
         Outcome::Stopped, true},
        {"throws", [](IncumbentStore&) { throw std::runtime_error("out of memory"); }, Outcome::Failed, false},
        {"returns without a word", [](IncumbentStore&) {}, Outcome::Failed, false},
        {"never answers",
         [](IncumbentStore&) {
             // Neither returns nor looks at StopAsked, so only Stop can end it, and its state
             // stays Running.
             for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
         },
         Outcome::Running, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Declared before the worker, so the worker is destroyed first and never outlives the
            // store it refers to.
            IncumbentStore store(3, 2);
            ASSERT_TRUE(store.Mapped());
            WorkerProcess worker(store, 1);
            EXPECT_FALSE(worker.Started());
            // Nothing is reported yet, so the bound is infinite: no profit is ruled out.
            EXPECT_EQ(store.Bound(), HUGE_VAL);
            ASSERT_TRUE(worker.Start([&store, &c] { c.work(store); }));
            EXPECT_FALSE(worker.Start([] {})) << "one process only";
            // The one that never answers would use up any wait, so it gets a twentieth of a
            // second; the others get five seconds to finish by themselves.
            worker.Stop(c.outcome == Outcome::Running ? 0.05 : 5);
            EXPECT_EQ(store.State(1), c.outcome);
            IncumbentStore::Found found;
            EXPECT_EQ(store.Plan(1, found), c.hasPlan);
            if (c.outcome == Outcome::Optimal) {
                EXPECT_EQ(found.plan, (std::vector<int>{3, 0, 7}));
                EXPECT_EQ(found.profit, 12.5);
                EXPECT_EQ(found.by, 1);
                EXPECT_EQ(found.seconds, 0.25);
                EXPECT_EQ(store.Bound(), 12.5);
                EXPECT_EQ(store.Nodes(0), 40);
                EXPECT_EQ(store.Proved(), 1);
            }
        }
        // Comes after the inner block, when the worker's destructor has run too.
        ExpectNoProcessLeft();
    }
    // Dropped while it runs, it is ended all the same.
    {
        IncumbentStore store(1, 1);
        WorkerProcess worker(store, 0);
        ASSERT_TRUE(worker.Start([] {
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        }));
    }
    ExpectNoProcessLeft();
}

TEST(IncumbentStore, EachWorkerTakesTheBestOfTheOthersOnly) {
    IncumbentStore store(3, 3);
    IncumbentStore::Found found;
    EXPECT_FALSE(store.Better(0, -HUGE_VAL, found)) << "nothing offered yet";
    // Worker 1 takes worker 0's plan, answers with a better one that worker 2 found
    // before, and stops once it has seen worker 0 take that.
    WorkerProcess worker(store, 1);
    // This runs in another process, where a failed EXPECT would not reach the test. A wrong plan
    // is therefore reported as Failed, which the check of the state at the end catches.
    ASSERT_TRUE(worker.Start([&store] {
        IncumbentStore::Found offered;
        if (!WaitFor([&] { return store.Better(1, -HUGE_VAL, offered); }) ||
            offered.plan != std::vector<int>{1, 2, 3} || offered.profit != 6 || offered.by != 0)
            return store.Finish(1, Outcome::Failed);
        // Worker 1 offers it but names 2 as the finder, so the two roles can be told apart.
        store.Offer(1, {2, 2, 3}, 7.5, 2, 1.5);
        while (!store.StopAsked()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        store.Finish(1, Outcome::Stopped);
    }));
    store.Offer(0, {1, 2, 3}, 6, 0, 0.1);
    EXPECT_FALSE(store.Better(0, -HUGE_VAL, found)) << "its own plan is not another's";
    // Passes the 6 that worker 0 already holds, so only the 7.5 can satisfy it.
    ASSERT_TRUE(WaitFor([&] { return store.Better(0, 6, found); }));
    EXPECT_EQ(found.plan, (std::vector<int>{2, 2, 3}));
    EXPECT_EQ(found.profit, 7.5);
    EXPECT_EQ(found.by, 2) << "who found it, not who passed it on";
    EXPECT_EQ(found.seconds, 1.5);
    // Not better than what it holds by more than a cent's half: not taken.
    EXPECT_FALSE(store.Better(0, 7.5 - 0.001, found));
    worker.Stop(5);
    EXPECT_EQ(store.State(1), Outcome::Stopped);
    // Worker 1 stopped without a proof, so no worker's number comes back.
    EXPECT_EQ(store.Proved(), -1);
    ExpectNoProcessLeft();
}

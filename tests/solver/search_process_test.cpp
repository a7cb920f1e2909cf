// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

#include "solver/search_process.h"

using namespace tarnwick::solver;

namespace {

// Every process a search started has been reaped.
void ExpectNoProcessLeft() {
    // A waitpid that succeeds may leave errno as it was, so it is cleared first: an ECHILD from an
    // earlier call must not satisfy the second check.
    errno = 0;
    // WNOHANG keeps a child still running from blocking the test: it gives 0, and one ended but
    // not reaped gives its pid. Only a process with no children at all gets -1 with ECHILD.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace

TEST(SearchProcess, HandsBackItsBoundAndPlanAndIsEndedWhateverItDoes) {
    using Outcome = SearchProcess::Outcome;
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below can capture nothing and work only through
        // the SearchProcess they are handed.
        void (*search)(SearchProcess&);
        Outcome outcome;
        bool hasPlan;
    };
    const Case cases[] = {
        {"proves",
         [](SearchProcess& self) {
             self.Report(12.5, 40);
             self.Finish(Outcome::Optimal, {3, 0, 7}, 12.5);
         },
         Outcome::Optimal, true},
        {"stops when asked",
         [](SearchProcess& self) {
             self.Report(20, 1);
             while (!self.StopAsked()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
             self.Finish(Outcome::Stopped, {1, 1, 1}, 9);
         },
         Outcome::Stopped, true},
        {"throws", [](SearchProcess&) { throw std::runtime_error("out of memory"); }, Outcome::Failed, false},
        {"returns without a word", [](SearchProcess&) {}, Outcome::Failed, false},
        {"never answers",
         [](SearchProcess&) {
             for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
         },
         Outcome::Running, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Three is the length of the plans the cases hand to Finish.
            SearchProcess second(3);
            EXPECT_FALSE(second.Started());
            EXPECT_EQ(second.Bound(), HUGE_VAL);
            ASSERT_TRUE(second.Start(c.search));
            EXPECT_FALSE(second.Start(c.search)) << "one process only";
            // The case that never answers would use up any wait, so it gets a short one; the
            // others get enough for a busy machine.
            second.Stop(c.outcome == Outcome::Running ? 0.05 : 5);
            EXPECT_EQ(second.State(), c.outcome);
            std::vector<int> plan;
            double profit = 0;
            EXPECT_EQ(second.FinalPlan(plan, profit), c.hasPlan);
            if (c.outcome == Outcome::Optimal) {
                EXPECT_EQ(plan, (std::vector<int>{3, 0, 7}));
                EXPECT_EQ(profit, 12.5);
                EXPECT_EQ(second.Bound(), 12.5);
                // Finish is given no node count, so the 40 can only come from the Report before
                // it.
                EXPECT_EQ(second.Nodes(), 40);
            }
        }
        // The inner block has closed, so the destructor has run by now.
        ExpectNoProcessLeft();
    }
    // Dropped while it runs, it is ended all the same.
    {
        SearchProcess second(1);
        ASSERT_TRUE(second.Start([](SearchProcess&) {
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        }));
    }
    ExpectNoProcessLeft();
}

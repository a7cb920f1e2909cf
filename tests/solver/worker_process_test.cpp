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
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace

TEST(SearchProcess, HandsBackItsBoundAndPlanAndIsEndedWhateverItDoes) {
    using Outcome = SearchProcess::Outcome;
    struct Case {
        const char* what;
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
            SearchProcess second(3);
            EXPECT_FALSE(second.Started());
            EXPECT_EQ(second.Bound(), HUGE_VAL);
            ASSERT_TRUE(second.Start(c.search));
            EXPECT_FALSE(second.Start(c.search)) << "one process only";
            second.Stop(c.outcome == Outcome::Running ? 0.05 : 5);
            EXPECT_EQ(second.State(), c.outcome);
            std::vector<int> plan;
            double profit = 0;
            EXPECT_EQ(second.FinalPlan(plan, profit), c.hasPlan);
            if (c.outcome == Outcome::Optimal) {
                EXPECT_EQ(plan, (std::vector<int>{3, 0, 7}));
                EXPECT_EQ(profit, 12.5);
                EXPECT_EQ(second.Bound(), 12.5);
                EXPECT_EQ(second.Nodes(), 40);
            }
        }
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

TEST(SearchProcess, EachSearchTakesThePlansTheOtherOffers) {
    SearchProcess second(3);
    std::vector<int> plan;
    double profit = 0;
    unsigned seen = 0;
    EXPECT_FALSE(second.OfferedPlan(plan, profit, seen)) << "not started";
    // The second takes the first's offer, answers with a better plan, and stops once it
    // has seen the first take that.
    ASSERT_TRUE(second.Start([](SearchProcess& self) {
        std::vector<int> offered;
        double itsProfit = 0;
        unsigned itsSeen = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!self.OfferedPlan(offered, itsProfit, itsSeen) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (offered != std::vector<int>{1, 2, 3} || itsProfit != 6)
            return self.Finish(SearchProcess::Outcome::Failed, {}, 0);
        self.OfferPlan({2, 2, 3}, 7.5);
        while (!self.StopAsked()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        self.Finish(SearchProcess::Outcome::Stopped, {2, 2, 3}, 7.5);
    }));
    second.OfferPlan({1, 2, 3}, 6);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!second.OfferedPlan(plan, profit, seen) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(plan, (std::vector<int>{2, 2, 3}));
    EXPECT_EQ(profit, 7.5);
    // Taken once: the same offer is not taken again.
    EXPECT_FALSE(second.OfferedPlan(plan, profit, seen));
    second.Stop(5);
    EXPECT_EQ(second.State(), SearchProcess::Outcome::Stopped);
    ExpectNoProcessLeft();
}

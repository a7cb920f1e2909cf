// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>

#include "child.h"
#include "large_plan_fill.h"
#include "planfile/plan_file.h"
#include "temp_folder.h"

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Whether the process has a handler of its own for SIGINT: tarnwick-cli waits for the
// signal rather than catching it, so one is there only while CLP has put its own in
// place, during a relaxation.
bool CatchesInterrupt(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1;
    return false;
}

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The application's Cancel is one SIGINT. Landing in the first relaxation of the
// 2,000 x 500 plan, where CLP has its own SIGINT handler in place, it still stops the
// search at once with the best plan found, and no worker process is left.
TEST(SolveCancel, OneInterruptDuringTheFirstRelaxationOfALargePlanStopsTheSolve) {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    TempFolder folder;
    const std::string path = (folder.Path() / "large.tkw").string();
    {
        Plan plan;
        FillLargePlan(plan, true);
        ASSERT_TRUE(WritePlanFile(plan, FromUtf8(path)));
    }
    const std::string out = (folder.Path() / "out.txt").string(), err = (folder.Path() / "err.txt").string();
    Child child(folder.Path().string(), {"solve", path, "--progress=json-lines", "--time-limit", "300"}, out, err);
    // Until CLP's handler is in place, or the search has reported (the relaxation then
    // came and went between two looks).
    bool inRelaxation = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < until) {
        if ((inRelaxation = CatchesInterrupt(child.Pid()))) break;
        if (Read(out).find("progress") != std::string::npos || !Read(err).empty()) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(inRelaxation) << "the interrupt never landed in a relaxation";
    ::kill(child.Pid(), SIGINT);
    const auto interrupted = std::chrono::steady_clock::now();
    // The promise is a second; a loaded machine gets ten.
    const Finished f = child.Wait(std::chrono::seconds(200));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - interrupted).count();
    ASSERT_FALSE(f.timedOut);
    ASSERT_TRUE(f.exited) << "ended by signal " << f.signal;
    EXPECT_TRUE(f.status == 4 || f.status == 5) << "exit status " << f.status << ": " << Read(err);
    EXPECT_LT(seconds, 10);
    EXPECT_NE(Read(out).find("\"status\": \"stopped"), std::string::npos);
    // Every worker went with it; one it left would have come to this test.
    const auto reaped = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        errno = 0;
        const pid_t pid = ::waitpid(-1, nullptr, WNOHANG);
        if (pid > 0) continue;
        if (pid < 0 && errno == ECHILD) break;
        ASSERT_LT(std::chrono::steady_clock::now(), reaped) << "a worker process is left behind";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

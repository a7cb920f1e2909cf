// SPDX-License-Identifier: MIT
// The lock file beside an open plan file: who holds it, whether they still live, and
// that taking and releasing it never takes another process's lock away.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "planfile/plan_lock.h"
#include "temp_folder.h"

namespace tarnwick {
namespace {

using testing::TempFolder;

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The pid of a process that has ended and been reaped.
long long GonePid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(PlanLock, LockPathSitsBesideThePlanFile) {
    EXPECT_EQ(LockPathFor(u"/home/a/week 1.tkw"), u"/home/a/.~lock.week 1.tkw#");
    EXPECT_EQ(LockPathFor(u"plan.tkw"), u".~lock.plan.tkw#");
}

TEST(PlanLock, OwnerRecordReadsBack) {
    const LockOwner owner{"alice", "box", 4242, "2026-12-16T10:04:05Z", "b00t"};
    const auto back = ParseOwner(FormatOwner(owner));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->user, "alice");
    EXPECT_EQ(back->host, "box");
    EXPECT_EQ(back->pid, 4242);
    EXPECT_EQ(back->time, owner.time);
    EXPECT_EQ(back->bootId, "b00t");
    // A line break in a field cannot forge another field.
    const auto forged = ParseOwner(FormatOwner({"eve\npid=1", "box", 7, "", ""}));
    ASSERT_TRUE(forged);
    EXPECT_EQ(forged->pid, 7);
    // A CR inside a line written by something else reads as the record would be written.
    const auto read = ParseOwner(std::string("pid=4242\nhost=2-102A\0+\r\0p\n", 26));
    ASSERT_TRUE(read);
    const auto again = ParseOwner(FormatOwner(*read));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->host, read->host);
    for (const char* broken : {"", "user=a\nhost=b\n", "host=b\npid=0\n", "host=b\npid=12x\n", "pid=3\n"})
        EXPECT_FALSE(ParseOwner(broken)) << broken;
}

TEST(PlanLock, TakeCheckRelease) {
    TempFolder folder;
    const Text plan = folder.FileText("week.tkw");
    EXPECT_EQ(CheckPlanLock(plan).state, LockState::Free);
    ASSERT_TRUE(TakePlanLock(plan));
    const LockCheck held = CheckPlanLock(plan);
    EXPECT_EQ(held.state, LockState::Ours);
    EXPECT_EQ(held.owner.pid, ::getpid());
    EXPECT_TRUE(TakePlanLock(plan)) << "taking it again is harmless";
    ReleasePlanLock(plan);
    EXPECT_EQ(CheckPlanLock(plan).state, LockState::Free);
}

TEST(PlanLock, WhoseLockItIs) {
    TempFolder folder;
    const Text plan = folder.FileText("week.tkw");
    const std::string lock = folder.File(".~lock.week.tkw#");
    LockOwner here = ThisProcessOwner();

    struct Case {
        const char* what;
        LockOwner owner;
        LockState expected;
    };
    LockOwner parent = here;
    parent.pid = ::getppid();
    LockOwner gone = here;
    gone.pid = GonePid();
    LockOwner restarted = here;
    restarted.pid = ::getppid();
    restarted.bootId = "another boot";
    LockOwner elsewhere = here;
    elsewhere.host = here.host + "-other";
    elsewhere.pid = GonePid();
    const Case cases[] = {
        {"a live process here", parent, LockState::HeldByOther},
        {"a process that is gone", gone, LockState::Stale},
        {"a process from before a restart", restarted, LockState::Stale},
        {"a process on another host", elsewhere, LockState::HeldByOther},
    };
    for (const Case& c : cases) {
        WriteText(lock, FormatOwner(c.owner));
        EXPECT_EQ(CheckPlanLock(plan).state, c.expected) << c.what;
        // Release leaves another's lock alone; Take replaces only a stale one.
        ReleasePlanLock(plan);
        EXPECT_EQ(CheckPlanLock(plan).state, c.expected) << c.what;
        std::string error;
        EXPECT_EQ(TakePlanLock(plan, &error), c.expected == LockState::Stale) << c.what;
        if (c.expected == LockState::HeldByOther) EXPECT_NE(error.find(c.owner.host), std::string::npos) << error;
        else EXPECT_EQ(CheckPlanLock(plan).state, LockState::Ours) << c.what;
    }
    // A lock file that does not say who holds it is nobody's to take over silently.
    WriteText(lock, "garbage");
    EXPECT_EQ(CheckPlanLock(plan).state, LockState::HeldByOther);
    EXPECT_FALSE(TakePlanLock(plan));
}

}  // namespace
}  // namespace tarnwick

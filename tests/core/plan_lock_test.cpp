// SPDX-License-Identifier: MIT
// The lock file beside an open plan file: who holds it, whether they still live, and
// that taking and releasing it never takes another process's lock away.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "planfile/plan_lock.h"
#include "temp_folder.h"

namespace tarnwick {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

// Opening truncates, so a record written over a longer one leaves no tail of it. The stream is a
// temporary that closes before the call returns, so the check that follows reads the whole text.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The pid of a process that has ended and been reaped.
long long GonePid() {
    const pid_t child = ::fork();
    // _exit skips the exit handlers and buffered output the child inherited from the test program,
    // which exit would run a second time.
    if (child == 0) ::_exit(0);
    // An ended child keeps its pid as a zombie until it is waited for, and would still be found as
    // a process.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A process of this program, as a second editor would be, alive until End; its owner
// record is the one it gives itself.
class OtherProcess {
public:
    // Uses two pipes: the child sends its record up `report`, while `end` carries no data and
    // signals by being closed. The constructor returns once the record has been read to its end,
    // so `owner` is set from then on.
    OtherProcess() {
        int report[2], end[2];
        if (::pipe(report) != 0 || ::pipe(end) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(report[0]);
            ::close(end[1]);
            // Asked after the fork, in the child, so that the record names the child's pid and not
            // the test's.
            const std::string record = FormatOwner(ThisProcessOwner());
            if (::write(report[1], record.data(), record.size()) < 0) ::_exit(1);
            ::close(report[1]);
            char byte;
            // The read returns 0 when the last write end closes. The child closed its own copy
            // above; with that still open it would wait for itself.
            while (::read(end[0], &byte, 1) > 0) {}  // until the test ends it
            ::_exit(0);
        }
        ::close(report[1]);
        ::close(end[0]);
        end_ = end[1];
        std::string record;
        char buffer[256];
        // The record may come in pieces, so this reads until the child closes its end. The
        // parent's copy of the write end must be closed first or the loop would not finish.
        for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) record.append(buffer, static_cast<size_t>(n));
        ::close(report[0]);
        // A record that does not parse becomes a default LockOwner, so a test checks the pid
        // before relying on it.
        owner = ParseOwner(record).value_or(LockOwner{});
    }
    ~OtherProcess() { End(); }
    // Closes the pipe the child waits on, then reaps it, so the pid is gone on return. A process
    // forked later inherits this write end, so end the later one first; otherwise the wait here
    // would not return while the later one lives.
    void End() {
        // A test may call End before the destructor does. The second call must not close a
        // descriptor number that may since have been reused.
        if (end_ < 0) return;
        ::close(end_);
        end_ = -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // Keeps its value after End, which lets a test write the record of a process that is gone.
    LockOwner owner;

private:
    pid_t pid_ = -1;
    int end_ = -1;
};

TEST(PlanLock, LockPathSitsBesideThePlanFile) {
    // The folder part stays and only the file name is wrapped; a bare name gives a lock name
    // without a folder.
    EXPECT_EQ(LockPathFor(u"/home/a/week 1.tkw"), u"/home/a/.~lock.week 1.tkw#");
    EXPECT_EQ(LockPathFor(u"plan.tkw"), u".~lock.plan.tkw#");
}

TEST(PlanLock, OwnerRecordReadsBack) {
    // The initializer follows the order of the fields: user, host, pid, time, bootId, program,
    // started, pidNamespace.
    const LockOwner owner{"alice", "box", 4242, "2026-12-16T10:04:05Z", "b00t", "tarnwick", "81234", "pid:[4026531836]"};
    const auto back = ParseOwner(FormatOwner(owner));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->user, "alice");
    EXPECT_EQ(back->host, "box");
    EXPECT_EQ(back->pid, 4242);
    EXPECT_EQ(back->time, owner.time);
    EXPECT_EQ(back->bootId, "b00t");
    EXPECT_EQ(back->program, "tarnwick");
    EXPECT_EQ(back->started, "81234");
    EXPECT_EQ(back->pidNamespace, "pid:[4026531836]");
    // A line break in a field cannot forge another field.
    const auto forged = ParseOwner(FormatOwner({"eve\npid=1", "box", 7, "", "", "", "", ""}));
    ASSERT_TRUE(forged);
    // Written as it stands, the user "eve\npid=1" would add a line pid=1 beside the real pid=7.
    EXPECT_EQ(forged->pid, 7);
    // A CR inside a line written by something else reads as the record would be written.
    const auto read = ParseOwner(std::string("pid=4242\nhost=2-102A\0+\r\0p\n", 26));
    // The length 26 is given because the literal holds NUL bytes, at which a conversion from a
    // plain C string would stop.
    ASSERT_TRUE(read);
    const auto again = ParseOwner(FormatOwner(*read));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->host, read->host);
    // A record needs both a host and a pid that is a whole positive number: 12x must not read as
    // 12.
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
    // One release undoes both takes, so takes are not counted.
    ReleasePlanLock(plan);
    EXPECT_EQ(CheckPlanLock(plan).state, LockState::Free);
}

TEST(PlanLock, WhoseLockItIs) {
    TempFolder folder;
    const Text plan = folder.FileText("week.tkw");
    const std::string lock = folder.File(".~lock.week.tkw#");
    OtherProcess running;
    const LockOwner live = running.owner;
    ASSERT_GT(live.pid, 0);
    OtherProcess ended;
    const LockOwner gone = ended.owner;
    ended.End();
    const auto with = [](LockOwner owner, auto change) {
        change(owner);
        return owner;
    };
    const auto renamed = [](LockOwner& o) { o.host += "-renamed"; };

    struct Case {
        const char* what;
        LockOwner owner;
        LockState expected;
    };
    const Case cases[] = {
        {"a live process here", live, LockState::HeldByOther},
        {"a process that is gone", gone, LockState::Stale},
        {"a live process here, the host renamed since", with(live, renamed), LockState::HeldByOther},
        {"a process that is gone, the host renamed since", with(gone, renamed), LockState::Stale},
        {"its number now another program's", with(live, [](LockOwner& o) { o.program = "not-tarnwick"; }),
         LockState::Stale},
        {"its number handed on to a later process", with(live, [](LockOwner& o) { o.started = "1"; }),
         LockState::Stale},
        {"a process from before a restart", with(live, [](LockOwner& o) { o.bootId = "another boot"; }),
         LockState::Stale},
        {"a process on another host",
         with(gone, [](LockOwner& o) { o.host += "-other", o.bootId = "another boot"; }), LockState::HeldByOther},
        {"a process in another PID namespace", with(gone, [](LockOwner& o) { o.pidNamespace = "pid:[1]"; }),
         LockState::HeldByOther},
        {"a live process of an older version",
         with(live, [](LockOwner& o) { o.program = o.started = o.pidNamespace = ""; }), LockState::HeldByOther},
    };
    for (const Case& c : cases) {
        // Recovery copies are this machine's, whatever it was called: their keeper from
        // another boot is gone, and any other as its lock says.
        const bool anotherBoot = c.owner.bootId != live.bootId;
        EXPECT_EQ(OwnerIsAliveOnThisMachine(c.owner), c.expected == LockState::HeldByOther && !anotherBoot) << c.what;
        WriteText(lock, FormatOwner(c.owner));
        EXPECT_EQ(CheckPlanLock(plan).state, c.expected) << c.what;
        // Release leaves another's lock alone; Take replaces only a stale one.
        ReleasePlanLock(plan);
        EXPECT_EQ(CheckPlanLock(plan).state, c.expected) << c.what;
        std::string error;
        LockCheck found;
        EXPECT_EQ(TakePlanLock(plan, &error, &found), c.expected == LockState::Stale) << c.what;
        EXPECT_EQ(found.state, c.expected) << c.what;
        if (c.expected == LockState::HeldByOther) EXPECT_NE(error.find(c.owner.host), std::string::npos) << error;
        else EXPECT_EQ(CheckPlanLock(plan).state, LockState::Ours) << c.what;
    }
    // A lock file that does not say who holds it is nobody's to take over silently.
    WriteText(lock, "garbage");
    EXPECT_EQ(CheckPlanLock(plan).state, LockState::HeldByOther);
    EXPECT_FALSE(TakePlanLock(plan));
}

TEST(PlanLock, WhatIsNoLockFileIsNeitherWaitedOnNorWrittenThrough) {
    ::alarm(60);  // a wait on the pipe ends the run instead of holding it
    TempFolder folder;
    const Text plan = folder.FileText("week.tkw");
    const std::string lock = folder.File(".~lock.week.tkw#");
    LockOwner gone = ThisProcessOwner();
    // Everything but the pid fits this process, so the record would read as stale. What holds the
    // take back is the kind of file at the lock's name.
    gone.pid = GonePid();
    // A file that reads as a stale lock, which a link at the lock's name points to.
    const std::string victim = folder.File("victim");
    WriteText(victim, FormatOwner(gone));
    const std::string before = FormatOwner(gone);

    struct Case {
        const char* what;
        void (*put)(const std::string& lock, const std::string& victim);
    };
    const Case cases[] = {
        {"a pipe", [](const std::string& l, const std::string&) { ASSERT_EQ(::mkfifo(l.c_str(), 0600), 0); }},
        {"a link to a stale lock", [](const std::string& l, const std::string& v) { std::filesystem::create_symlink(v, l); }},
        {"a link to nothing", [](const std::string& l, const std::string& v) { std::filesystem::create_symlink(v + "-none", l); }},
    };
    for (const Case& c : cases) {
        // Removes a link itself and not its target, so the victim outlives the round. In the first
        // round there is nothing to remove, which is no error.
        std::filesystem::remove(lock);
        c.put(lock, victim);
        EXPECT_EQ(CheckPlanLock(plan).state, LockState::HeldByOther) << c.what;
        LockCheck found;
        EXPECT_FALSE(TakePlanLock(plan, nullptr, &found)) << c.what;
        EXPECT_EQ(found.state, LockState::HeldByOther) << c.what;
        ReleasePlanLock(plan);
        // symlink_status does not follow the link; a plain exists would report the link to nothing
        // as missing.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(lock))) << c.what;
    }
    EXPECT_EQ(ReadBytes(victim), before);
    // Creating a file through the dangling link would have made its target.
    EXPECT_FALSE(std::filesystem::exists(victim + "-none"));
    ::alarm(0);
}

TEST(PlanLock, OfProcessesTakingAStaleLockAtOnceOnlyOneTakesIt) {
    constexpr int kProcesses = 8;
    // A single round may happen to run the processes one after another, so the race is tried four
    // times.
    for (int round = 0; round < 4; ++round) {
        TempFolder folder;
        const Text plan = folder.FileText("week.tkw");
        LockOwner gone = ThisProcessOwner();
        gone.pid = GonePid();
        WriteText(folder.File(".~lock.week.tkw#"), FormatOwner(gone));
        // All start at once when `go` closes and live on until `end` closes, so
        // that none finds another's lock left by a process that is gone.
        int go[2], results[2], end[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(results), 0);
        ASSERT_EQ(::pipe(end), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < kProcesses; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(go[1]);
                ::close(results[0]);
                ::close(end[1]);
                char byte;
                // Blocks until the parent closes its write end; the children have each closed
                // their own copy.
                while (::read(go[0], &byte, 1) > 0) {}
                const char taken = TakePlanLock(plan) ? '1' : '0';
                if (::write(results[1], &taken, 1) != 1) ::_exit(1);
                while (::read(end[0], &byte, 1) > 0) {}
                ::_exit(0);
            }
            children.push_back(child);
        }
        ::close(go[0]);
        ::close(results[1]);
        ::close(end[0]);
        ::close(go[1]);
        std::string taken;
        char byte;
        while (taken.size() < kProcesses && ::read(results[0], &byte, 1) == 1) taken += byte;
        ::close(results[0]);
        ::close(end[1]);
        for (const pid_t child : children) ::waitpid(child, nullptr, 0);
        // A child that failed to report would make the count of winners below mean little.
        EXPECT_EQ(taken.size(), size_t{kProcesses});
        // No '1' would mean a stale lock blocks everyone; two would mean one process removed the
        // lock another had just taken.
        EXPECT_EQ(std::count(taken.begin(), taken.end(), '1'), 1) << "round " << round << ": " << taken;
    }
}

}  // namespace
}  // namespace tarnwick

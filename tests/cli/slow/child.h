// SPDX-License-Identifier: MIT
#pragma once
// tarnwick-cli as a child process that a test can limit, kill at a chosen moment,
// and measure (time, peak memory).
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "temp_folder.h"

namespace tarnwick::testing {

struct Finished {
    bool exited = false;       // by exit, with `status`
    int status = -1;
    int signal = 0;            // or by this signal
    bool timedOut = false;     // killed by WaitFor after its time limit
    double seconds = 0;        // wall time from start to end
    long peakKilobytes = 0;    // peak resident memory
};

class Child {
public:
    // Starts tarnwick-cli (or `program`) with `args` in `folder`, standard output and
    // error going to `out` and `err`; `prepare` runs in the child just before exec
    // (limits, signals, another user).
    Child(const std::string& folder, const std::vector<std::string>& args, const std::string& out,
          const std::string& err, const std::function<void()>& prepare = {},
          const std::string& program = TARNWICK_CLI) {
        started_ = std::chrono::steady_clock::now();
        pid_ = ::fork();
        if (pid_ != 0) return;
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
        if (prepare) prepare();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }

    pid_t Pid() const { return pid_; }
    std::chrono::steady_clock::time_point Started() const { return started_; }

    void Kill() { ::kill(pid_, SIGKILL); }

    // Waits for the end; a child still running after `limit` is killed and reported so.
    Finished Wait(std::chrono::duration<double> limit = std::chrono::seconds(120)) {
        Finished f;
        const auto deadline = started_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
        int status = 0;
        rusage usage{};
        for (;;) {
            const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
            if (done == pid_) break;
            if (done < 0) return f;
            if (std::chrono::steady_clock::now() > deadline) {
                f.timedOut = true;
                ::kill(pid_, SIGKILL);
                ::wait4(pid_, &status, 0, &usage);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        reaped_ = true;
        f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        f.exited = WIFEXITED(status);
        f.status = f.exited ? WEXITSTATUS(status) : -1;
        f.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        f.peakKilobytes = usage.ru_maxrss;
        return f;
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::chrono::steady_clock::time_point started_;
};

// In a child process (it changes the process for good): a private mount namespace
// with a small file system (tmpfs of `bytes`) at the folder `disk`. False when no
// file system can be mounted here. What is left on it goes with the namespace.
inline bool EnterSmallDisk(const std::string& disk, size_t bytes) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    if (uid != 0) {
        WriteBytes("/proc/self/setgroups", "deny");
        WriteBytes("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        WriteBytes("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const std::string size = "size=" + std::to_string(bytes);
    return ::mount("tarnwick-test", disk.c_str(), "tmpfs", 0, size.c_str()) == 0;
}

}  // namespace tarnwick::testing

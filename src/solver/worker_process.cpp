// SPDX-License-Identifier: MIT
#include "solver/worker_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tarnwick::solver {

int WorkerProcess::UsableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    return CPU_COUNT(&cores);
}

bool WorkerProcess::Start(const std::function<void()>& work) {
    if (pid_ > 0 || !store_.Mapped()) return false;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Gone with the thread that started it, should that end without Stop().
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(0);
        parent_ = parent;
        try {
            work();
        } catch (...) {
            store_.Finish(slot_, IncumbentStore::Outcome::Failed);
        }
        if (store_.State(slot_) == IncumbentStore::Outcome::Running)
            store_.Finish(slot_, IncumbentStore::Outcome::Failed);
        _exit(0);
    }
    pid_ = pid;
    return true;
}

// Also once the solving process is gone, should its death signal have been missed.
bool WorkerProcess::StopAsked() const { return store_.StopAsked() || (parent_ > 0 && getppid() != parent_); }

void WorkerProcess::Stop(double waitSeconds) {
    if (pid_ <= 0 || reaped_) return;
    store_.AskStop();
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    while (store_.State(slot_) == IncumbentStore::Outcome::Running && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // What it had to say is in the store by now, or will not come in time.
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
}

}  // namespace tarnwick::solver

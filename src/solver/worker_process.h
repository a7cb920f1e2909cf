// SPDX-License-Identifier: MIT
#pragma once
// Internal to the solver library.
#include <functional>
#include <sys/types.h>

#include "solver/incumbent_store.h"

namespace tarnwick::solver {

// A worker in a process of its own, forked from the solving process so that it starts
// from everything that one has loaded (the model, the relaxation), shared until
// written: CBC's driver keeps state in globals, so two searches cannot share one
// process. It speaks to the others through its slot of the store only. The process
// never outlives this object.
class WorkerProcess {
public:
    // How many cores this process may run on.
    static int UsableCores();

    WorkerProcess(IncumbentStore& store, int slot) : store_(store), slot_(slot) {}
    ~WorkerProcess() { Stop(0); }
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    // Forks; the new process runs `work` and ends, without returning here and without
    // running the destructors or exit handlers of the process it copies. A worker that
    // throws, or returns without finishing, has Failed. False when the fork failed.
    bool Start(const std::function<void()>& work);
    bool Started() const { return pid_ > 0; }
    int Slot() const { return slot_; }

    // In the worker: whether to stop, because the solving process asked or is gone.
    bool StopAsked() const;

    // In the solving process: asks every worker to stop, gives this one up to
    // `waitSeconds` to finish, then ends it and reaps it.
    void Stop(double waitSeconds);

private:
    IncumbentStore& store_;
    int slot_;
    pid_t pid_ = 0;
    pid_t parent_ = 0;  // in the worker: the solving process
    bool reaped_ = false;
};

}  // namespace tarnwick::solver

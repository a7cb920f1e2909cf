// SPDX-License-Identifier: MIT
#pragma once
// The lock file that says a plan file is open for editing: `.~lock.NAME.tkw#` beside
// the plan file, holding who opened it (user, host, process, time). The application
// takes it on Open and removes it on Close; tarnwick-cli only reads it, to warn.
#include <optional>
#include <string>

#include "text/text.h"

namespace tarnwick {

struct LockOwner {
    std::string user;
    std::string host;
    long long pid = 0;
    std::string time;    // UTC, as 2026-12-16T10:04:05Z
    std::string bootId;  // the host's boot, so that a restart frees every lock it left
    // Which process it is beyond its number, which the system hands out again: its
    // program's name, its start in clock ticks after boot and its PID namespace.
    // Empty in records of older versions.
    std::string program;
    std::string started;
    std::string pidNamespace;
};

// The owner record of this process, timed now.
LockOwner ThisProcessOwner();
bool IsThisProcess(const LockOwner& owner);
// False only when the owner is known to be gone: after a restart of its host, or no
// such process, or its number now used by another process. Its host is this machine
// when the boot ID is this boot's, whatever the host was called then. A process
// elsewhere (or in another PID namespace) cannot be asked, so it counts as alive.
bool OwnerIsAlive(const LockOwner& owner);
// The same for an owner that can only have run on this machine, such as the keeper of
// this user's recovery copies: whatever its host was called, it is gone once the boot
// has changed, and otherwise when no such process runs on this boot.
bool OwnerIsAliveOnThisMachine(const LockOwner& owner);
// "alice on box (process 1234) since 2026-12-16T10:04:05Z"
std::string DescribeOwner(const LockOwner& owner);

// Owner records as stored: one "key=value" line each for user, host, pid, time, boot,
// program, started and pidns; keys it does not know a reader skips.
std::string FormatOwner(const LockOwner& owner);
// Nothing when the text is not an owner record.
std::optional<LockOwner> ParseOwner(std::string_view text);

// The lock file's path for a plan file's path.
Text LockPathFor(TextView planPath);

enum class LockState {
    Free,          // no lock file
    Stale,         // left by a process that is gone
    Ours,          // taken by this process
    HeldByOther,   // a live process, or a lock file that cannot be read or is no
                   // regular file (a link, a pipe): nobody's to take over unasked
};
struct LockCheck {
    LockState state = LockState::Free;
    LockOwner owner;  // as read; empty when the file could not be read
};
LockCheck CheckPlanLock(TextView planPath);

// Writes this process's lock beside the plan file, in place of a stale one. It is
// created exclusively, so that of processes taking it at once only one does, even
// over a stale lock. False (with `error`) when another holds it or it cannot be
// written (a stale lock that may not be removed among them); `found` says which, with
// the state the lock was found in (HeldByOther with its owner when another holds it,
// Stale with its owner when a stale lock could not be removed).
bool TakePlanLock(TextView planPath, std::string* error = nullptr, LockCheck* found = nullptr);
// Removes the lock if this process holds it; another's lock stays.
void ReleasePlanLock(TextView planPath);

}  // namespace tarnwick

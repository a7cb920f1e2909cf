// SPDX-License-Identifier: MIT
// Lock files beside plan files are written by other processes, or by anything: any
// bytes must read as an owner record or as none, an owner record must read back as
// it was written, and a lock file with any bytes must never be taken over unasked
// unless it names a process that is gone.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "planfile/plan_lock.h"

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto owner = ParseOwner(bytes);
    if (owner) {
        fuzz::Check(owner->pid > 0 && !owner->host.empty() ? "" : "an owner without a process or host", "parse");
        const auto again = ParseOwner(FormatOwner(*owner));
        const bool same = again && again->pid == owner->pid && again->host == owner->host;
        fuzz::Check(same ? "" : "an owner record that does not read back", "round trip");
        (void)DescribeOwner(*owner);
    }
    const std::string plan = fuzz::ScratchFolder() + "/plan.tkw";
    fuzz::WriteFile(fuzz::ScratchFolder() + "/.~lock.plan.tkw#", data, size);
    const LockCheck check = CheckPlanLock(FromUtf8(plan));
    const bool takenOver = check.state == LockState::Stale || check.state == LockState::Free;
    fuzz::Check(!takenOver || (owner && !OwnerIsAlive(*owner)) ? "" : "a live or unreadable lock counted as free",
                "check");
    return 0;
}

// SPDX-License-Identifier: MIT
#include "protocol/answer.h"

namespace tarnwick::protocol {

// Ties each solve status to its word in the protocol and to the exit status of tarnwick-cli. One
// table serves both directions of the words, so ReadStatus takes back what StatusName gives;
// Failed is not in it and has no word. Exit statuses are coarser, as Infeasible and NotSolvable
// share one, and a sweep's steps are folded into a single exit status on top of them.
bool IsAnswerStatus(int exitStatus) {
    return exitStatus == kExitOk || exitStatus == kExitInfeasible || exitStatus == kExitStoppedWithPlan ||
           exitStatus == kExitStoppedWithoutPlan;
}

namespace {
constexpr std::pair<const char*, SolveStatus> kStatusNames[] = {
    {"optimal", SolveStatus::Optimal},
    {"infeasible", SolveStatus::Infeasible},
    {"notSolvable", SolveStatus::NotSolvable},
    {"stoppedWithPlan", SolveStatus::StoppedWithPlan},
    {"stoppedWithoutPlan", SolveStatus::StoppedWithoutPlan},
};
}  // namespace

const char* StatusName(SolveStatus status) {
    for (const auto& [name, value] : kStatusNames)
        if (value == status) return name;
    return "";
}

// On an unknown name `status` keeps its old value, so the result has to be checked before it is
// used.
bool ReadStatus(std::string_view name, SolveStatus& status) {
    for (const auto& [text, value] : kStatusNames)
        if (name == text) {
            status = value;
            return true;
        }
    return false;
}

int ExitStatusOf(SolveStatus status) {
    switch (status) {
    case SolveStatus::Optimal: return kExitOk;
    case SolveStatus::Infeasible:
    case SolveStatus::NotSolvable: return kExitInfeasible;
    case SolveStatus::StoppedWithPlan: return kExitStoppedWithPlan;
    case SolveStatus::StoppedWithoutPlan: return kExitStoppedWithoutPlan;
    case SolveStatus::Failed: break;
    }
    return kExitFailure;
}

int WorseSweepExit(int worst, SolveStatus next) {
    const int exit = ExitStatusOf(next);
    const auto rank = [](int e) {
        return e == kExitStoppedWithoutPlan ? 3 : e == kExitStoppedWithPlan ? 2 : e == kExitInfeasible ? 1 : 0;
    };
    // A tie keeps `worst`. From 3, a StoppedWithPlan step gives 4, and an Optimal step after it
    // leaves 4.
    return rank(exit) > rank(worst) ? exit : worst;
}

}  // namespace tarnwick::protocol

// SPDX-License-Identifier: MIT
#pragma once
// Internal to the solver library.
#include <functional>
#include <string>
#include <vector>

class CbcModel;

namespace tarnwick::solver {

// Searches `mip` with CBC's own driver, as its command line would with `args`,
// in-process, silent and on wall-clock time, leaving Ctrl-C to the caller.
// `prepare` runs once the driver's defaults are set, which would undo what was set
// before: node orders, starting plans, cutoffs.
void RunCbcDriver(CbcModel& mip, const std::vector<std::string>& args, const std::function<void()>& prepare = {});

}  // namespace tarnwick::solver

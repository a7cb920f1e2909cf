// SPDX-License-Identifier: MIT
#include "solver/cbc_driver.h"

#include <CbcModel.hpp>
#include <CbcSolver.hpp>

namespace tarnwick::solver {

void RunCbcDriver(CbcModel& mip, const std::vector<std::string>& args, const std::function<void()>& prepare) {
    CbcSolverUsefulData data;
    data.noPrinting_ = true;
    data.useSignalHandler_ = false;
    CbcMain0(mip, data);
    mip.setLogLevel(0);
    if (prepare) prepare();
    // Wall-clock time throughout: it is what a limit means to the planner, and it
    // spares the driver a system call for CPU time at every node.
    std::vector<std::string> all{"tarnwick", "-log", "0", "-timeMode", "elapsed"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<const char*> argv;
    for (const std::string& a : all) argv.push_back(a.c_str());
    CbcMain1(static_cast<int>(argv.size()), argv.data(), mip, [](CbcModel*, int) { return 0; }, data);
}

}  // namespace tarnwick::solver

// SPDX-License-Identifier: MIT
#pragma once
#include <vector>

#include "command.h"

namespace tarnwick::cli {

// report: the Answer, Sensitivity and Limits reports of a solve, and their workbook.
std::vector<Command> ReportCommands();

}  // namespace tarnwick::cli

// SPDX-License-Identifier: MIT
#pragma once
#include <cstdio>
#include <vector>

#include "command.h"

namespace tarnwick::cli {

// The plant database's command: db init, load, history and publish.
std::vector<Command> DatabaseCommands();

// The db command's forms and what DATABASE may be, for --help.
void PrintDatabaseUsage(std::FILE* out);

}  // namespace tarnwick::cli

// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "model/plan.h"
#include "protocol/answer.h"

namespace tarnwick::cli {

// The exit statuses are the solve protocol's (protocol/answer.h); on kExitUsage the
// usage follows on standard error.
using protocol::kExitFailure;
using protocol::kExitInfeasible;
using protocol::kExitOk;
using protocol::kExitStoppedWithoutPlan;
using protocol::kExitStoppedWithPlan;
using protocol::kExitUsage;

// One subcommand of tarnwick-cli. `run` gets the arguments after the command's name
// and returns the exit status; on kExitUsage the dispatcher prints the usage.
struct Command {
    std::string_view name;
    std::string_view synopsis;  // "resave IN.tkw OUT.tkw"
    std::string_view summary;   // one line for --help
    int (*run)(const std::vector<std::string>& args);
};

// Splits `args`, in order, into positional arguments and options: those named in
// `valued` ("--skip") take a value, as the next argument whatever it looks like or
// as "--skip=VALUE"; those in `switches` ("--json") take none and come back with an
// empty value. "--" ends the options. Prints what is wrong and returns false for an
// unknown option, a switch given a value, or an option without its value.
bool SplitArguments(const std::vector<std::string>& args, const std::vector<std::string_view>& valued,
                    std::vector<std::string>& positional, std::vector<std::pair<std::string, std::string>>& options,
                    const std::vector<std::string_view>& switches = {});

// Reads the plan file at `path` (as given on the command line); on failure prints
// "Opening PATH failed." or "Parsing PATH failed." on standard error.
bool LoadPlan(const std::string& path, Plan& plan);

// Write the plan file, the workbook, or both as a save does (plan file first, then
// the workbook beside it); a failure prints the path and the system's reason.
bool SavePlanFile(const Plan& plan, const std::string& path);
// The workbook for the plan read from (or written to) `planPath`, no more readable than that file.
bool SaveWorkbook(const Plan& plan, const std::string& path, const std::string& planPath);
bool SavePlanAndWorkbook(const Plan& plan, const std::string& planPath);
// Both files or neither: each is written out beside its old one, and both are put in
// place only once both are complete. For db load, whose plan has no other copy.
bool SavePlanAndWorkbookTogether(const Plan& plan, const std::string& planPath);

// A plan file open in the application may hold less than its window shows, and may be
// saved over: a command that reads or writes it still works, as a script expects, but
// says so on standard error when a live Tarnwick holds its lock.
void WarnIfLocked(const std::string& path);
// True, after saying so, when writing `output` would replace the file `input` that the
// command reads (the same file, however it is linked): the caller exits with kExitUsage.
bool WouldReplaceInput(const std::string& output, const std::string& input);
// Before a plan file `out` and its workbook are written from `input` (a file read, or
// none): false, after saying so, when either would replace the input; a warning when
// a live Tarnwick holds `out`.
bool MayWritePlanFiles(const std::string& out, const std::string& input = {});

// Writes `text` to standard output; a failure prints the system's reason and returns false.
bool WriteStandardOutput(const std::string& text);

// Prints "tarnwick-cli: MESSAGE" on standard error; returns kExitUsage.
int UsageError(const std::string& message);

// The plan file commands: resave, export, demo, dump.
std::vector<Command> PlanCommands();

}  // namespace tarnwick::cli

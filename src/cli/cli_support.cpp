// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "command.h"
#include "export/workbook.h"
#include "planfile/plan_file.h"
#include "planfile/plan_lock.h"

namespace tarnwick::cli {

// Options are kept in the order given, with repeats, for the caller to interpret. On false the
// usage error has been printed, and both lists may already hold the arguments before the faulty
// one.
bool SplitArguments(const std::vector<std::string>& args, const std::vector<std::string_view>& valued,
                    std::vector<std::string>& positional, std::vector<std::pair<std::string, std::string>>& options,
                    const std::vector<std::string_view>& switches) {
    const auto named = [](const std::vector<std::string_view>& names, std::string_view name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty argument and a lone "-" are shorter than two characters and count as
        // positional.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const size_t equals = arg.find('=');
        // Without "=" the position is npos and name is the whole argument.
        const std::string name = arg.substr(0, equals);
        // Matched against the whole argument, so a switch written with "=value" falls through to
        // the error at the end.
        if (named(switches, arg)) {
            options.emplace_back(arg, std::string());
        } else if (named(valued, name) && equals != std::string::npos) {
            // Split at the first "=" only: "--x=a=b" has the value "a=b", and "--x=" has an empty
            // one.
            options.emplace_back(name, arg.substr(equals + 1));
        } else if (named(valued, arg)) {
            // The next argument is the value even when it starts with "-": an ID may.
            if (i + 1 == args.size()) {
                UsageError("option " + arg + " needs a value");
                return false;
            }
            // Steps past the value, so even "--" is taken as a value here and does not end the
            // options.
            options.emplace_back(arg, args[++i]);
        } else {
            UsageError(named(switches, name) ? "option " + name + " takes no value" : "unknown option " + arg);
            return false;
        }
    }
    return true;
}

// Each failure is printed here, so a caller only has to stop when this returns false.
bool LoadPlan(const std::string& path, Plan& plan) {
    switch (ReadPlanFile(plan, FromUtf8(path))) {
    case ReadOutcome::Read:
        return true;
    case ReadOutcome::NotOpened:
        std::fprintf(stderr, "Opening %s failed.\n", path.c_str());
        return false;
    case ReadOutcome::NotParsed:
        break;
    }
    std::fprintf(stderr, "Parsing %s failed.\n", path.c_str());
    return false;
}

namespace {
bool Reported(bool ok, const std::string& path, const std::string& reason) {
    if (!ok) std::fprintf(stderr, "Writing %s failed: %s.\n", path.c_str(), reason.c_str());
    return ok;
}
}  // namespace

bool SavePlanFile(const Plan& plan, const std::string& path) {
    std::string reason;
    // Reported takes reason by reference and reads it after the write has filled it. Taken by
    // value, it could be copied before the write ran.
    return Reported(WritePlanFile(plan, FromUtf8(path), &reason), path, reason);
}

bool SaveWorkbook(const Plan& plan, const std::string& path, const std::string& planPath) {
    std::string reason;
    // The workbook holds the plan: no more readable than the plan file.
    return Reported(WriteWorkbook(plan, FromUtf8(path), &reason, WorkbookFileOptions(FromUtf8(planPath))), path,
                    reason);
}

// If the workbook fails, the result is false but the new plan file stays.
bool SavePlanAndWorkbook(const Plan& plan, const std::string& planPath) {
    // A workbook is only written beside a plan file that was.
    return SavePlanFile(plan, planPath) &&
           SaveWorkbook(plan, ToUtf8(WorkbookPathFor(FromUtf8(planPath))), planPath);
}

bool SavePlanAndWorkbookTogether(const Plan& plan, const std::string& planPath) {
    const std::string workbookPath = ToUtf8(WorkbookPathFor(FromUtf8(planPath)));
    Utf16FileWriter planFile, workbook;
    std::string reason;
    if (!PreparePlanFile(plan, FromUtf8(planPath), planFile, &reason)) return Reported(false, planPath, reason);
    // As SaveWorkbook writes it; the plan file it replaces, if any, is still in place.
    if (!PrepareWorkbook(plan, FromUtf8(workbookPath), workbook, &reason, WorkbookFileOptions(FromUtf8(planPath))))
        return Reported(false, workbookPath, reason);
    return Reported(planFile.Commit(), planPath, planFile.Error()) &&
           Reported(workbook.Commit(), workbookPath, workbook.Error());
}

void WarnIfLocked(const std::string& path) {
    const LockCheck check = CheckPlanLock(FromUtf8(path));
    if (check.state != LockState::HeldByOther) return;
    std::fprintf(stderr, "Warning: %s is open in Tarnwick, by %s.\n", path.c_str(), DescribeOwner(check.owner).c_str());
}

bool WouldReplaceInput(const std::string& output, const std::string& input) {
    if (input.empty() || !SameFile(FromUtf8(output), FromUtf8(input))) return false;
    UsageError(output == input ? output + " is the file being read; name another file to write"
                               : output + " is the file being read (" + input + "); name another file to write");
    return true;
}

bool MayWritePlanFiles(const std::string& out, const std::string& input) {
    if (WouldReplaceInput(out, input) || WouldReplaceInput(ToUtf8(WorkbookPathFor(FromUtf8(out))), input))
        return false;
    WarnIfLocked(out);
    return true;
}

bool WriteStandardOutput(const std::string& text) {
    // Cleared so that an error left by an earlier call is not reported as this one's; EIO stands
    // in if the failure sets none.
    errno = 0;
    // The flush brings out errors that buffering would otherwise hide until exit, such as a full
    // disk.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "Writing standard output failed: %s.\n", std::strerror(errno ? errno : EIO));
        return false;
    }
    return true;
}

// Returns the exit code so that a command can print and return in one statement. SplitArguments
// ignores it and returns false.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "tarnwick-cli: %s\n", message.c_str());
    return kExitUsage;
}

}  // namespace tarnwick::cli

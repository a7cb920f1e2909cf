// SPDX-License-Identifier: MIT
// export-lp and export-mps: the plan's model for another solver.
#include <cstdio>

#include "solve_commands.h"
#include "solver/model_files.h"
#include "text/text_file.h"

namespace tarnwick::cli {

namespace {

// The plan path with its ".tkw" replaced by `extension`, or `extension` appended.
std::string DefaultOutput(const std::string& planPath, const std::string& extension) {
    const std::string tkw = ".tkw";
    if (planPath.size() > tkw.size() && planPath.compare(planPath.size() - tkw.size(), tkw.size(), tkw) == 0)
        return planPath.substr(0, planPath.size() - tkw.size()) + extension;
    return planPath + extension;
}

int ExportModel(const std::vector<std::string>& args, const char* command, const std::string& extension,
                bool (*write)(const solver::PlanModel&, TextView, std::string*, const SafeFileOptions&)) {
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> options;
    if (!SplitArguments(args, {}, paths, options)) return kExitUsage;
    if (paths.empty() || paths.size() > 2)
        return UsageError(std::string(command) + " takes PLAN.tkw and optionally OUT" + extension);
    const std::string out = paths.size() == 2 ? paths[1] : DefaultOutput(paths[0], extension);
    if (WouldReplaceInput(out, paths[0])) return kExitUsage;
    Plan plan;
    if (!LoadPlan(paths[0], plan)) return kExitFailure;
    std::string reason;
    // The model holds every ID, name and number of the plan: no more readable than it.
    if (write(solver::BuildModel(plan), FromUtf8(out), &reason, NoWiderThan(FromUtf8(paths[0])))) return kExitOk;
    std::fprintf(stderr, "Writing %s failed: %s.\n", out.c_str(), reason.c_str());
    return kExitFailure;
}

}  // namespace

int ExportLp(const std::vector<std::string>& args) { return ExportModel(args, "export-lp", ".lp", solver::WriteLpFile); }

int ExportMps(const std::vector<std::string>& args) {
    return ExportModel(args, "export-mps", ".mps", solver::WriteMpsFile);
}

}  // namespace tarnwick::cli

#include <cstdio>

#include "command.h"
#include "export/workbook.h"
#include "planfile/plan_file.h"

namespace tarnwick::cli {

bool SplitArguments(const std::vector<std::string>& args, const std::vector<std::string_view>& valued,
                    std::vector<std::string>& positional, std::vector<std::pair<std::string, std::string>>& options) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        bool known = false;
        for (std::string_view name : valued) known = known || arg == name;
        if (!known) {
            UsageError("unknown option " + arg);
            return false;
        }
        if (i + 1 == args.size()) {
            UsageError("option " + arg + " needs a value");
            return false;
        }
        options.emplace_back(arg, args[++i]);
    }
    return true;
}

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
    return Reported(WritePlanFile(plan, FromUtf8(path), &reason), path, reason);
}

bool SaveWorkbook(const Plan& plan, const std::string& path) {
    std::string reason;
    return Reported(WriteWorkbook(plan, FromUtf8(path), &reason), path, reason);
}

bool SavePlanAndWorkbook(const Plan& plan, const std::string& planPath) {
    // A workbook is only written beside a plan file that was.
    return SavePlanFile(plan, planPath) && SaveWorkbook(plan, ToUtf8(WorkbookPathFor(FromUtf8(planPath))));
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "tarnwick-cli: %s\n", message.c_str());
    return kExitUsage;
}

}  // namespace tarnwick::cli

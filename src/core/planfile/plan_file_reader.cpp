// SPDX-License-Identifier: MIT
// Reading a plan file, by one thread or, for a large file, two.
#include <algorithm>
#include <optional>
#include <system_error>
#include <thread>

#include "planfile/plan_file.h"
#include "planfile/plan_file_parser.h"

namespace tarnwick {

using plan_file_detail::PlanAssembler;
using plan_file_detail::PlanFileMatcher;
using plan_file_detail::PlanFileParser;
using plan_file_detail::ProductionsAhead;

// Cuts at the first ".tkw", then drops all up to the last slash of either kind: "plans/north.tkw"
// gives "north". Without ".tkw" the whole last part stays.
Text PlanNameForPath(TextView path) {
    const size_t extension = path.find(u".tkw");
    TextView name = path.substr(0, extension);
    const size_t slash = name.find_last_of(u"/\\");
    if (slash != TextView::npos) name.remove_prefix(slash + 1);
    return Text(name);
}

// The core count is asked for once per process. An unknown count comes back as 0 and is treated as
// one core, and the threshold is then beyond the size of any file.
ReadOutcome ReadPlanFile(Plan& plan, TextView path) {
    static const bool severalCores = std::thread::hardware_concurrency() > 1;
    PlanReadTuning tuning;
    if (!severalCores) tuning.twoThreadsFrom = ~uint64_t{0};
    return ReadPlanFile(plan, path, tuning);
}

// The lists are emptied before the file is opened, so NotOpened leaves them empty while the plan
// keeps its former name.
ReadOutcome ReadPlanFile(Plan& plan, TextView path, const PlanReadTuning& tuning) {
    plan.productions.Clear();
    plan.materials.Clear();
    PlanFileMatcher in;
    if (!in.Open(path, tuning.ingredientsInPlace)) return ReadOutcome::NotOpened;
    if (path.find(u".tkw") == TextView::npos) return ReadOutcome::NotParsed;
    plan.name = PlanNameForPath(path);
    std::optional<ProductionsAhead> ahead;
    // A file not read in place counts as size 0, which rules out the second thread.
    const uint64_t size = in.InPlace() ? in.FileSize() : 0;
    if (size && size >= tuning.twoThreadsFrom) {
        // With 1002 bytes and a split of 0.5 this is 501, which the mask below lowers to 500.
        const double at = std::clamp(tuning.splitAt, 0.0, 1.0) * static_cast<double>(size);
        try {
            // Units stand at even offsets.
            ahead.emplace(path, in.Identity(), static_cast<uint64_t>(at) & ~uint64_t{1}, tuning.ingredientsInPlace);
        } catch (const std::system_error&) {
            // No thread to be had: one reads it all.
        }
    }
    // The parser only borrows `ahead`, whose destructor stops and joins the thread on return if
    // its work was never taken over.
    PlanAssembler assembler(plan);
    PlanFileParser<PlanAssembler> parser(in, assembler, ahead ? &*ahead : nullptr);
    return parser.Parse() ? ReadOutcome::Read : ReadOutcome::NotParsed;
}

}  // namespace tarnwick

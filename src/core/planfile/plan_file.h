// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/plan.h"
#include "text/text_file.h"

namespace tarnwick {

enum class ReadOutcome { Read, NotOpened, NotParsed };

// Writes `plan` as a ".tkw" plan file at `path` (UTF-16LE, CR LF, no escaping),
// safely: the previous file stays intact unless the new one is complete.
// A plan holding a text that the file cannot carry (see carried_text.h) is refused
// before anything is written. On failure returns false and, when given, `reason`
// receives the reason: the system's, or which text cannot be carried.
bool WritePlanFile(const Plan& plan, TextView path, std::string* reason = nullptr,
                   const SafeFileOptions& options = {});
// The same in two steps, for a plan file replaced together with another file: opens
// `file` at `path` and writes the plan out to its temporary (Utf16FileWriter::Prepare);
// file.Commit() then puts it in place, and destroying `file` before discards it.
bool PreparePlanFile(const Plan& plan, TextView path, Utf16FileWriter& file, std::string* reason = nullptr,
                     const SafeFileOptions& options = {});

// Replaces the content of `plan` with the plan file at `path`; the plan is named
// after the file. On NotParsed the plan keeps what was read before the failing line.
// A large file is read by two threads when the machine has more than one core.
ReadOutcome ReadPlanFile(Plan& plan, TextView path);

// How a large file is shared between two threads: a second one starts at the first
// production past `splitAt` of the file and the first takes its productions over when
// it gets there. Ingredients laid out as the writer lays them out are matched in the
// read buffer unless `ingredientsInPlace` is off, and read line by line otherwise.
// The outcome and the plan are the same for every setting.
struct PlanReadTuning {
    uint64_t twoThreadsFrom = uint64_t{4} << 20;  // bytes; smaller files are read by one
    double splitAt = 0.5;
    bool ingredientsInPlace = true;
};
ReadOutcome ReadPlanFile(Plan& plan, TextView path, const PlanReadTuning& tuning);

// The name a plan takes from its file: the path before its first ".tkw", less the
// folders (up to the last "/" or "\"). A path without ".tkw" gives its last component.
Text PlanNameForPath(TextView path);

// The longest line, in UTF-16 code units, that the reader accepts. Names and IDs are
// typed into single-line fields, so no plan comes near it; a longer line is a mismatch.
inline constexpr size_t kMaxPlanFileLine = size_t{1} << 20;

}  // namespace tarnwick

#pragma once
#include <string>

#include "model/plan.h"

namespace tarnwick {

enum class ReadOutcome { Read, NotOpened, NotParsed };

// Writes `plan` as a ".tkw" plan file at `path` (UTF-16LE, CR LF, no escaping),
// safely: the previous file stays intact unless the new one is complete.
// On failure returns false and, when given, `reason` receives the system's reason.
bool WritePlanFile(const Plan& plan, TextView path, std::string* reason = nullptr);

// Replaces the content of `plan` with the plan file at `path`; the plan is named
// after the file. On NotParsed the plan keeps what was read before the failing line.
ReadOutcome ReadPlanFile(Plan& plan, TextView path);

}  // namespace tarnwick

#pragma once
#include <string>

#include "model/plan.h"

namespace tarnwick {

// The workbook that belongs beside a plan file: every ".tkw" in the path replaced by
// ".xml". A path without ".tkw" gets ".xml" appended, so the workbook never
// replaces the plan file.
Text WorkbookPathFor(TextView planPath);

// Writes the Solver workbook (XML Spreadsheet 2003) for `plan` at `workbookPath`,
// safely. On failure returns false and, when given, `reason` receives the system's reason.
bool WriteWorkbook(const Plan& plan, TextView workbookPath, std::string* reason = nullptr);

}  // namespace tarnwick

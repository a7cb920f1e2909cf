// SPDX-License-Identifier: MIT
#pragma once
#include <string>

#include "model/plan.h"
#include "text/text_file.h"

namespace tarnwick {

// The workbook that belongs beside a plan file: every ".tkw" in the path replaced by
// ".xml". A path without ".tkw" gets ".xml" appended, so the workbook never
// replaces the plan file.
Text WorkbookPathFor(TextView planPath);

// How a workbook for the plan file at `planPath` is written: no more readable than the
// plan file, and never through another user's link at its name, which anybody who may
// write the folder can put there.
SafeFileOptions WorkbookFileOptions(TextView planPath);

// Writes the Solver workbook (XML Spreadsheet 2003) for `plan` at `workbookPath`,
// safely: the previous workbook stays untouched unless the new one is complete.
// On failure returns false and, when given, `reason` receives the system's reason.
// The workbook holds the plan: `options` (WorkbookFileOptions) keep it as private.
//
// Beyond the plain layout:
// - a plan without productions gets the grid with its labels, resources and available
//   amounts but no Solver names: no <Names> block, no marks, and the Used and total
//   profit cells hold a plain 0 instead of a formula;
// - a plan without materials leaves out the resource constraint (solver_num is then
//   2N+1), whose ranges would otherwise reach back into the header rows;
// - names are escaped (&, <, > as entities, CR and LF as character references), and
//   characters XML 1.0 cannot carry (C0 controls other than tab, LF and CR, lone
//   surrogates, U+FFFE, U+FFFF) are written as U+FFFD;
// - a plan with a number that is not finite where the workbook holds one (an
//   available amount, a needed amount, a unit profit) is refused with a reason that
//   names it, and nothing is written: a spreadsheet refuses "inf" in a Number cell.
bool WriteWorkbook(const Plan& plan, TextView workbookPath, std::string* reason = nullptr,
                   const SafeFileOptions& options = {});
// The same in two steps, as PreparePlanFile: `file` holds the written workbook until
// file.Commit() puts it in place.
bool PrepareWorkbook(const Plan& plan, TextView workbookPath, Utf16FileWriter& file, std::string* reason = nullptr,
                     const SafeFileOptions& options = {});

}  // namespace tarnwick

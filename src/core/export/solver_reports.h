// SPDX-License-Identifier: MIT
#pragma once
// The three reports of a solve, laid out as a spreadsheet's Solver lays them out:
// Answer (the plan found), Sensitivity (of the relaxation, the same plan with whole
// numbers not required) and Limits (each production alone, the others held). Each
// comes as text for the screen, as CSV and as JSON, and all three go into the
// reports workbook. They are made from a solve's answer (protocol/answer.h), by
// `tarnwick-cli report` and by any reader of `solve --json`.
//
// An unbounded side of a range is infinite: "no limit" on screen, 1E+30 in the CSV
// and the workbook (as a spreadsheet prints it), null in the JSON.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "protocol/answer.h"
#include "text/text.h"
#include "text/text_file.h"

namespace tarnwick {

// What the reports need: the answer of a solve that found a plan, and each
// production's number to make before the solve, where known (the plan file holds
// none, and its workbook starts every decision cell at 0).
struct SolverReports {
    protocol::SolveAnswer answer;
    std::vector<std::optional<int>> original;  // the answer's productions' order
};

enum class SolverReport { Answer, Sensitivity, Limits };

// Where a price holds when its range ends at today's value (degeneracy, or a bound).
enum class PriceHolds { BothWays, DecreaseOnly, IncreaseOnly, TodayOnly };
PriceHolds HoldsFor(const protocol::Range& range, double today);

// True where a number of the whole-number plan differs from the relaxation's.
bool PlanDiffersFromRelaxation(const SolverReports& reports);

std::string ReportText(const SolverReports& reports, SolverReport report);
std::string ReportCsv(const SolverReports& reports, SolverReport report);  // RFC 4180, CR LF
std::string ReportJson(const SolverReports& reports, SolverReport report);

// "NAME reports.xml" in the plan file's folder, NAME the file's name without ".tkw".
Text ReportsWorkbookPathFor(TextView planPath);

// Writes the three reports, a worksheet each, as an XML Spreadsheet 2003 workbook,
// safely (see SafeFileWriter). On failure returns false and, when given, `reason`
// receives the system's reason.
bool WriteReportsWorkbook(const SolverReports& reports, TextView path, std::string* reason = nullptr,
                          const SafeFileOptions& options = {});

// Writes the reports workbook at ReportsWorkbookPathFor(planPath), no more readable than
// the plan file and never through another user's link (see WorkbookFileOptions). A path
// that leads to the plan file or to its own workbook (a link at that name) is refused,
// and nothing is written.
bool SaveReportsWorkbook(const SolverReports& reports, TextView planPath, std::string* reason = nullptr);

}  // namespace tarnwick

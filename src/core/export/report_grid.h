// SPDX-License-Identifier: MIT
#pragma once
// The reports as grids of cells, which their text, CSV, JSON and workbook all show
// (see solver_reports.h). Private to the reports' own sources.
#include <optional>
#include <string>
#include <vector>

#include "export/solver_reports.h"

namespace tarnwick::report_detail {

using protocol::BoundKind;
using protocol::Range;
using ReportProduction = protocol::ProductionAnswer;
using ReportMaterial = protocol::MaterialAnswer;

bool Optimal(const SolverReports& r);
bool Ranged(const SolverReports& r);
// The number to make of production `i` before the solve, if known.
std::optional<int> Original(const SolverReports& r, size_t i);
// The total profit before the solve, where every original value is known.
std::optional<double> OriginalProfit(const SolverReports& r);
// A range the answer holds with the relaxation's ranges.
Range RangeOf(const std::optional<Range>& range);
// How far a range reaches above and below today's value.
double Increase(const Range& range, double today);
double Decrease(const Range& range, double today);
const char* HoldsName(PriceHolds holds);
// The minimum or maximum that the relaxation holds a production at.
double BoundValue(const ReportProduction& p);

// One cell of a report's grid, which the text, the CSV and the workbook all show.
struct Cell {
    enum class Kind { Empty, Text, Money, Number, Count };
    Kind kind = Kind::Empty;
    std::string text;  // UTF-8
    double number = 0;
};

inline Cell TextCell(std::string text) { return {Cell::Kind::Text, std::move(text), 0}; }
inline Cell TextCell(TextView text) { return {Cell::Kind::Text, ToUtf8(text), 0}; }

struct Row {
    enum class Kind { Title, Line, Section, Heading, Body, Blank };
    Kind kind = Kind::Blank;
    std::vector<Cell> cells;
};

struct Grid {
    std::vector<Row> rows;
    void Add(Row::Kind kind, std::vector<Cell> cells = {}) { rows.push_back({kind, std::move(cells)}); }
    void Line(std::string text) { Add(Row::Kind::Line, {TextCell(std::move(text))}); }
    void Section(std::string text) { Add(Row::Kind::Section, {TextCell(std::move(text))}); }
    void Heading(const std::vector<std::string>& titles) {
        std::vector<Cell> cells;
        for (const std::string& title : titles) cells.push_back(TextCell(title));
        Add(Row::Kind::Heading, std::move(cells));
    }
};

// A cell as the screen shows it, and as a spreadsheet holds it (the CSV, the workbook).
std::string ScreenText(const Cell& cell);
std::string SpreadsheetText(const Cell& cell);

Grid AnswerGrid(const SolverReports& r);
Grid SensitivityGrid(const SolverReports& r);
Grid LimitsGrid(const SolverReports& r);
Grid ReportGrid(const SolverReports& reports, SolverReport report);

}  // namespace tarnwick::report_detail

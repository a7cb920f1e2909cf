// SPDX-License-Identifier: MIT
#pragma once
// A solve's result as one CSV table (RFC 4180, CR LF, UTF-8), as a spreadsheet reads
// it: a header, a row for the plan, then a row per production and per material, each
// with the columns that apply to it. protocol/answer_csv.h fills it from a solve's
// answer, for `tarnwick-cli solve --csv` and the application's Save as CSV alike.
//
// A number that is not known is NaN and an unbounded side of a range is infinite;
// both give an empty field.
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// One row, each field quoted where it must be, ending in CR LF. A text that a
// spreadsheet would run as a formula (one starting with =, +, -, @, a tab or a CR that
// is not a number) is written with an apostrophe before it.
void PutCsvRow(std::string& out, const std::vector<std::string>& fields);

// The shortest text that reads back as the same number; empty when it is not finite.
std::string CsvNumber(double value);

struct CsvProductionRow {
    std::string_view id, name;
    std::optional<int> numberToMake;  // when there is a plan
    int minimum = 0, maximum = 0;
    double unitProfit = 0;
    double reducedCost = NAN;
    double profitFrom = NAN, profitTo = NAN;
};

struct CsvMaterialRow {
    std::string_view id, name;
    double available = 0;
    double used = NAN, slack = NAN;  // when there is a plan
    std::optional<bool> binding;     // when there is a plan
    double shadowPrice = NAN;
    double availableFrom = NAN, availableTo = NAN;
};

class ResultCsvWriter {
public:
    ResultCsvWriter();  // writes the header
    void PlanRow(std::string_view planName, std::string_view status, double totalProfit);
    void ProductionRow(const CsvProductionRow& production);
    void MaterialRow(const CsvMaterialRow& material);
    const std::string& Csv() const { return out_; }

private:
    std::string out_;
};

}  // namespace tarnwick

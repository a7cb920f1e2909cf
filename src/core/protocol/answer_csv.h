// SPDX-License-Identifier: MIT
#pragma once
// The answers of the solve protocol as CSV (RFC 4180, CR LF, UTF-8), as `solve --csv`
// and `sweep --csv` print them and the application saves them: one mapping for both.
#include <string>
#include <vector>

#include "export/result_csv.h"
#include "protocol/answer.h"

namespace tarnwick::protocol {

// The result as one table: a row for the plan, then a row per production and per
// material, each with the columns that apply to it.
template <typename String>
std::string ResultCsv(const BasicSolveAnswer<String>& answer) {
    using Texts = TextsOf<String>;
    const bool plan = answer.hasPlan, prices = answer.hasSensitivity;
    ResultCsvWriter csv;
    csv.PlanRow(Texts::Utf8(answer.planName), StatusName(answer.status), plan ? answer.totalProfit : NAN);
    for (const auto& p : answer.productions) {
        const std::string id = Texts::Utf8(p.id), name = Texts::Utf8(p.name);
        CsvProductionRow row;
        row.id = id;
        row.name = name;
        if (plan) row.numberToMake = p.numberToMake;
        row.minimum = p.minimum;
        row.maximum = p.maximum;
        row.unitProfit = p.unitProfit;
        if (prices) row.reducedCost = p.reducedCost;
        if (p.profitRange) {
            row.profitFrom = p.profitRange->low;
            row.profitTo = p.profitRange->high;
        }
        csv.ProductionRow(row);
    }
    for (const auto& m : answer.materials) {
        const std::string id = Texts::Utf8(m.id), name = Texts::Utf8(m.name);
        CsvMaterialRow row;
        row.id = id;
        row.name = name;
        row.available = m.available;
        if (plan) {
            row.used = m.used;
            row.slack = m.slack;
            row.binding = m.binding;
        }
        if (prices) row.shadowPrice = m.shadowPrice;
        if (m.availableRange) {
            row.availableFrom = m.availableRange->low;
            row.availableTo = m.availableRange->high;
        }
        csv.MaterialRow(row);
    }
    return csv.Csv();
}

// A sweep's header row: the step's columns, then a column per production ID.
template <typename String>
std::vector<std::string> SweepCsvHeader(const std::vector<String>& productionIds) {
    std::vector<std::string> header{"Step", "Value", "Status", "Total profit", "Bound", "Plan changed"};
    for (const String& id : productionIds) header.push_back(TextsOf<String>::Utf8(id));
    return header;
}

// One step's row, with `columns` numbers to make (empty without a plan).
template <typename String>
std::vector<std::string> SweepCsvRow(const BasicSweepStep<String>& step, size_t columns) {
    std::vector<std::string> row{std::to_string(step.step),
                                 CsvNumber(step.value),
                                 TextsOf<String>::Utf8(step.status),
                                 step.hasPlan ? CsvNumber(step.totalProfit) : std::string(),
                                 step.hasPlan ? CsvNumber(step.bound) : std::string(),
                                 step.planChanged ? "yes" : "no"};
    for (size_t k = 0; k < columns; ++k)
        row.push_back(step.hasPlan && k < step.make.size() ? std::to_string(step.make[k]) : std::string());
    return row;
}

}  // namespace tarnwick::protocol

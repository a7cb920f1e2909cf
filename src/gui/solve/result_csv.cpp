// SPDX-License-Identifier: MIT
#include "solve/result_csv.h"

#include <QSaveFile>
#include <cmath>
#include <string>

#include "export/result_csv.h"
#include "platform/modal.h"
#include "platform/plan_output.h"

namespace solve {

namespace {

const QString kWritingFailed = QStringLiteral("Writing %s failed: ");

}  // namespace

QByteArray ResultCsv(const Result& result) {
    const bool plan = result.hasPlan, prices = result.hasSensitivity;
    tarnwick::ResultCsvWriter csv;
    csv.PlanRow(result.planName.toStdString(), result.statusName.toStdString(), plan ? result.totalProfit : NAN);
    for (const ProductionResult& p : result.productions) {
        const std::string id = p.id.toStdString(), name = p.name.toStdString();
        tarnwick::CsvProductionRow row;
        row.id = id;
        row.name = name;
        if (plan) row.numberToMake = p.numberToMake;
        row.minimum = p.minimum;
        row.maximum = p.maximum;
        row.unitProfit = p.unitProfit;
        if (prices) row.reducedCost = p.reducedCost;
        if (p.profitRange.known) {
            row.profitFrom = p.profitRange.low;
            row.profitTo = p.profitRange.high;
        }
        csv.ProductionRow(row);
    }
    for (const MaterialResult& m : result.materials) {
        const std::string id = m.id.toStdString(), name = m.name.toStdString();
        tarnwick::CsvMaterialRow row;
        row.id = id;
        row.name = name;
        row.available = m.available;
        if (plan) {
            row.used = m.used;
            row.slack = m.slack;
            row.binding = m.binding;
        }
        if (prices) row.shadowPrice = m.shadowPrice;
        if (m.availableRange.known) {
            row.availableFrom = m.availableRange.low;
            row.availableTo = m.availableRange.high;
        }
        csv.MaterialRow(row);
    }
    return QByteArray::fromStdString(csv.Csv());
}

bool SaveResultCsv(const Result& result, const QString& planName, const QString& planPath) {
    const auto chosen = platform::AskSaveFileName(planName + QStringLiteral(".csv"),
                                                  QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv"),
                                                  QStringLiteral("Save as CSV"));
    if (!chosen) return false;
    if (platform::IsPlanFile(*chosen, planPath)) {
        platform::ShowMessage(platform::FormatMessage(kWritingFailed, *chosen) + platform::kOutputIsPlanFile +
                              QStringLiteral("."));
        return false;
    }
    QSaveFile file(*chosen);
    if (file.open(QIODevice::WriteOnly)) {
        platform::NoWiderThanPlan(file, planPath);
        const QByteArray csv = ResultCsv(result);
        if (file.write(csv) == csv.size() && file.commit()) return true;
    }
    const QString error = file.errorString();
    file.cancelWriting();
    platform::ShowMessage(platform::FormatMessage(kWritingFailed, *chosen) + error + QStringLiteral("."));
    return false;
}

}  // namespace solve

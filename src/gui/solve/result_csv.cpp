// SPDX-License-Identifier: MIT
#include "solve/result_csv.h"

#include <QSaveFile>

#include "protocol/answer_csv.h"
#include "platform/modal.h"
#include "platform/plan_output.h"

namespace solve {

namespace {

// Turns a solve result into CSV bytes and saves them to the file the user picks. SaveResultCsv
// refuses the plan's own file first, then writes through QSaveFile, which leaves the chosen file
// as it was until commit() succeeds.
const QString kWritingFailed = QStringLiteral("Writing %s failed: ");

}  // namespace

QByteArray ResultCsv(const Result& result) { return QByteArray::fromStdString(tarnwick::protocol::ResultCsv(result)); }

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
        // Must stay between open() and write(), so that the limit is set before any data is in the
        // file.
        platform::NoWiderThanPlan(file, planPath);
        const QByteArray csv = ResultCsv(result);
        // A short write, say 100 of 120 bytes, skips commit() and falls through to the failure
        // message.
        if (file.write(csv) == csv.size() && file.commit()) return true;
    }
    // Read before cancelWriting(), which replaces the real cause with its own error text.
    const QString error = file.errorString();
    file.cancelWriting();
    platform::ShowMessage(platform::FormatMessage(kWritingFailed, *chosen) + error + QStringLiteral("."));
    return false;
}

}  // namespace solve

// SPDX-License-Identifier: MIT
#include "solve/result_csv.h"

#include <QSaveFile>
#include <array>
#include <charconv>
#include <cmath>

#include "platform/modal.h"

namespace solve {

namespace {

constexpr int kColumns = 19;
const QString kWritingFailed = QStringLiteral("Writing %s failed: ");

// Shortest text that reads back as the same number, as the solver program writes
// it; an unbounded side or a missing value is an empty field.
QString Number(double value) {
    if (!std::isfinite(value)) return {};
    std::array<char, 64> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), written.ptr - buffer.data());
}

QString Field(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') && !text.contains(u'\n')) return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

void PutRow(QString& out, const QStringList& fields) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i) out += u',';
        out += Field(fields[i]);
    }
    out += QStringLiteral("\r\n");
}

}  // namespace

QByteArray ResultCsv(const Result& result) {
    QString out;
    PutRow(out, {QStringLiteral("Kind"), QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Status"),
                 QStringLiteral("Total profit"), QStringLiteral("Number to make"), QStringLiteral("Minimum"),
                 QStringLiteral("Maximum"), QStringLiteral("Unit profit"), QStringLiteral("Reduced cost"),
                 QStringLiteral("Unit profit from"), QStringLiteral("Unit profit to"), QStringLiteral("Used"),
                 QStringLiteral("Available"), QStringLiteral("Slack"), QStringLiteral("Binding"),
                 QStringLiteral("Shadow price"), QStringLiteral("Available from"), QStringLiteral("Available to")});
    const bool plan = result.hasPlan, prices = result.hasSensitivity;
    QStringList row(kColumns);
    row[0] = QStringLiteral("plan");
    row[2] = result.planName;
    row[3] = result.statusName;
    if (plan) row[4] = Number(result.totalProfit);
    PutRow(out, row);
    for (const ProductionResult& p : result.productions) {
        row = QStringList(kColumns);
        row[0] = QStringLiteral("production");
        row[1] = p.id;
        row[2] = p.name;
        if (plan) row[5] = QString::number(p.numberToMake);
        row[6] = QString::number(p.minimum);
        row[7] = QString::number(p.maximum);
        row[8] = Number(p.unitProfit);
        if (prices) row[9] = Number(p.reducedCost);
        if (p.profitRange.known) {
            row[10] = Number(p.profitRange.low);
            row[11] = Number(p.profitRange.high);
        }
        PutRow(out, row);
    }
    for (const MaterialResult& m : result.materials) {
        row = QStringList(kColumns);
        row[0] = QStringLiteral("material");
        row[1] = m.id;
        row[2] = m.name;
        row[13] = Number(m.available);
        if (plan) {
            row[12] = Number(m.used);
            row[14] = Number(m.slack);
            row[15] = m.binding ? QStringLiteral("yes") : QStringLiteral("no");
        }
        if (prices) row[16] = Number(m.shadowPrice);
        if (m.availableRange.known) {
            row[17] = Number(m.availableRange.low);
            row[18] = Number(m.availableRange.high);
        }
        PutRow(out, row);
    }
    return out.toUtf8();
}

bool SaveResultCsv(const Result& result, const QString& planName) {
    platform::FileDialogRequest request;
    request.save = true;
    request.initialName = planName + QStringLiteral(".csv");
    request.filters = {QStringLiteral("CSV files (*.csv)")};
    request.defaultSuffix = QStringLiteral("csv");
    request.confirmOverwrite = true;
    const auto chosen = platform::AskFileName(request);
    if (!chosen) return false;
    QSaveFile file(*chosen);
    if (file.open(QIODevice::WriteOnly)) {
        const QByteArray csv = ResultCsv(result);
        if (file.write(csv) == csv.size() && file.commit()) return true;
    }
    const QString error = file.errorString();
    file.cancelWriting();
    platform::ShowMessage(platform::FormatMessage(kWritingFailed, *chosen) + error + QStringLiteral("."));
    return false;
}

}  // namespace solve

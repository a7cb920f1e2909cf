// SPDX-License-Identifier: MIT
#pragma once
// The solve result as one CSV table, written from the result the pane shows with
// the same columns and rows as `tarnwick-cli solve --csv` (RFC 4180, CR LF).
#include <QByteArray>
#include <QString>

#include "process/solve_answer.h"

namespace solve {

QByteArray ResultCsv(const Result& result);

// Asks for a file name and writes the CSV there, replacing the file only once it is
// complete; a failure is reported by a message. False when cancelled or failed. The
// CSV is no more readable than the plan file at `planPath`, and never written over it
// (see platform/plan_output.h); empty for a plan never saved.
bool SaveResultCsv(const Result& result, const QString& planName, const QString& planPath = QString());

}  // namespace solve

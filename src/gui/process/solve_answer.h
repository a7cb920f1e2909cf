// SPDX-License-Identifier: MIT
#pragma once
// The solver process's answer as the application holds it: the solve protocol's
// answer (protocol/answer.h), read from the JSON lines of `tarnwick-cli solve
// --progress=json-lines` straight into Qt's strings: progress lines while the
// search goes on, then one result line.
#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/text_edge.h"
#include "protocol/answer.h"

template <>
struct tarnwick::protocol::TextsOf<QString> {
    static QString From(tarnwick::TextView text) { return platform::ToQString(text); }
    static std::string Utf8(const QString& text) { return text.toStdString(); }
};

namespace solve {

using Status = tarnwick::protocol::SolveStatus;
using Progress = tarnwick::protocol::SolveProgress;
// The range over which a price of the linear relaxation holds, when the solver gave
// one (none without a plan); an unbounded side is infinite.
using ValueRange = std::optional<tarnwick::protocol::Range>;
using ConflictLimit = tarnwick::protocol::BasicConflictLimit<QString>;
using ProductionResult = tarnwick::protocol::BasicProductionAnswer<QString>;
using MaterialResult = tarnwick::protocol::BasicMaterialAnswer<QString>;

// What a solve of one plan ended with: the solver's answer, or, Failed, why none came.
struct Result : tarnwick::protocol::BasicSolveAnswer<QString> {
    QString failure;  // Failed: what went wrong, for the user
};

using LineKind = tarnwick::protocol::LineKind;

// Reads one line of the solver's output into `progress` or `result`, whichever it
// is; a line that is neither leaves both as they were.
LineKind ReadAnswerLine(const QByteArray& line, Progress& progress, Result& result);

}  // namespace solve

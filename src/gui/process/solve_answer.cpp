// SPDX-License-Identifier: MIT
#include "process/solve_answer.h"

#include "protocol/answer_json.h"

namespace solve {

// The protocol reader sees `result` only as its base class, so `failure` is out of its reach and
// is cleared here once a result line arrives.
LineKind ReadAnswerLine(const QByteArray& line, Progress& progress, Result& result) {
    const std::string_view text(line.constData(), static_cast<size_t>(line.size()));
    tarnwick::protocol::BasicSolveAnswer<QString>& answer = result;
    const LineKind kind = tarnwick::protocol::ReadAnswerLine(text, progress, answer);
    if (kind == LineKind::Result) result.failure.clear();
    return kind;
}

}  // namespace solve

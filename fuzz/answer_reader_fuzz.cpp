// SPDX-License-Identifier: MIT
// The application reads the solver's answers, a line at a time. Any line is read
// without harm, and an answer read back from what it writes is the same answer: the
// writer and the reader of the protocol agree on every text and number.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/answer_json.h"

using namespace tarnwick;
using namespace tarnwick::protocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    SolveProgress progress;
    SolveAnswer answer;
    if (ReadAnswerLine(line, progress, answer) == LineKind::Result) {
        const std::string written = SolveAnswerJson(answer, JsonLayout::Lines);
        SolveAnswer again;
        if (ReadAnswerLine(written, progress, again) != LineKind::Result) std::abort();
        if (SolveAnswerJson(again, JsonLayout::Lines) != written) std::abort();
        const std::string oneLine = SolveAnswerJson(again, JsonLayout::OneLine);
        if (oneLine.find('\n') + 1 != oneLine.size()) std::abort();
    }
    SweepHead head;
    SweepStep step;
    switch (ReadSweepLine(line, head, step)) {
    case SweepLineKind::Head: {
        SweepHead again;
        if (ReadSweepLine(SweepHeadJson(head), again, step) != SweepLineKind::Head) std::abort();
        if (SweepHeadJson(again) != SweepHeadJson(head)) std::abort();
        break;
    }
    case SweepLineKind::Step: {
        SweepStep again;
        if (ReadSweepLine(SweepStepJson(step), head, again) != SweepLineKind::Step) std::abort();
        if (SweepStepJson(again) != SweepStepJson(step)) std::abort();
        break;
    }
    case SweepLineKind::Unreadable: break;
    }
    return 0;
}

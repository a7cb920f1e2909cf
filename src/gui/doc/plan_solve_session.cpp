// SPDX-License-Identifier: MIT
#include "doc/plan_solve_session.h"

#include "doc/ctarnwickdoc.h"
#include "planfile/plan_file.h"
#include "platform/text_edge.h"
#include "process/solver_texts.h"

// Runs one solve at a time for a document, as a small state machine fed by signals from the child
// process. Start clears what the last run gathered and launches the child; ReadAnswer then
// collects progress and the answer line by line, and OnEnded judges them once the process is over.
// Success, cancellation and failure alike leave through Finish, which publishes the result and
// moves the state to Solved. Document revisions, compared by OutOfDate, tell whether that result
// still fits the plan.
PlanSolveSession& PlanSolveSession::For(CTarnwickDoc& document) { return document.SolveSession(); }

PlanSolveSession* PlanSolveSession::Find(const CTarnwickDoc& document) { return document.FindSolveSession(); }

SolveLimits& PlanSolveSession::Limits() {
    static SolveLimits limits;
    return limits;
}

PlanSolveSession::PlanSolveSession(CTarnwickDoc& document) : document_(document) {
    connect(&document_, &platform::Document::modifiedFlagSet, this, &PlanSolveSession::OnPlanModified);
    connect(&child_, &SolverChild::lines, this, &PlanSolveSession::ReadAnswer);
    connect(&child_, &SolverChild::ended, this, &PlanSolveSession::OnEnded);
}

PlanSolveSession::~PlanSolveSession() { child_.Stop(); }

qint64 PlanSolveSession::SolverProcessId() const { return child_.ProcessId(); }

// A launch that fails still returns true: the failure is stored as the result through Fail, so
// listeners learn of it from `changed`. Until Finish runs, `result_` keeps the previous solve's
// result.
bool PlanSolveSession::Start() {
    if (state_ == State::Solving) return false;
    state_ = State::Solving;
    handedRevision_ = document_.Revision();
    cancelRequested_ = false;
    progress_ = {};
    answer_ = {};
    answered_ = false;
    garbled_ = false;
    SolverChild::End failure;
    const auto arguments = [](const QString& planPath) {
        QStringList solve{QStringLiteral("solve"), planPath, QStringLiteral("--progress=json-lines")};
        // Fixed notation with three decimals: a limit of 2.5 is passed as "2.500".
        if (Limits().timeLimitSeconds > 0)
            solve << QStringLiteral("--time-limit") << QString::number(Limits().timeLimitSeconds, 'f', 3);
        return solve;
    };
    if (!child_.Start(document_.plan, arguments, failure)) {
        Fail(SolverChild::Failure(failure));
        return true;
    }
    emit changed();
    return true;
}

void PlanSolveSession::Cancel() {
    if (state_ != State::Solving || cancelRequested_ || !child_.Running()) return;
    // The request counts only once the interrupt has gone out, so a failed one can be tried again.
    // The state stays Solving until OnEnded.
    if (!child_.Interrupt()) return;
    cancelRequested_ = true;
    emit changed();
}

void PlanSolveSession::ReadAnswer(const QList<QByteArray>& lines) {
    bool progressed = false;
    for (const QByteArray& line : lines) {
        switch (solve::ReadAnswerLine(line, progress_, answer_)) {
        case solve::LineKind::Progress: progressed = true; break;
        case solve::LineKind::Result: answered_ = true; break;
        case solve::LineKind::Unreadable: garbled_ = true; break;
        }
    }
    // One signal for the whole batch, however many progress lines it held.
    if (progressed && state_ == State::Solving) emit changed();
}

void PlanSolveSession::OnEnded(const SolverChild::End& end) {
    using Kind = SolverChild::End::Kind;
    // The last line may come without its line end. Only a result is accepted from it; other text
    // that isn't blank, even progress, marks the answer as garbled.
    if (!end.unfinished.isEmpty() &&
        solve::ReadAnswerLine(end.unfinished, progress_, answer_) == solve::LineKind::Result)
        answered_ = true;
    else if (!end.unfinished.trimmed().isEmpty())
        garbled_ = true;
    if (end.kind == Kind::Interrupted) {
        // A Cancel that came before the solver could catch it ends the process itself.
        solve::Result stopped;
        stopped.status = solve::Status::StoppedWithoutPlan;
        Finish(std::move(stopped));
    } else if (end.kind == Kind::Answered) {
        // A result line alone isn't enough: one unreadable line anywhere in the run turns it into
        // a failure.
        if (answered_ && !garbled_) Finish(std::move(answer_));
        else Fail(solve_result::kSolverUnreadable);
    } else {
        Fail(SolverChild::Failure(end));
    }
}

void PlanSolveSession::Fail(const QString& failure) {
    solve::Result failed;
    failed.status = solve::Status::Failed;
    failed.failure = failure;
    Finish(std::move(failed));
}

void PlanSolveSession::Finish(solve::Result result) {
    result_ = std::move(result);
    // The solver named the plan after the handed-over file; the planner knows it by
    // the name it has here, as tarnwick-cli would read it from the saved file.
    result_.planName = document_.GetPathName().isEmpty()
                           ? platform::ToQString(document_.plan.name)
                           : platform::ToQString(tarnwick::PlanNameForPath(platform::ToText(document_.GetPathName())));
    state_ = State::Solved;
    resultRevision_ = handedRevision_;
    // Needs the state and revision set just above. If revision 7 was handed over and an edit made
    // it 8 meanwhile, the result is out of date from the start.
    shownOutOfDate_ = OutOfDate();
    emit changed();
}

bool PlanSolveSession::OutOfDate() const {
    return state_ == State::Solved && document_.Revision() != resultRevision_;
}

// Signals only when the out-of-date answer flips, not on each edit. Edits during a solve are left
// for Finish to account for.
void PlanSolveSession::OnPlanModified() {
    // The flag itself says nothing here: saving clears it without a change, and undo
    // back to the saved plan clears it with one. The revision tells.
    if (state_ != State::Solved || OutOfDate() == shownOutOfDate_) return;
    shownOutOfDate_ = OutOfDate();
    emit changed();
}

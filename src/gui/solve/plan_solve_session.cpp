// SPDX-License-Identifier: MIT
#include "solve/plan_solve_session.h"

#include <signal.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "doc/ctarnwickdoc.h"
#include "planfile/plan_file.h"
#include "platform/text_edge.h"
#include "solve/solve_result_constants.h"
#include "solve/solver_program.h"

namespace {

// What the solver says on standard error is shown as it is, but a runaway one
// does not flood the pane.
constexpr qsizetype kMostErrorText = 2000;

// The statuses `tarnwick-cli solve` ends with when it has printed a result.
bool IsAnswerStatus(int exitCode) { return exitCode == 0 || (exitCode >= 3 && exitCode <= 5); }

}  // namespace

PlanSolveSession& PlanSolveSession::For(CTarnwickDoc& document) {
    if (PlanSolveSession* existing = Find(document)) return *existing;
    return *new PlanSolveSession(document);
}

PlanSolveSession* PlanSolveSession::Find(const CTarnwickDoc& document) {
    return document.findChild<PlanSolveSession*>(QString(), Qt::FindDirectChildrenOnly);
}

SolveLimits& PlanSolveSession::Limits() {
    static SolveLimits limits;
    return limits;
}

PlanSolveSession::PlanSolveSession(CTarnwickDoc& document) : QObject(&document), document_(document) {
    connect(&document_, &platform::Document::modifiedFlagSet, this, &PlanSolveSession::OnPlanModified);
}

PlanSolveSession::~PlanSolveSession() { EndProcess(); }

qint64 PlanSolveSession::SolverProcessId() const { return process_ ? process_->processId() : 0; }

void PlanSolveSession::EndProcess() {
    solve::EndSolverProcess(process_, this);
    handover_.reset();
}

bool PlanSolveSession::Start() {
    if (state_ == State::Solving) return false;
    state_ = State::Solving;
    handedRevision_ = document_.Revision();
    cancelRequested_ = false;
    progress_ = {};
    answer_ = {};
    answered_ = false;
    garbled_ = false;

    QStringList searched;
    const QString program = solve::FindSolverProgram(&searched);
    if (program.isEmpty()) {
        Fail(solve_result::kSolverNotFound.arg(searched.join(QStringLiteral(", "))));
        return true;
    }
    // The plan as the editor holds it now, saved or not, in a folder only this
    // user can read; the file on disk may be older or missing.
    handover_ = solve::NewHandoverFolder();
    const QString planPath = handover_->filePath(QStringLiteral("plan.tkw"));
    std::string reason;
    if (!handover_->isValid() ||
        !tarnwick::WritePlanFile(document_.plan, platform::ToText(planPath), &reason)) {
        const QString why = handover_->isValid() ? QString::fromStdString(reason) : handover_->errorString();
        handover_.reset();
        Fail(solve_result::kPlanNotHandedOver.arg(why));
        return true;
    }
    QFile::setPermissions(planPath, QFile::ReadOwner | QFile::WriteOwner);

    QStringList arguments{QStringLiteral("solve"), planPath, QStringLiteral("--progress=json-lines")};
    if (Limits().timeLimitSeconds > 0)
        arguments << QStringLiteral("--time-limit") << QString::number(Limits().timeLimitSeconds, 'f', 3);
    process_ = new QProcess(this);
    process_->setProgram(program);
    process_->setArguments(arguments);
    solve::PrepareSolverProcess(*process_);
    connect(process_, &QProcess::readyReadStandardOutput, this, &PlanSolveSession::ReadAnswer);
    connect(process_, &QProcess::finished, this, &PlanSolveSession::OnProcessFinished);
    connect(process_, &QProcess::errorOccurred, this, &PlanSolveSession::OnProcessError);
    process_->start();
    emit changed();
    return true;
}

void PlanSolveSession::Cancel() {
    if (state_ != State::Solving || cancelRequested_ || !process_) return;
    if (!solve::InterruptSolverProcess(*process_)) return;
    cancelRequested_ = true;
    emit changed();
}

void PlanSolveSession::ReadAnswer() {
    bool progressed = false;
    while (process_->canReadLine()) {
        switch (solve::ReadAnswerLine(process_->readLine(), progress_, answer_)) {
        case solve::LineKind::Progress: progressed = true; break;
        case solve::LineKind::Result: answered_ = true; break;
        case solve::LineKind::Unreadable: garbled_ = true; break;
        }
    }
    if (progressed && state_ == State::Solving) emit changed();
}

void PlanSolveSession::OnProcessFinished(int exitCode, QProcess::ExitStatus exitStatus) {
    ReadAnswer();
    const QByteArray unfinished = process_->readAllStandardOutput();
    if (!unfinished.isEmpty() && solve::ReadAnswerLine(unfinished, progress_, answer_) == solve::LineKind::Result)
        answered_ = true;
    else if (!unfinished.trimmed().isEmpty())
        garbled_ = true;
    QString errorText = QString::fromUtf8(process_->readAllStandardError()).trimmed();
    if (errorText.size() > kMostErrorText) errorText = errorText.right(kMostErrorText);

    if (exitStatus == QProcess::CrashExit) {
        // A Cancel that came before the solver could catch it ends the process itself.
        if (cancelRequested_ && exitCode == SIGINT) {
            solve::Result stopped;
            stopped.status = solve::Status::StoppedWithoutPlan;
            Finish(std::move(stopped));
        } else {
            Fail(solve_result::kSolverCrashed.arg(exitCode).arg(QString::fromLocal8Bit(strsignal(exitCode))));
        }
    } else if (IsAnswerStatus(exitCode)) {
        if (answered_ && !garbled_) Finish(std::move(answer_));
        else Fail(solve_result::kSolverUnreadable);
    } else if (exitCode == 1 || exitCode == 2) {
        // Reading the handed plan or the command line failed: the solver says why.
        Fail(solve_result::kSolverRefused.arg(exitCode).arg(errorText));
    } else {
        Fail(solve_result::kSolverUnknownStatus.arg(exitCode) +
             (errorText.isEmpty() ? QString() : u'\n' + errorText));
    }
}

void PlanSolveSession::OnProcessError(QProcess::ProcessError error) {
    // The other errors end in finished(), which tells what became of the solve.
    if (error != QProcess::FailedToStart) return;
    Fail(solve_result::kSolverNotStarted.arg(process_->program(), process_->errorString()));
}

void PlanSolveSession::Fail(const QString& failure) {
    solve::Result failed;
    failed.status = solve::Status::Failed;
    failed.failure = failure;
    Finish(std::move(failed));
}

void PlanSolveSession::Finish(solve::Result result) {
    if (process_) {
        process_->disconnect(this);
        // Called from the process's own signal: it may not be deleted there.
        process_->deleteLater();
        process_ = nullptr;
    }
    handover_.reset();
    result_ = std::move(result);
    // The solver named the plan after the handed-over file; the planner knows it by
    // the name it has here, as tarnwick-cli would read it from the saved file.
    result_.planName = document_.GetPathName().isEmpty()
                           ? platform::ToQString(document_.plan.name)
                           : platform::ToQString(tarnwick::PlanNameForPath(platform::ToText(document_.GetPathName())));
    state_ = State::Solved;
    resultRevision_ = handedRevision_;
    shownOutOfDate_ = OutOfDate();
    emit changed();
}

bool PlanSolveSession::OutOfDate() const {
    return state_ == State::Solved && document_.Revision() != resultRevision_;
}

void PlanSolveSession::OnPlanModified() {
    // The flag itself says nothing here: saving clears it without a change, and undo
    // back to the saved plan clears it with one. The revision tells.
    if (state_ != State::Solved || OutOfDate() == shownOutOfDate_) return;
    shownOutOfDate_ = OutOfDate();
    emit changed();
}

// SPDX-License-Identifier: MIT
#include "process/solver_child.h"

#include <signal.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "planfile/plan_file.h"
#include "platform/text_edge.h"
#include "protocol/answer.h"
#include "process/solver_texts.h"
#include "process/solver_program.h"

namespace {

// What the solver says on standard error is shown as it is, but a runaway one
// does not flood the window.
constexpr qsizetype kMostErrorText = 2000;

}  // namespace

// Runs the solver as a child process on a temporary copy of the plan and reports its output and
// its end through signals. Start writes the copy, connects the handlers and launches; ReadLines
// passes on complete lines meanwhile, and OnFinished sorts the exit into a kind. The process and
// the folder with the copy are let go together: Stop kills and waits without emitting `ended`,
// while Close releases a process that ended by itself or never started.
SolverChild::SolverChild(QObject* parent) : QObject(parent) {}

SolverChild::~SolverChild() { Stop(); }

qint64 SolverChild::ProcessId() const { return process_ ? process_->processId() : 0; }

bool SolverChild::Start(const tarnwick::Plan& plan,
                        const std::function<QStringList(const QString& planPath)>& arguments, End& failure) {
    // A run still going is dropped here, and its `ended` never comes.
    Stop();
    interrupted_ = false;
    QStringList searched;
    const QString program = solve::FindSolverProgram(&searched);
    if (program.isEmpty()) {
        failure = {End::Kind::NotFound, 0, searched.join(QStringLiteral(", ")), {}, {}, {}};
        return false;
    }
    handover_ = solve::NewHandoverFolder();
    const QString planPath = handover_->filePath(QStringLiteral("plan.tkw"));
    std::string reason;
    if (!handover_->isValid() || !tarnwick::WritePlanFile(plan, platform::ToText(planPath), &reason)) {
        const QString why = handover_->isValid() ? QString::fromStdString(reason) : handover_->errorString();
        handover_.reset();
        failure = {End::Kind::NotHandedOver, 0, why, {}, {}, {}};
        return false;
    }
    QFile::setPermissions(planPath, QFile::ReadOwner | QFile::WriteOwner);
    process_ = new QProcess(this);
    process_->setProgram(program);
    process_->setArguments(arguments(planPath));
    solve::PrepareSolverProcess(*process_);
    connect(process_, &QProcess::readyReadStandardOutput, this, &SolverChild::ReadLines);
    connect(process_, &QProcess::finished, this, &SolverChild::OnFinished);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // The other errors end in finished(), which tells what became of the process.
        if (error != QProcess::FailedToStart) return;
        // Filled before Close, which sets process_ to null.
        End end{End::Kind::NotStarted, 0, process_->errorString(), process_->program(), {}, {}};
        Close();
        emit ended(end);
    });
    process_->start();
    return true;
}

bool SolverChild::Interrupt() {
    if (!process_ || !solve::InterruptSolverProcess(*process_)) return false;
    // Set only when there was a process to signal; OnFinished uses it to tell a requested SIGINT
    // from any other.
    interrupted_ = true;
    return true;
}

void SolverChild::Stop() {
    // Disconnects, kills and waits, so the folder below goes only once the process can no longer
    // read the plan.
    solve::EndSolverProcess(process_, this);
    handover_.reset();
}

void SolverChild::Close() {
    if (process_) {
        process_->disconnect(this);
        // Called from the process's own signal: it may not be deleted there.
        process_->deleteLater();
        // Null at once, although the object lives until the event loop deletes it: Running() is
        // false from here on.
        process_ = nullptr;
    }
    handover_.reset();
}

void SolverChild::ReadLines() {
    QList<QByteArray> read;
    while (process_ && process_->canReadLine()) read << process_->readLine();
    if (!read.isEmpty()) emit lines(read);
}

void SolverChild::OnFinished(int exitCode, QProcess::ExitStatus exitStatus) {
    // The last complete lines go out before `ended`; what is left in the buffer has no line break
    // and becomes `unfinished`.
    ReadLines();
    End end;
    end.exitCode = exitCode;
    end.unfinished = process_->readAllStandardOutput();
    end.errorText = QString::fromUtf8(process_->readAllStandardError()).trimmed();
    // Keeps the end of the text: of 5000 characters the last 2000 stay.
    if (end.errorText.size() > kMostErrorText) end.errorText = end.errorText.right(kMostErrorText);
    // After a crash Qt gives the signal number as the exit code on Unix, so 2 means SIGINT here,
    // while a normal exit with 2 is judged by the branches below.
    if (exitStatus == QProcess::CrashExit)
        end.kind = interrupted_ && exitCode == SIGINT ? End::Kind::Interrupted : End::Kind::Crashed;
    else if (tarnwick::protocol::IsAnswerStatus(exitCode))
        end.kind = End::Kind::Answered;
    else if (exitCode == tarnwick::protocol::kExitFailure || exitCode == tarnwick::protocol::kExitUsage)
        end.kind = End::Kind::Refused;
    else
        end.kind = End::Kind::OtherStatus;
    // Closed before the signal, so a slot of `ended` finds no process running and can call Start
    // again; `end` holds its own copies.
    Close();
    emit ended(end);
}

QString SolverChild::Failure(const End& end) {
    switch (end.kind) {
    case End::Kind::Answered:
    case End::Kind::Interrupted: return {};
    case End::Kind::Crashed:
        return solve_result::kSolverCrashed.arg(end.exitCode).arg(QString::fromLocal8Bit(strsignal(end.exitCode)));
    // The solver's text goes in last, so a "%1" inside it is not taken for a place to fill.
    case End::Kind::Refused: return solve_result::kSolverRefused.arg(end.exitCode).arg(end.errorText);
    case End::Kind::OtherStatus:
        return solve_result::kSolverUnknownStatus.arg(end.exitCode) +
               (end.errorText.isEmpty() ? QString() : u'\n' + end.errorText);
    case End::Kind::NotFound: return solve_result::kSolverNotFound.arg(end.detail);
    case End::Kind::NotHandedOver: return solve_result::kPlanNotHandedOver.arg(end.detail);
    case End::Kind::NotStarted: return solve_result::kSolverNotStarted.arg(end.program, end.detail);
    }
    return {};
}

// SPDX-License-Identifier: MIT
#include "solve/plan_solve_session.h"

#include <QThread>

#include "doc/ctarnwickdoc.h"

namespace {

int solvesRunning = 0;  // touched on the user-interface thread only

}  // namespace

PlanSolveSession& PlanSolveSession::For(CTarnwickDoc& document) {
    if (PlanSolveSession* existing = Find(document)) return *existing;
    return *new PlanSolveSession(document);
}

PlanSolveSession* PlanSolveSession::Find(const CTarnwickDoc& document) {
    return document.findChild<PlanSolveSession*>(QString(), Qt::FindDirectChildrenOnly);
}

bool PlanSolveSession::AnySolving() { return solvesRunning > 0; }

tarnwick::solver::SolveOptions& PlanSolveSession::Limits() {
    static tarnwick::solver::SolveOptions limits;
    return limits;
}

PlanSolveSession::PlanSolveSession(CTarnwickDoc& document) : QObject(&document), document_(document) {
    connect(&document_, &platform::Document::modifiedFlagSet, this, &PlanSolveSession::OnPlanModified);
}

PlanSolveSession::~PlanSolveSession() {
    if (!worker_) return;
    // The worker reports to this object; it must be done before the object goes.
    token_->Cancel();
    worker_->wait();
    delete worker_;
    --solvesRunning;
}

bool PlanSolveSession::Start() {
    if (AnySolving()) return false;
    ++solvesRunning;
    state_ = State::Solving;
    editedWhileSolving_ = false;
    progress_ = {};
    token_ = std::make_shared<tarnwick::solver::CancelToken>();

    tarnwick::solver::SolveOptions options = Limits();
    options.progress = [this](const tarnwick::solver::SolveProgress& progress) {
        QMetaObject::invokeMethod(this, [this, progress] {
            if (state_ != State::Solving) return;
            progress_ = progress;
            emit changed();
        }, Qt::QueuedConnection);
    };
    // The snapshot is the worker's only input, so the plan may be edited meanwhile.
    worker_ = QThread::create([this, model = tarnwick::solver::BuildModel(document_.plan),
                               options = std::move(options), token = token_] {
        tarnwick::solver::SolveResult result = tarnwick::solver::Solve(model, options, token.get());
        QMetaObject::invokeMethod(this, [this, result = std::move(result)] { OnFinished(result); },
                                  Qt::QueuedConnection);
    });
    worker_->start();
    emit changed();
    return true;
}

void PlanSolveSession::Cancel() {
    if (state_ == State::Solving && token_) {
        token_->Cancel();
        emit changed();
    }
}

void PlanSolveSession::OnFinished(const tarnwick::solver::SolveResult& result) {
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    --solvesRunning;
    result_ = result;
    state_ = State::Solved;
    outOfDate_ = editedWhileSolving_;
    emit changed();
}

void PlanSolveSession::OnPlanModified(bool modified) {
    // Saving clears the flag without changing the plan; only a change counts.
    if (!modified) return;
    if (state_ == State::Solving) {
        editedWhileSolving_ = true;
    } else if (state_ == State::Solved && !outOfDate_) {
        outOfDate_ = true;
        emit changed();
    }
}

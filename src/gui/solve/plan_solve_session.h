// SPDX-License-Identifier: MIT
#pragma once
// The Solve command's work for one plan document: takes a snapshot of the plan,
// solves it on a worker thread, keeps the last result and whether the plan has
// changed since. It lives as long as its document; closing the document stops a
// running solve and waits for it.
#include <QObject>
#include <memory>

#include "solver/plan_solver.h"

class CTarnwickDoc;
class QThread;

class PlanSolveSession : public QObject {
    Q_OBJECT
public:
    enum class State { NotSolved, Solving, Solved };

    // The session of `document`, made on first use.
    static PlanSolveSession& For(CTarnwickDoc& document);
    // The session of `document` if it has one.
    static PlanSolveSession* Find(const CTarnwickDoc& document);
    // The solver runs one solve at a time, whichever plan it is for.
    static bool AnySolving();

    ~PlanSolveSession() override;

    // Solves the plan as it is now; false when a solve is running already.
    bool Start();
    // Asks the running solve to stop; its best plan so far becomes the result.
    void Cancel();

    State GetState() const { return state_; }
    bool CancelRequested() const { return token_ && token_->Cancelled(); }
    const tarnwick::solver::SolveProgress& Progress() const { return progress_; }
    const tarnwick::solver::SolveResult& Result() const { return result_; }
    // The plan was edited after the snapshot of the shown result was taken.
    bool OutOfDate() const { return outOfDate_; }

    // Limits for every solve started from now on (tests use them to bound a run).
    static tarnwick::solver::SolveOptions& Limits();

signals:
    void changed();

private:
    explicit PlanSolveSession(CTarnwickDoc& document);
    void OnPlanModified(bool modified);
    void OnFinished(const tarnwick::solver::SolveResult& result);

    CTarnwickDoc& document_;
    State state_ = State::NotSolved;
    QThread* worker_ = nullptr;
    std::shared_ptr<tarnwick::solver::CancelToken> token_;
    tarnwick::solver::SolveProgress progress_;
    tarnwick::solver::SolveResult result_;
    bool outOfDate_ = false;
    bool editedWhileSolving_ = false;
};

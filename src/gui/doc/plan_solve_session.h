// SPDX-License-Identifier: MIT
#pragma once
// The Solve command's work for one plan document: hands the plan as it is now to a
// `tarnwick-cli solve` process of its own, follows its progress, keeps the last
// result and whether the plan has changed since. A fault in the solver ends only
// that process. The document owns its session (CTarnwickDoc::SolveSession), made on
// first use; closing the document ends a running solver process.
#include <QObject>

#include "process/solve_answer.h"
#include "process/solver_child.h"

class CTarnwickDoc;

struct SolveLimits {
    double timeLimitSeconds = 0;  // 0 for none
};

class PlanSolveSession : public QObject {
    Q_OBJECT
public:
    enum class State { NotSolved, Solving, Solved };

    // The session of `document`, made on first use.
    static PlanSolveSession& For(CTarnwickDoc& document);
    // The session of `document` if it has one.
    static PlanSolveSession* Find(const CTarnwickDoc& document);

    explicit PlanSolveSession(CTarnwickDoc& document);
    ~PlanSolveSession() override;

    // Solves the plan as it is now; false when this plan is solving already.
    bool Start();
    // Asks the running solve to stop, as Ctrl-C does; its best plan so far becomes
    // the result.
    void Cancel();

    CTarnwickDoc& Document() const { return document_; }
    State GetState() const { return state_; }
    bool CancelRequested() const { return cancelRequested_; }
    const solve::Progress& Progress() const { return progress_; }
    const solve::Result& Result() const { return result_; }
    // The plan changed (undo and redo included) after the shown result's plan was
    // handed over.
    bool OutOfDate() const;
    // The running solver process's id; 0 when none runs.
    qint64 SolverProcessId() const;

    // Limits for every solve started from now on (tests and the screenshot bound a run).
    static SolveLimits& Limits();

signals:
    void changed();

private:
    void OnPlanModified();
    void ReadAnswer(const QList<QByteArray>& lines);
    void OnEnded(const SolverChild::End& end);
    void Finish(solve::Result result);
    void Fail(const QString& failure);

    CTarnwickDoc& document_;
    State state_ = State::NotSolved;
    SolverChild child_;
    bool cancelRequested_ = false;
    solve::Progress progress_;
    solve::Result answer_;       // the result line of the running process, if it came
    bool answered_ = false;
    bool garbled_ = false;       // a line of the running process could not be read
    solve::Result result_;
    quint64 handedRevision_ = 0;  // the document's revision of the plan being solved
    quint64 resultRevision_ = 0;  // and of the plan the result is for
    bool shownOutOfDate_ = false;
};

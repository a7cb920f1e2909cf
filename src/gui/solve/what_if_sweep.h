// SPDX-License-Identifier: MIT
#pragma once
// What-If's sweep: the plan solved again over a range of one material's amount
// available or one production's unit profit, in a `tarnwick-cli sweep` process of its
// own (a SolverChild), a step as each is solved. The plan itself is never changed: the
// solver gets a copy. CWhatIfDialog shows it.
#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "process/solve_answer.h"
#include "process/solver_child.h"

namespace tarnwick {
struct Plan;
}

class WhatIfSweep : public QObject {
    Q_OBJECT
public:
    using Point = tarnwick::protocol::BasicSweepStep<QString>;
    enum class State { Idle, Running, Done, Failed };
    struct Range {
        bool material = true;  // a material's amount available; else a production's unit profit
        QString id;
        double from = 0;
        double to = 0;
        int steps = 0;
    };

    explicit WhatIfSweep(const tarnwick::Plan& plan, QObject* parent = nullptr);

    // Starts a sweep over `range`; false while one runs.
    bool Run(const Range& range);
    // Asks the running sweep to stop after its step; false when it cannot be asked.
    bool Cancel();
    // Ends the sweep at once; nothing of it is kept.
    void Stop();

    State GetState() const { return state_; }
    bool CancelRequested() const { return cancelRequested_; }
    int Steps() const { return range_.steps; }
    const std::vector<Point>& Points() const { return points_; }
    // The rows of `tarnwick-cli sweep --csv`, header first.
    std::vector<std::vector<std::string>> StepRows() const;
    qint64 SolverProcessId() const { return child_.ProcessId(); }

signals:
    void started();
    void stepsAdded();
    // Done or Failed, with what to tell the planner.
    void ended(const QString& text);

private:
    void ReadLines(const QList<QByteArray>& lines);
    void OnEnded(const SolverChild::End& end);
    void End(State state, const QString& text);

    const tarnwick::Plan& plan_;
    SolverChild child_;
    Range range_;
    State state_ = State::Idle;
    bool cancelRequested_ = false;
    bool garbled_ = false;  // a line could not be read
    std::vector<QString> productionIds_;  // the columns of the numbers to make
    std::vector<Point> points_;
};

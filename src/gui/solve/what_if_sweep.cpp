// SPDX-License-Identifier: MIT
#include "solve/what_if_sweep.h"

#include <algorithm>

#include "protocol/answer_csv.h"
#include "protocol/answer_json.h"
#include "solve/solve_result_constants.h"

using namespace what_if;

// Only a reference to the plan is kept, so the plan must outlive the sweep.
WhatIfSweep::WhatIfSweep(const tarnwick::Plan& plan, QObject* parent) : QObject(parent), plan_(plan) {
    connect(&child_, &SolverChild::lines, this, &WhatIfSweep::ReadLines);
    connect(&child_, &SolverChild::ended, this, &WhatIfSweep::OnEnded);
}

// Drops the results of the sweep before, so the same object can run again after Done or Failed.
// True means that the sweep was taken on, not that the solver started: a failed start is reported
// through ended(), which is emitted before this returns.
bool WhatIfSweep::Run(const Range& range) {
    if (state_ == State::Running) return false;
    range_ = range;
    points_.clear();
    productionIds_.clear();
    cancelRequested_ = false;
    garbled_ = false;
    state_ = State::Running;
    emit started();
    // Each value joined to its option, so that no ID ("--csv", "--") and no negative
    // number can be taken for an option of its own.
    const auto arguments = [&range](const QString& planPath) {
        const QString vary = range.material ? QStringLiteral("--material=") : QStringLiteral("--production=");
        return QStringList{QStringLiteral("sweep"), QStringLiteral("--json"), vary + range.id,
                           QStringLiteral("--from=") + QString::number(range.from, 'f', 2),
                           QStringLiteral("--to=") + QString::number(range.to, 'f', 2),
                           QStringLiteral("--steps=") + QString::number(range.steps), QStringLiteral("--"), planPath};
    };
    SolverChild::End failure;
    if (!child_.Start(plan_, arguments, failure)) End(State::Failed, SolverChild::Failure(failure));
    return true;
}

// Works once for each run. The state stays Running until the process ends and OnEnded() reports
// it, so steps may still arrive after this.
bool WhatIfSweep::Cancel() {
    if (state_ != State::Running || cancelRequested_ || !child_.Running()) return false;
    if (!child_.Interrupt()) return false;
    cancelRequested_ = true;
    return true;
}

// Goes back to Idle without emitting ended(), unlike End().
void WhatIfSweep::Stop() {
    child_.Stop();
    state_ = State::Idle;
}

void WhatIfSweep::ReadLines(const QList<QByteArray>& lines) {
    bool added = false;
    for (const QByteArray& line : lines) {
        tarnwick::protocol::BasicSweepHead<QString> head;
        Point point;
        switch (tarnwick::protocol::ReadSweepLine(std::string_view(line.constData(), static_cast<size_t>(line.size())),
                                                  head, point)) {
        // The head's IDs become the production columns of StepRows().
        case tarnwick::protocol::SweepLineKind::Head: productionIds_ = head.productions; break;
        case tarnwick::protocol::SweepLineKind::Step:
            points_.push_back(std::move(point));
            added = true;
            break;
        // Only noted here; the lines after it are still read, and OnEnded() turns the mark into a
        // failure.
        case tarnwick::protocol::SweepLineKind::Unreadable: garbled_ = true; break;
        }
    }
    // Once for the whole batch, however many steps it held.
    if (added) emit stepsAdded();
}

void WhatIfSweep::OnEnded(const SolverChild::End& end) {
    using Kind = SolverChild::End::Kind;
    const int solved = static_cast<int>(points_.size());
    // How the process ended is judged before garbled_, so a crash that also left an unreadable
    // line is reported as the crash.
    if (end.kind == Kind::Crashed) {
        End(State::Failed, kFailed.arg(SolverChild::Failure(end)));
    } else if (end.kind == Kind::Refused || end.kind == Kind::OtherStatus) {
        End(State::Failed, kFailed.arg(solve_result::kSolverRefused.arg(end.exitCode).arg(end.errorText)));
    } else if (end.kind != Kind::Answered && end.kind != Kind::Interrupted) {
        End(State::Failed, SolverChild::Failure(end));
    } else if (garbled_) {
        End(State::Failed, kFailed.arg(solve_result::kSolverUnreadable));
    } else {
        const auto changes = std::count_if(points_.begin(), points_.end(), [](const Point& p) { return p.planChanged; });
        const auto noPlan = std::count_if(points_.begin(), points_.end(), [](const Point& p) { return !p.hasPlan; });
        // A cancelled sweep reads as stopped even if its last step got through: "Stopped after 10
        // of 10 steps." Too few steps read the same way without a Cancel.
        QString text = solved < range_.steps || cancelRequested_ ? kStopped.arg(solved).arg(range_.steps)
                                                                 : kDone.arg(solved).arg(changes);
        if (noPlan > 0) text += kNoPlanSteps.arg(noPlan);
        End(State::Done, text);
    }
}

void WhatIfSweep::End(State state, const QString& text) {
    child_.Stop();
    // Set before the signal, so that a slot calling Run() from ended() is not turned away as still
    // running.
    state_ = state;
    emit ended(text);
}

std::vector<std::vector<std::string>> WhatIfSweep::StepRows() const {
    std::vector<std::vector<std::string>> rows{tarnwick::protocol::SweepCsvHeader(productionIds_)};
    // Each row is given the header's number of productions, whether or not its step has a plan.
    for (const Point& point : points_) rows.push_back(tarnwick::protocol::SweepCsvRow(point, productionIds_.size()));
    return rows;
}

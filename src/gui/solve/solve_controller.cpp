// SPDX-License-Identifier: MIT
#include "solve/solve_controller.h"

#include <QDockWidget>
#include <QMainWindow>

#include "doc/ctarnwickdoc.h"
#include "platform/command_target.h"
#include "platform/modal.h"
#include "solve/csolveresultpane.h"
#include "solve/cwhatifdialog.h"
#include "doc/plan_solve_session.h"
#include "solve/solve_result_constants.h"

SolveController::SolveController(QMainWindow& window, std::function<CTarnwickDoc*()> activeDocument,
                                 std::function<void()> commandsChanged)
    : QObject(&window),
      frame_(window),
      activeDocument_(std::move(activeDocument)),
      commandsChanged_(std::move(commandsChanged)) {
    dock_ = new QDockWidget(solve_result::kPaneTitle, &frame_);
    dock_->setObjectName(QStringLiteral("SolveResult"));
    pane_ = new CSolveResultPane(dock_);
    dock_->setWidget(pane_);
    frame_.addDockWidget(Qt::BottomDockWidgetArea, dock_);
    // Shown by the first Solve; the plan windows keep the whole frame until then.
    dock_->hide();
}

void SolveController::RegisterCommands(platform::CommandTarget& target) {
    target.OnCommand(ID_PLAN_SOLVE, [this] { SolveActivePlan(); },
                     [this](platform::CommandState& state) { state.enabled = CanSolve(); });
    target.OnCommand(ID_PLAN_WHAT_IF, [this] { WhatIfActivePlan(); },
                     [this](platform::CommandState& state) { state.enabled = HasActivePlan(); });
}

bool SolveController::CanSolve() const {
    CTarnwickDoc* document = ActiveDocument();
    if (!document) return false;
    // Each plan solves in a process of its own; only a plan already solving waits.
    const PlanSolveSession* session = PlanSolveSession::Find(*document);
    return !session || session->GetState() != PlanSolveSession::State::Solving;
}

bool SolveController::SolveActivePlan() {
    if (!CanSolve()) return false;
    CTarnwickDoc* document = ActiveDocument();
    PlanSolveSession& session = PlanSolveSession::For(*document);
    connect(&session, &PlanSolveSession::changed, this, &SolveController::OnSessionChanged, Qt::UniqueConnection);
    pane_->SetSession(&session);
    if (dock_->isHidden()) {
        dock_->show();
        // The height the pane was left at last time, once the dock has its place; at
        // first two fifths of the window, room for its tables and chart.
        const int stored = CSolveResultPane::StoredHeight();
        frame_.resizeDocks({dock_}, {stored > 0 ? stored : frame_.height() * 2 / 5}, Qt::Vertical);
    }
    return session.Start();
}

bool SolveController::WhatIfActivePlan() {
    CTarnwickDoc* document = ActiveDocument();
    if (!document) return false;
    CWhatIfDialog dialog(document->plan, &frame_);
    dialog.SetPlanFile(document->savePath);
    platform::RunModal(dialog);
    return true;
}

void SolveController::FollowActivePlan() {
    CTarnwickDoc* document = ActiveDocument();
    pane_->SetSession(document ? &PlanSolveSession::For(*document) : nullptr);
}

void SolveController::OnSessionChanged() {
    // Solve is enabled again for a plan whose solve has ended.
    commandsChanged_();
}

// SPDX-License-Identifier: MIT
#pragma once
// The Solve command of the main frame: solves the active plan and shows its result
// in the "Solve Result" pane, docked at the bottom of the main window, which always
// follows the active plan window.
#include <QObject>
#include <functional>

#include "solve/solve_command_ids.h"

class CSolveResultPane;
class CTarnwickDoc;
class QDockWidget;
class QMainWindow;

namespace platform {
class CommandTarget;
}

class SolveController : public QObject {
    Q_OBJECT
public:
    // The pane docks in `window`; `activeDocument` gives the active plan (none when no
    // plan window is active), and `commandsChanged` is told when Solve may be enabled
    // again.
    SolveController(QMainWindow& window, std::function<CTarnwickDoc*()> activeDocument,
                    std::function<void()> commandsChanged);

    // Registers Solve and What-If with `target`.
    void RegisterCommands(platform::CommandTarget& target);

    // Starts solving the active plan; false when there is none or it is solving.
    bool SolveActivePlan();
    bool CanSolve() const;
    // Plan > What-If on the active plan; false when there is none.
    bool WhatIfActivePlan();
    bool HasActivePlan() const { return ActiveDocument() != nullptr; }
    // Shows the active plan's session; the main frame calls it when the active
    // plan window changes.
    void FollowActivePlan();

    CSolveResultPane* Pane() const { return pane_; }
    QDockWidget* Dock() const { return dock_; }

private:
    CTarnwickDoc* ActiveDocument() const { return activeDocument_(); }
    void OnSessionChanged();

    QMainWindow& frame_;
    std::function<CTarnwickDoc*()> activeDocument_;
    std::function<void()> commandsChanged_;
    QDockWidget* dock_ = nullptr;
    CSolveResultPane* pane_ = nullptr;
};

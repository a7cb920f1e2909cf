// SPDX-License-Identifier: MIT
#pragma once
// The Solve command of the main frame: solves the active plan and shows its result
// in the "Solve Result" pane, docked at the bottom of the main window, which always
// follows the active plan window.
#include <QObject>

class CMainFrame;
class CSolveResultPane;
class CTarnwickDoc;
class QDockWidget;

class SolveController : public QObject {
    Q_OBJECT
public:
    explicit SolveController(CMainFrame& frame);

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
    CTarnwickDoc* ActiveDocument() const;
    void OnSessionChanged();

    CMainFrame& frame_;
    QDockWidget* dock_ = nullptr;
    CSolveResultPane* pane_ = nullptr;
};

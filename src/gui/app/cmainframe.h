// SPDX-License-Identifier: MIT
#pragma once
// The main window: menu bar (128 with no plan open, 130 with one), the "Standard"
// toolbar, the status bar, plan windows as tabs in an MDI area, the application
// look, the recent-file check and files dropped on the window.
#include <QHash>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>

#include "platform/command_target.h"

namespace tarnwick {
struct Plan;
}

class CTarnwickApp;
class CTarnwickDoc;
class SolveController;
class QLabel;
class QMenu;
class QMdiArea;
class QToolBar;

namespace platform {
class MdiChildFrame;
}

class CMainFrame : public QMainWindow, public platform::CommandTarget {
    Q_OBJECT
public:
    // Reads the stored application look into the application.
    explicit CMainFrame(CTarnwickApp& app);
    ~CMainFrame() override;

    // Creates the bars and applies the stored look; false when that failed.
    bool LoadFrame();

    QMdiArea* MdiArea() const { return mdiArea_; }
    platform::MdiChildFrame* ActiveChildFrame() const;
    // View, document, child frame, main frame, application.
    platform::CommandRoute CurrentRoute() const;

    // Runs a command as the menus, toolbar and accelerators do; false when nothing
    // handled it (or a recent file failed its check).
    bool ExecuteCommand(int command);
    // Enables, disables and checks every command's action along the current route.
    void UpdateCommandUi();

    // The one action of a command, shared by menus, toolbar and accelerators.
    QAction* ActionFor(int command);
    int CurrentMenuId() const { return menuId_; }
    QToolBar* StandardToolBar() const { return toolBar_; }
    QLabel* MessagePane() const { return messagePane_; }
    QList<QLabel*> Indicators() const { return indicators_; }
    // The Solve command and its result pane; null in a build without the solver.
    SolveController* Solver() const { return solver_; }

    void OnApplicationLook(int id);
    // Menus, caption and command states catch up with the open plans once control
    // returns to the event loop.
    void ScheduleUpdate();
    // The File menu's recent files, after the list changed.
    void UpdateRecentFileMenu();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenuBar(int menuId);
    void BuildToolBar();
    void BuildStatusBar();
    void OnActiveFrameChanged();
    void SetTabbedView();
    // The open plan windows at the end of the Window menu, the active one checked.
    void FillWindowList(QMenu& windowMenu);
    void UpdateTitle();
    void ActivateNextPane(bool forward);
    void OnRecentFile(int command);
    // The document and plan of the active plan window, or null.
    CTarnwickDoc* ActiveDocument() const;
    const tarnwick::Plan* ActivePlan() const;
    // Size and position: as stored at the last close, else most of the screen.
    void RestoreWindowPlacement();
    void SaveWindowPlacement();

    CTarnwickApp& app_;
    QMdiArea* mdiArea_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* messagePane_ = nullptr;
    QList<QLabel*> indicators_;  // CAP, NUM, SCRL
    QHash<int, QAction*> actions_;
    QList<QAction*> recentFileActions_;
    QList<QAction*> windowListActions_;
    int menuId_ = 0;
    QPointer<QMdiSubWindow> titleSource_;
    QMetaObject::Connection titleModifiedConnection_;
    bool updatePending_ = false;
    SolveController* solver_ = nullptr;
};

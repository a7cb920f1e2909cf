// SPDX-License-Identifier: MIT
#include "app/cmainframe.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>

#include "app/application_look.h"
#include "app/ctarnwickapp.h"
#include "app/menus.h"
#include "app/toolbar_images.h"
#include "database/plan_database_commands.h"
#include "platform/document.h"
#include "platform/document_template.h"
#include "platform/mdi_child_frame.h"
#include "platform/modal.h"
#include "platform/settings.h"
#include "platform/view.h"
#include "platform/window_caption.h"
#include "platform/windows_dialog.h"
#include "doc/ctarnwickdoc.h"
#include "views/plan_print_commands.h"
#include "solve/solve_controller.h"
#include "views/cchildframe.h"

namespace {

// Runs the main window as the meeting point of commands, actions and the active plan window.
// Menus, toolbar and accelerators share one action per command; a trigger goes through
// ExecuteCommand, which sends it along the route from the active view out to the application, then
// refreshes the action states over the same route. Window switches, focus moves and document
// changes do not update the bars directly: they end in ScheduleUpdate, whose queued
// OnActiveFrameChanged swaps the menu bar and moves the caption and solver to the new plan. The
// constructor only registers handlers, so LoadFrame has to run before the window is usable.
const QString kReady = QStringLiteral("Ready");
const QString kToolbarTitle = QStringLiteral("Standard");
const QString kCustomize = QStringLiteral("Customize...");
const QString kRecentFilePlaceholder = QStringLiteral("Recent File");
const QString kOpeningFailed = QStringLiteral("Opening %s failed.");
const QString kWindowPlacementEntry = QStringLiteral("WindowPlacement");
// The share of the screen a first start takes, each way.
constexpr double kFirstStartScreenShare = 0.85;

}  // namespace

// Reads the stored look but does not apply it; LoadFrame does that once the bars exist. The
// handlers registered here run later, and their state callbacks go through ActiveChildFrame, which
// returns null while there is no MDI area yet.
CMainFrame::CMainFrame(CTarnwickApp& app) : app_(app) {
    app_.m_nAppLook = platform::GetProfileInt(kWorkspaceSection, kApplicationLookEntry,
                                               kDefaultApplicationLook);
    setWindowTitle(platform::kApplicationTitle);
    setWindowIcon(ApplicationIcon());
    setAcceptDrops(true);

    // One pair of handlers serves all fifteen looks. Since the mark is worked out by comparing
    // each ID with the current look, picking 208 while 215 is set moves the check at the next
    // update, with no action group needed.
    OnCommandRange(ID_VIEW_APPLOOK_FIRST, ID_VIEW_APPLOOK_LAST, [this](int id) { OnApplicationLook(id); },
                   [this](int id, platform::CommandState& state) {
                       state.checkable = true;
                       state.checked = id == app_.m_nAppLook;
                   });
    // The file has already been tested by the time this handler runs from a menu, because
    // ExecuteCommand opens it for reading before it routes the command.
    OnCommandRange(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, [this](int id) { OnRecentFile(id); });
    OnCommand(ID_FILE_CLOSE, [this] {
        if (QMdiSubWindow* frame = ActiveChildFrame()) frame->close();
    }, [this](platform::CommandState& state) { state.enabled = ActiveChildFrame() != nullptr; });
    OnCommand(ID_APP_EXIT, [this] { close(); });
    OnCommand(ID_WINDOW_NEW, [this] {
        platform::MdiChildFrame* frame = ActiveChildFrame();
        if (frame && frame->GetDocument()->GetDocTemplate())
            frame->GetDocument()->GetDocTemplate()->OpenNewWindow(*frame->GetDocument());
    }, [this](platform::CommandState& state) { state.enabled = ActiveChildFrame() != nullptr; });
    OnCommand(ID_WINDOW_SPLIT, [this] {
        if (auto* frame = qobject_cast<CChildFrame*>(ActiveChildFrame())) frame->ResetSplit();
    }, [this](platform::CommandState& state) { state.enabled = ActiveChildFrame() != nullptr; });
    const auto windowOpen = [this](platform::CommandState& state) { state.enabled = ActiveChildFrame() != nullptr; };
    // Tabs show one window at a time, so arranging them leaves the tabs first.
    OnCommand(ID_WINDOW_CASCADE, [this] {
        mdiArea_->setViewMode(QMdiArea::SubWindowView);
        mdiArea_->cascadeSubWindows();
    }, windowOpen);
    OnCommand(ID_WINDOW_TILE_HORZ, [this] {
        mdiArea_->setViewMode(QMdiArea::SubWindowView);
        mdiArea_->tileSubWindows();
    }, windowOpen);
    OnCommand(ID_WINDOW_TABS, [this] { SetTabbedView(); }, [this](platform::CommandState& state) {
        state.enabled = ActiveChildFrame() != nullptr;
        state.checkable = true;
        // The area is tested first because this callback has no other guard: it reads the view
        // mode directly, and mdiArea_ is null until LoadFrame creates it.
        state.checked = mdiArea_ && mdiArea_->viewMode() == QMdiArea::TabbedView;
    });
    OnCommand(ID_WINDOW_CLOSE_ALL, [this] {
        // As on Exit: every unsaved plan is asked about first, and Cancel closes none.
        platform::DocumentTemplate* docTemplate = app_.DocTemplate();
        // SaveAllModified has to finish before anything closes. A false result leaves every window
        // open, including those whose plans were already saved during the questions.
        if (docTemplate && docTemplate->SaveAllModified()) docTemplate->CloseAllDocuments();
    }, windowOpen);
    OnCommand(ID_WINDOW_MANAGER, [this] {
        platform::WindowsDialog windows(*mdiArea_, this);
        windows.DoModal();
    }, [this](platform::CommandState& state) { state.enabled = ActiveChildFrame() != nullptr; });
    // Narrower than windowOpen: a child frame is not enough, its document must also be a
    // CTarnwickDoc, as ActiveDocument casts to that type.
    const auto planOpen = [this](platform::CommandState& state) { state.enabled = ActivePlan() != nullptr; };
    OnCommand(ID_FILE_PRINT, [this] {
        if (const tarnwick::Plan* plan = ActivePlan()) plan_print::Print(*plan, this);
    }, planOpen);
    OnCommand(ID_FILE_PRINT_PREVIEW, [this] {
        if (const tarnwick::Plan* plan = ActivePlan()) plan_print::Preview(*plan, this);
    }, planOpen);
    OnCommand(ID_FILE_EXPORT_PDF, [this] {
        if (const CTarnwickDoc* doc = ActiveDocument()) plan_print::ExportPdf(doc->plan, doc->savePath);
    }, planOpen);
    OnCommand(ID_NEXT_PANE, [this] { ActivateNextPane(true); });
    OnCommand(ID_PREV_PANE, [this] { ActivateNextPane(false); });
    // isVisible() is false for as long as the frame itself is hidden, so the mark becomes true
    // only with an update after show(), such as the one at the end of InitInstance.
    OnCommand(ID_VIEW_STATUS_BAR, [this] { statusBar()->setVisible(!statusBar()->isVisible()); },
              [this](platform::CommandState& state) {
                  state.checkable = true;
                  state.checked = statusBar()->isVisible();
              });
    // The features' own commands.
    plan_database::RegisterCommands(*this, this, [this] { return ActiveDocument(); });
}

// By the time QWidget deletes the children, members such as actions_ and indicators_ are already
// destroyed. A late focusChanged or subWindowActivated signal, or a filtered key press, would
// otherwise reach them.
CMainFrame::~CMainFrame() {
    // Children die after this body; nothing may call back into the frame meanwhile.
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    if (mdiArea_) disconnect(mdiArea_, nullptr, this, nullptr);
}

void CMainFrame::ScheduleUpdate() {
    // Frames and views come and go inside Qt's own calls (focus moves while a window
    // is being destroyed), so the menus and captions catch up once control is back.
    if (updatePending_) return;
    // Several signals in one turn of the event loop, say a window closing and the focus moving
    // twice, give a single update. As the frame is the context object, Qt drops the queued call if
    // the frame is destroyed first.
    updatePending_ = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the update and not after it, so that a request raised while
        // OnActiveFrameChanged runs is queued again instead of being lost.
        updatePending_ = false;
        OnActiveFrameChanged();
    }, Qt::QueuedConnection);
}

// Also runs when the user returns from Cascade or Tile. The tab bar exists only in tabbed view,
// which is why it is looked up after the mode switch and its expanding flag is set again each
// time.
void CMainFrame::SetTabbedView() {
    mdiArea_->setViewMode(QMdiArea::TabbedView);
    mdiArea_->setTabsClosable(true);
    mdiArea_->setTabsMovable(true);
    mdiArea_->setDocumentMode(true);
    mdiArea_->setTabShape(QTabWidget::Rounded);
    if (auto* tabs = mdiArea_->findChild<QTabBar*>()) tabs->setExpanding(false);
}

// The order matters. The menu bar comes before the toolbar so that shared actions get their menu
// texts first, the toolbar before the Solve button is added to it, and the status bar before the
// event filter, which indexes the indicators. As written it returns true on every path.
bool CMainFrame::LoadFrame() {
    mdiArea_ = new QMdiArea(this);
    SetTabbedView();
    setCentralWidget(mdiArea_);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this] { ScheduleUpdate(); });

    BuildMenuBar(IDR_MAINFRAME);
    BuildToolBar();
    BuildStatusBar();
    // The controller is handed functions and not a document, so it asks for the active plan at the
    // moment it needs it and keeps working as plan windows come and go.
    solver_ = new SolveController(*this, [this] { return ActiveDocument(); }, [this] { ScheduleUpdate(); });
    solver_->RegisterCommands(*this);
    QAction* solve = ActionFor(ID_PLAN_SOLVE);
    // The text is filled in only when the menu has not already given one. Qt shows what follows
    // the tab in the shortcut column of a menu.
    if (solve->text().isEmpty()) solve->setText(QStringLiteral("&Solve\tF5"));
    solve->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    solve->setToolTip(QStringLiteral("Solve"));
    toolBar_->addSeparator();
    toolBar_->addAction(solve);
    // Accelerators without a menu item still need an action in the window.
    for (const menus::Accelerator& accelerator : menus::Accelerators()) addAction(ActionFor(accelerator.command));
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this] { ScheduleUpdate(); });

    // This also writes the look back to the settings, so a start that fell back on the default
    // stores 215.
    OnApplicationLook(app_.m_nAppLook);
    RestoreWindowPlacement();
    return true;
}

void CMainFrame::RestoreWindowPlacement() {
    const QByteArray stored = platform::GetProfileBinary(kWorkspaceSection, kWindowPlacementEntry);
    // Missing data and data that restoreGeometry refuses both fall through to the first-start
    // size. On an available area of 1920 by 1040 that is 1632 by 884, centred with 144 pixels free
    // at each side and 78 above and below.
    if (!stored.isEmpty() && restoreGeometry(stored)) return;
    const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!where) return;
    const QRect available = where->availableGeometry();
    const QSize size(qRound(available.width() * kFirstStartScreenShare),
                     qRound(available.height() * kFirstStartScreenShare));
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
}

void CMainFrame::SaveWindowPlacement() {
    platform::WriteProfileBinary(kWorkspaceSection, kWindowPlacementEntry, saveGeometry());
}

CTarnwickDoc* CMainFrame::ActiveDocument() const {
    platform::MdiChildFrame* frame = ActiveChildFrame();
    return frame ? qobject_cast<CTarnwickDoc*>(frame->GetDocument()) : nullptr;
}

// The pointer reaches into the document and is valid only while that document lives, so callers
// fetch it anew for each command and do not store it.
const tarnwick::Plan* CMainFrame::ActivePlan() const {
    const CTarnwickDoc* doc = ActiveDocument();
    return doc ? &doc->plan : nullptr;
}

// Creates the action on the first request and returns the same one afterwards. Holding all of a
// command's shortcuts on one action keeps Qt from seeing two actions claim the same key, which it
// would treat as ambiguous and trigger neither.
QAction* CMainFrame::ActionFor(int command) {
    if (QAction* existing = actions_.value(command)) return existing;
    auto* action = new QAction(this);
    action->setData(command);
    QList<QKeySequence> keys;
    for (const menus::Accelerator& accelerator : menus::Accelerators())
        if (accelerator.command == command) keys.append(accelerator.keys);
    action->setShortcuts(keys);
    connect(action, &QAction::triggered, this, [this, command] { ExecuteCommand(command); });
    actions_.insert(command, action);
    return action;
}

void CMainFrame::BuildMenuBar(int menuId) {
    // Recorded at once, because OnActiveFrameChanged compares it with the wanted menu to decide
    // whether a rebuild is due.
    menuId_ = menuId;
    // A whole new bar is built on each swap. setMenuBar disposes of the old one, while the actions
    // survive because the frame owns them and not the bar.
    auto* bar = new QMenuBar(this);
    const platform::MenuTemplate menu = menuId == IDR_MAINFRAME ? menus::NoPlanMenu() : menus::PlanMenu();
    platform::BuildMenuBar(*bar, menu, [this](const platform::MenuItem& item, QMenu&) {
        QAction* action = ActionFor(item.command);
        action->setText(item.text);
        // The submenu is made once and kept across menu swaps, since it hangs on the shared action
        // and belongs to the frame. A second build finds it and leaves it alone.
        if (item.command == ID_VIEW_TOOLBAR && !action->menu()) {
            // Filled here: the toolbars that can be shown or hidden, and customising.
            auto* toolbars = new QMenu(this);
            action->setMenu(toolbars);
            connect(toolbars, &QMenu::aboutToShow, this, [this, toolbars] {
                // clear() deletes only what the menu itself owns, here the separator. The toggle
                // action belongs to the toolbar and the customise action to the frame, so both can
                // be added again.
                toolbars->clear();
                if (toolBar_) toolbars->addAction(toolBar_->toggleViewAction());
                toolbars->addSeparator();
                QAction* customize = ActionFor(ID_VIEW_CUSTOMIZE);
                customize->setText(kCustomize);
                toolbars->addAction(customize);
                // The customise action may have been created just above, after the last update, so
                // its state is worked out before the submenu appears.
                UpdateCommandUi();
            });
        }
        return action;
    });
    // Each popup refreshes the states as it opens. The Window menu is recognised by containing the
    // window manager's action, not by its title or position, so moving that command to another
    // menu moves the window list with it.
    for (QMenu* popup : bar->findChildren<QMenu*>()) {
        connect(popup, &QMenu::aboutToShow, this, [this] { UpdateCommandUi(); });
        if (popup->actions().contains(ActionFor(ID_WINDOW_MANAGER)))
            connect(popup, &QMenu::aboutToShow, this, [this, popup] { FillWindowList(*popup); });
    }
    setMenuBar(bar);
    // Has to follow setMenuBar, because it searches the installed bar for the placeholder that
    // marks where the entries go.
    UpdateRecentFileMenu();
    UpdateCommandUi();
}

void CMainFrame::BuildToolBar() {
    toolBar_ = addToolBar(kToolbarTitle);
    toolBar_->setObjectName(QStringLiteral("Standard"));
    toolBar_->setIconSize(QSize(16, 15));
    toolBar_->setMovable(true);
    for (const menus::ToolbarButton& button : menus::StandardToolbar()) {
        // Command 0 in the table stands for a separator; it must not reach ActionFor, which would
        // create an action for it.
        if (button.command == 0) {
            toolBar_->addSeparator();
            continue;
        }
        QAction* action = ActionFor(button.command);
        action->setIcon(ToolbarIcon(button.command));
        // Text set by the menu is kept, mnemonic included, as the action is shared. The toolbar's
        // own wording goes only into the tooltip.
        if (action->text().isEmpty()) action->setText(QString::fromLatin1(button.text));
        action->setToolTip(QString::fromLatin1(button.text));
        toolBar_->addAction(action);
    }
}

void CMainFrame::BuildStatusBar() {
    messagePane_ = new QLabel(kReady, this);
    statusBar()->addWidget(messagePane_, 1);
    for (const char* text : {"CAP", "NUM", "SCRL"}) {
        auto* indicator = new QLabel(QString::fromLatin1(text), this);
        indicator->setFrameShape(QFrame::Panel);
        indicator->setFrameShadow(QFrame::Sunken);
        indicator->setAlignment(Qt::AlignCenter);
        // All three panes are measured against "SCRL", so they share one minimum width, with 10
        // pixels to spare.
        indicator->setMinimumWidth(indicator->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 10);
        // Lit while the lock is on; Qt reports only the key presses, so it starts unlit.
        indicator->setEnabled(false);
        statusBar()->addPermanentWidget(indicator);
        // The order of this list is a contract with eventFilter, which addresses CAP as 0, NUM as
        // 1 and SCRL as 2.
        indicators_.append(indicator);
    }
}

// The entries live in recentFileActions_ and not in actions_, because the first entry and the
// greyed placeholder share the command ID_FILE_MRU_FIRST and ActionFor returns the placeholder for
// it.
void CMainFrame::UpdateRecentFileMenu() {
    QAction* placeholder = ActionFor(ID_FILE_MRU_FIRST);
    if (placeholder->text().isEmpty()) placeholder->setText(kRecentFilePlaceholder);
    const QStringList& entries = app_.RecentFiles().Entries();
    // The pool grows to the capacity of the list and is never shrunk; entries without a file are
    // hidden below. The third action carries 57616 + 2 = 57618, which OnRecentFile turns back into
    // index 2.
    while (recentFileActions_.size() < app_.RecentFiles().Size()) {
        const int command = ID_FILE_MRU_FIRST + static_cast<int>(recentFileActions_.size());
        auto* action = new QAction(this);
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { ExecuteCommand(command); });
        recentFileActions_.append(action);
    }
    for (qsizetype i = 0; i < recentFileActions_.size(); ++i) {
        QAction* action = recentFileActions_[i];
        const bool used = i < entries.size();
        action->setVisible(used);
        if (used) {
            QString shown = QDir::toNativeSeparators(entries[i]);
            // Qt reads a single & as a mnemonic mark, so a folder named "A&B" must be written
            // "A&&B" to show correctly.
            shown.replace(u'&', QStringLiteral("&&"));
            // The path is filled in last, so a "%1" or "%2" within a file name is not taken for a
            // place marker.
            action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        }
    }
    placeholder->setText(kRecentFilePlaceholder);
    placeholder->setEnabled(false);
    placeholder->setVisible(entries.isEmpty());
    // The entries stand where the placeholder stands, in every File menu.
    if (!menuBar()) return;
    for (QMenu* menu : menuBar()->findChildren<QMenu*>()) {
        if (!menu->actions().contains(placeholder)) continue;
        // Taking the entries out before putting them back lets this run repeatedly on one menu,
        // keeping them in order and directly above the placeholder.
        for (QAction* action : recentFileActions_) menu->removeAction(action);
        menu->insertActions(placeholder, recentFileActions_);
    }
}

// Rebuilt each time the Window menu opens, so closed windows, new titles and the active mark need
// no tracking in between.
void CMainFrame::FillWindowList(QMenu& windowMenu) {
    for (QAction* action : windowListActions_) {
        windowMenu.removeAction(action);
        action->deleteLater();
    }
    windowListActions_.clear();
    const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList();
    QMdiSubWindow* active = ActiveChildFrame();
    int number = 0;
    for (QMdiSubWindow* window : windows) {
        if (window->isHidden()) continue;  // closed, waiting to be deleted
        ++number;
        QString shown = platform::ShownCaption(*window);
        shown.replace(u'&', QStringLiteral("&&"));
        // Only the first nine entries get a digit as mnemonic; the tenth is shown as "10 name"
        // without one, as "&10" would claim the key 1 again.
        auto* action = new QAction(number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(shown)
                                               : QStringLiteral("%1 %2").arg(number).arg(shown), this);
        action->setData(ID_WINDOW_FIRST_CHILD + number - 1);
        action->setCheckable(true);
        action->setChecked(window == active);
        // The window may be destroyed between the menu opening and the click. The guarded pointer
        // then turns null and the entry does nothing.
        QPointer<QMdiSubWindow> target(window);
        connect(action, &QAction::triggered, this, [this, target] {
            if (target) mdiArea_->setActiveSubWindow(target);
        });
        windowListActions_.append(action);
    }
    // Without windows the separator is left out too, so the menu does not end in a bare line.
    if (windowListActions_.isEmpty()) return;
    windowListActions_.prepend(new QAction(this));
    windowListActions_.constFirst()->setSeparator(true);
    windowMenu.addActions(windowListActions_);
}

platform::MdiChildFrame* CMainFrame::ActiveChildFrame() const {
    if (!mdiArea_) return nullptr;
    QMdiSubWindow* current = mdiArea_->currentSubWindow();
    // Qt activates no window of an area that was hidden when the window came; the
    // most recently activated one, or the last opened, stands in.
    if (!current) {
        const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList(QMdiArea::ActivationHistoryOrder);
        if (!windows.isEmpty()) current = windows.constLast();
    }
    // The cast gives null both for no window and for a subwindow of another type, so callers need
    // a single test.
    return qobject_cast<platform::MdiChildFrame*>(current);
}

// Built afresh for each command or update, because its bare pointers belong to whatever window is
// active now and must not be kept once that window can close. With no plan window it holds just
// the frame and the application.
platform::CommandRoute CMainFrame::CurrentRoute() const {
    platform::CommandRoute route;
    if (platform::MdiChildFrame* frame = ActiveChildFrame()) {
        route.push_back(frame->GetActiveView());
        route.push_back(frame->GetDocument());
        route.push_back(frame);
    }
    route.push_back(const_cast<CMainFrame*>(this));
    route.push_back(&app_);
    return route;
}

bool CMainFrame::ExecuteCommand(int command) {
    if (command >= ID_FILE_MRU_FIRST && command <= ID_FILE_MRU_LAST) {
        // Check the file before the framework tries it, and drop it if it is gone.
        const int index = command - ID_FILE_MRU_FIRST;
        const QString path = app_.RecentFiles()[index];
        QFile file(path);
        // Opening is only a test of readability. The handle closes at the end of this block,
        // before the routed command loads the file.
        if (!file.open(QIODevice::ReadOnly)) {
            // The entry is dropped, saved and taken off the menu before the message box appears,
            // so the menus are already right while the box is open.
            app_.RecentFiles().Remove(index);
            app_.RecentFiles().WriteList();
            UpdateRecentFileMenu();
            platform::ShowMessage(platform::FormatMessage(kOpeningFailed, path));
            return false;
        }
    }
    const bool handled = platform::RouteCommand(CurrentRoute(), command);
    UpdateCommandUi();
    return handled;
}

void CMainFrame::OnRecentFile(int command) {
    const QString path = app_.RecentFiles()[command - ID_FILE_MRU_FIRST];
    if (!path.isEmpty()) app_.OpenDocumentFile(path);
}

void CMainFrame::UpdateCommandUi() {
    const platform::CommandRoute route = CurrentRoute();
    // Nothing called from this loop may ask ActionFor for a new command: the insertion could
    // rehash actions_ and invalidate the iterator.
    for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
        const int command = it.key();
        // The toolbars submenu is always there; the greyed "Recent File" stands for an
        // empty list.
        if (command == ID_VIEW_TOOLBAR || command == ID_FILE_MRU_FIRST) continue;
        const platform::CommandState state = platform::RouteUpdate(route, command);
        QAction* action = it.value();
        action->setEnabled(state.enabled);
        action->setCheckable(state.checkable);
        // setChecked emits toggled but not triggered, and commands hang on triggered, so
        // refreshing a mark does not run its command.
        if (state.checkable) action->setChecked(state.checked);
        if (!state.text.isEmpty()) action->setText(state.text);
    }
    for (QAction* action : recentFileActions_)
        action->setEnabled(platform::RouteUpdate(route, action->data().toInt()).enabled);
}

void CMainFrame::OnActiveFrameChanged() {
    QMdiSubWindow* window = ActiveChildFrame();
    // The menu depends on whether the area holds windows at all, not on which one is active.
    // Switching between two plans therefore keeps the bar; opening the first or losing the last
    // rebuilds it.
    const bool planOpen = !mdiArea_->subWindowList().isEmpty();
    const int wanted = planOpen ? IDR_TarnwickTYPE : IDR_MAINFRAME;
    if (wanted != menuId_) BuildMenuBar(wanted);
    // titleSource_ is a guarded pointer and turns null when its window is destroyed, so a new
    // window that happens to get the same address still counts as a change.
    if (titleSource_ != window) {
        if (titleSource_) disconnect(titleSource_, &QWidget::windowTitleChanged, this, nullptr);
        // The document's connection is kept by handle because the document may be gone by now;
        // disconnecting an empty or dead handle is harmless.
        disconnect(titleModifiedConnection_);
        titleSource_ = window;
        if (window) connect(window, &QWidget::windowTitleChanged, this, [this] { UpdateTitle(); });
        // The plan window takes its mark from the document first, then the caption follows.
        if (auto* frame = qobject_cast<platform::MdiChildFrame*>(window))
            titleModifiedConnection_ = connect(frame->GetDocument(), &platform::Document::modifiedFlagSet, this,
                                                [this] { UpdateTitle(); });
    }
    UpdateTitle();
    // The solver moves to the active plan before the states are computed, so that the commands are
    // judged against the right plan. It is null until LoadFrame has made it.
    if (solver_) solver_->FollowActivePlan();
    UpdateCommandUi();
}

void CMainFrame::UpdateTitle() {
    // The caption follows the active plan window: "<plan name> - Tarnwick".
    platform::MdiChildFrame* frame = ActiveChildFrame();
    if (!frame) {
        setWindowTitle(platform::kApplicationTitle);
        setWindowModified(false);
        return;
    }
    // windowTitle() returns the raw text, so a [*] mark in the plan window's title is carried
    // over, and the modified flag set next shows there.
    setWindowTitle(QStringLiteral("%1 - %2").arg(frame->windowTitle(), platform::kApplicationTitle));
    setWindowModified(frame->isWindowModified());
}

void CMainFrame::ActivateNextPane(bool forward) {
    platform::MdiChildFrame* frame = ActiveChildFrame();
    if (!frame) return;
    const QList<platform::View*> views = frame->Views();
    if (views.isEmpty()) return;
    const qsizetype current = views.indexOf(frame->GetActiveView());
    // Going back adds size - 1 so the remainder does not turn negative: with three panes, back
    // from 0 gives (0 + 2) % 3 = 2, and forward from 2 gives 0. If the active view is not in the
    // list, indexOf gives -1 and forward starts at pane 0.
    const qsizetype next = (current + (forward ? 1 : views.size() - 1)) % views.size();
    if (auto* widget = dynamic_cast<QWidget*>(views[next])) widget->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::OnApplicationLook(int id) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    app_.m_nAppLook = id;
    ApplyApplicationLook(id);
    update();
    QApplication::restoreOverrideCursor();
    // Stored straight away and not on exit, so the choice outlasts a run that does not close
    // normally.
    platform::WriteProfileInt(kWorkspaceSection, kApplicationLookEntry, app_.m_nAppLook);
}

// All questions come before any closing. If one is cancelled the event is ignored, and the window,
// its plans and the stored placement stay as they were.
void CMainFrame::closeEvent(QCloseEvent* event) {
    platform::DocumentTemplate* docTemplate = app_.DocTemplate();
    if (docTemplate && !docTemplate->SaveAllModified()) {
        event->ignore();
        return;
    }
    if (docTemplate) docTemplate->CloseAllDocuments();
    SaveWindowPlacement();
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers a drop only after the drag was accepted, so a drag without URLs never reaches
    // dropEvent.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    // The drag usually starts in another application's window, so this one is brought forward
    // before opening a file can put up a dialog.
    activateWindow();
    for (const QUrl& url : urls)
        if (url.isLocalFile()) app_.OpenDocumentFile(url.toLocalFile());
}

// Installed on the application, this sees a key press once for each object Qt passes it to.
// Requiring the focus widget counts it a single time, and skipping repeats keeps a held key from
// flickering the pane. The event is only observed, not consumed.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int lock = key == Qt::Key_CapsLock ? 0 : key == Qt::Key_NumLock ? 1 : key == Qt::Key_ScrollLock ? 2 : -1;
        if (lock >= 0 && !static_cast<QKeyEvent*>(event)->isAutoRepeat() && watched == QApplication::focusWidget())
            indicators_[lock]->setEnabled(!indicators_[lock]->isEnabled());
    }
    return QMainWindow::eventFilter(watched, event);
}

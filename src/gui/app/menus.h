// SPDX-License-Identifier: MIT
#pragma once
// The shell's menus as data: 128 while no plan is open, 130 while one is; the
// accelerator table and the toolbar.
#include <QKeySequence>
#include <vector>

#include "app/command_ids.h"
#include "platform/menu_template.h"
#include "views/child_frame_constants.h"
#include "views/matrix_view_constants.h"
#include "views/tree_view_constants.h"

// Builds the menus, shortcut keys and toolbar as plain values, with no state kept between calls
// and no order in which the functions must be called. NoPlanMenu and PlanMenu each put together a
// whole menu bar, and both take in the popups of ViewPopup, which nests ApplicationLookPopup, and
// HelpPopup. Accelerators and StandardToolbar are flat lists beside them. The command number is
// what ties a menu item, a key and a toolbar button together, so an entry here carries a number
// and no behaviour. A command of 0 marks an entry that runs nothing itself: a popup or a toolbar
// separator.
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDR_TarnwickTYPE = 130;

namespace menus {

using platform::MenuItem;

// A MenuItem with nothing set; the menus below copy it into their lists wherever a dividing line
// belongs.
inline const MenuItem kSeparator{};

// The numbers must stay within ID_VIEW_APPLOOK_FIRST to ID_VIEW_APPLOOK_LAST, 205 to 219. They are
// not contiguous: 211 to 214 and 219 have no item here, so a look's number cannot be worked out
// from its position in the menu.
inline MenuItem ApplicationLookPopup() {
    return {QStringLiteral("&Application Look"), 0,
            {{QStringLiteral("Windows &2000"), 205},
             {QStringLiteral("Office &XP"), 206},
             {QStringLiteral("&Windows XP"), 207},
             {QStringLiteral("Office 200&3"), 208},
             {QStringLiteral("Visual Studio 200&5"), 209},
             {QStringLiteral("Visual Studio 200&8"), 210},
             {QStringLiteral("Office 200&7"), 0,
              {{QStringLiteral("&Blue Style"), 215},
               {QStringLiteral("B&lack Style"), 216},
               {QStringLiteral("&Silver Style"), 217},
               {QStringLiteral("&Aqua Style"), 218}}}}};
}

// Both menu bars include this popup, so a change here shows with and without an open plan. Split
// is also in PlanMenu's Window popup under the same command; keep the two texts alike, since the
// main frame has one action per command.
inline MenuItem ViewPopup() {
    return {QStringLiteral("&View"), 0,
            {{QStringLiteral("&Toolbars and Docking Windows"), ID_VIEW_TOOLBAR},
             {QStringLiteral("&Status Bar"), ID_VIEW_STATUS_BAR},
             ApplicationLookPopup(),
             kSeparator,
             {QStringLiteral("S&plit"), ID_WINDOW_SPLIT},
             {QStringLiteral("Arrange &Icons"), 0,
              {{QStringLiteral("By &Name"), ID_VIEW_BYNAME},
               kSeparator,
               {QStringLiteral("&Auto Arrange"), ID_VIEW_AUTOARRANGE}}},
             {QStringLiteral("Lin&e up Icons"), ID_VIEW_LINEUP}}};
}

inline MenuItem HelpPopup() {
    return {QStringLiteral("&Help"), 0,
            {{QStringLiteral("Tarnwick &Help\tF1"), ID_HELP_FINDER},
             kSeparator,
             {QStringLiteral("&About Tarnwick..."), ID_APP_ABOUT}}};
}

// Recent File is a single entry holding the first number of a range of 16 commands, 57616 to
// 57631.
inline platform::MenuTemplate NoPlanMenu() {
    return {IDR_MAINFRAME,
            {{QStringLiteral("&File"), 0,
              {{QStringLiteral("&New\tCtrl+N"), ID_FILE_NEW},
               {QStringLiteral("&Open...\tCtrl+O"), ID_FILE_OPEN},
               {QStringLiteral("&Close"), ID_FILE_CLOSE},
               kSeparator,
               {QStringLiteral("Recent File"), ID_FILE_MRU_FIRST},
               kSeparator,
               {QStringLiteral("E&xit"), ID_APP_EXIT}}},
             ViewPopup(),
             HelpPopup()}};
}

// The key named after the tab in an item's text is written separately from the one in
// Accelerators(), so change both together: Solve says F5 here and has Qt::Key_F5 there. The letter
// after each & is unique within its own popup, as with P for Split and C for Cascade under Window;
// a new item needs a letter still free there.
inline platform::MenuTemplate PlanMenu() {
    return {IDR_TarnwickTYPE,
            {{QStringLiteral("&File"), 0,
              {{QStringLiteral("&New\tCtrl+N"), ID_FILE_NEW},
               {QStringLiteral("&Open...\tCtrl+O"), ID_FILE_OPEN},
               {QStringLiteral("&Close"), ID_FILE_CLOSE},
               {QStringLiteral("&Save\tCtrl+S"), ID_FILE_SAVE},
               {QStringLiteral("Save &As..."), ID_FILE_SAVE_AS},
               kSeparator,
               {QStringLiteral("&Print...\tCtrl+P"), ID_FILE_PRINT},
               {QStringLiteral("Print Pre&view"), ID_FILE_PRINT_PREVIEW},
               {QStringLiteral("&Export PDF..."), ID_FILE_EXPORT_PDF},
               kSeparator,
               {QStringLiteral("Recent File"), ID_FILE_MRU_FIRST},
               kSeparator,
               {QStringLiteral("E&xit"), ID_APP_EXIT}}},
             {QStringLiteral("&Edit"), 0,
              {{QStringLiteral("&Undo\tCtrl+Z"), ID_EDIT_UNDO},
               {QStringLiteral("&Redo\tCtrl+Y"), ID_EDIT_REDO},
               kSeparator,
               {QStringLiteral("Cu&t\tCtrl+X"), ID_EDIT_CUT},
               {QStringLiteral("&Copy\tCtrl+C"), ID_EDIT_COPY},
               {QStringLiteral("&Paste\tCtrl+V"), ID_EDIT_PASTE}}},
             {QStringLiteral("&Plan"), 0,
              {{QStringLiteral("&Materials..."), ID_PLAN_MATERIALS},
               kSeparator,
               {QStringLiteral("&Solve\tF5"), ID_PLAN_SOLVE},
               {QStringLiteral("&What-If..."), ID_PLAN_WHAT_IF},
               kSeparator,
               {QStringLiteral("&Publish to Database..."), ID_PLAN_PUBLISH},
               {QStringLiteral("&Database Settings..."), ID_PLAN_DATABASE_SETTINGS}}},
             ViewPopup(),
             {QStringLiteral("&Window"), 0,
              {{QStringLiteral("&New Window"), ID_WINDOW_NEW},
               {QStringLiteral("S&plit"), ID_WINDOW_SPLIT},
               {QStringLiteral("&Cascade"), ID_WINDOW_CASCADE},
               {QStringLiteral("&Tile"), ID_WINDOW_TILE_HORZ},
               {QStringLiteral("Ta&bs"), ID_WINDOW_TABS},
               {QStringLiteral("Close A&ll"), ID_WINDOW_CLOSE_ALL},
               kSeparator,
               {QStringLiteral("&Windows..."), ID_WINDOW_MANAGER}}},
             HelpPopup()}};
}

// One key for one command. A command may fill several rows, but a key sequence should appear in
// just one, because Qt treats a shortcut shared by two active actions as ambiguous and triggers
// neither.
struct Accelerator {
    QKeySequence keys;
    int command;
};

// Accelerator table 128.
inline std::vector<Accelerator> Accelerators() {
    // Undo, Redo, Cut, Copy and Paste have two rows each, such as Ctrl+Z and Alt+Backspace for
    // Undo. Whoever reads the table has to gather all keys of a command before setting them, as
    // QAction::setShortcut replaces the earlier key. F6 and Shift+F6 have no menu item, so this
    // table is the only place here that names them.
    return {{QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW},
            {QKeySequence(Qt::CTRL | Qt::Key_O), ID_FILE_OPEN},
            {QKeySequence(Qt::CTRL | Qt::Key_S), ID_FILE_SAVE},
            {QKeySequence(Qt::CTRL | Qt::Key_P), ID_FILE_PRINT},
            {QKeySequence(Qt::CTRL | Qt::Key_Z), ID_EDIT_UNDO},
            {QKeySequence(Qt::CTRL | Qt::Key_X), ID_EDIT_CUT},
            {QKeySequence(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY},
            {QKeySequence(Qt::CTRL | Qt::Key_V), ID_EDIT_PASTE},
            {QKeySequence(Qt::ALT | Qt::Key_Backspace), ID_EDIT_UNDO},
            {QKeySequence(Qt::CTRL | Qt::Key_Y), ID_EDIT_REDO},
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), ID_EDIT_REDO},
            {QKeySequence(Qt::SHIFT | Qt::Key_Delete), ID_EDIT_CUT},
            {QKeySequence(Qt::CTRL | Qt::Key_Insert), ID_EDIT_COPY},
            {QKeySequence(Qt::SHIFT | Qt::Key_Insert), ID_EDIT_PASTE},
            {QKeySequence(Qt::Key_F6), ID_NEXT_PANE},
            {QKeySequence(Qt::SHIFT | Qt::Key_F6), ID_PREV_PANE},
            {QKeySequence(Qt::Key_F5), ID_PLAN_SOLVE},
            {QKeySequence(Qt::Key_F1), ID_HELP_FINDER},
            // The platform's Quit key, beside the Exit item.
            {QKeySequence(Qt::CTRL | Qt::Key_Q), ID_APP_EXIT},
    };
}

// Check the command before using the text, which is null for a separator. The text is a bare
// pointer that the struct does not own, so give it a string literal, which lives as long as the
// program.
struct ToolbarButton {
    int command;  // 0 for a separator
    const char* text;
};

// Toolbar 129 ("Standard").
inline std::vector<ToolbarButton> StandardToolbar() {
    return {{ID_FILE_NEW, "New"},  {ID_FILE_OPEN, "Open"},   {ID_FILE_SAVE, "Save"},
            {0, nullptr},          {ID_EDIT_CUT, "Cut"},     {ID_EDIT_COPY, "Copy"},
            {ID_EDIT_PASTE, "Paste"}, {0, nullptr},          {ID_FILE_PRINT, "Print"},
            {0, nullptr},          {ID_APP_ABOUT, "About"}};
}

}  // namespace menus

// SPDX-License-Identifier: MIT
#pragma once
// Menus as data: popups of items, each item a text and a command number. The text
// may carry its accelerator after a tab ("&New\tCtrl+N"), as menus show it.
//
//   const platform::MenuTemplate kEditPlan{312, {{"Edit Plan", 0, {{"Add Production", 32784}}}}};
//   QMenu popup; platform::BuildPopupMenu(popup, kEditPlan.popups[0]);
//   const int command = platform::TrackPopupMenu(popup, screenPos, owner);
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace platform {

struct MenuItem {
    QString text;               // empty with command 0 and no popup: a separator
    int command = 0;
    std::vector<MenuItem> popup = {};

    bool IsSeparator() const { return text.isEmpty() && command == 0 && popup.empty(); }
    bool IsPopup() const { return !popup.empty(); }
};

struct MenuTemplate {
    int id;
    std::vector<MenuItem> popups;  // the top-level popups, in order
};

// Gives the action for an item; a caller that shares one action per command across
// menus and the toolbar returns its own, else a new action is made.
using ActionSource = std::function<QAction*(const MenuItem& item, QMenu& menu)>;

// Fills `menu` with the items of `popup` (recursively). Each action carries its
// command in data().
void BuildPopupMenu(QMenu& menu, const MenuItem& popup, const ActionSource& actionFor = {});
void BuildMenuBar(QMenuBar& bar, const MenuTemplate& menu, const ActionSource& actionFor = {});

// The actions of `menu` and its submenus that carry a command.
std::vector<QAction*> CommandActions(const QMenu& menu);

}  // namespace platform

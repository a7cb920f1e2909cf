// SPDX-License-Identifier: MIT
#include "platform/menu_template.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace platform {

// Turns menu data into Qt menus and reads the command actions back out of them. BuildMenuBar hands
// each top-level popup to BuildPopupMenu, which calls itself for nested popups. CommandActions
// follows the same nesting through the finished menus and keeps the actions whose data() holds a
// number other than 0.
void BuildPopupMenu(QMenu& menu, const MenuItem& popup, const ActionSource& actionFor) {
    menu.setTitle(popup.text);
    for (const MenuItem& item : popup.popup) {
        if (item.IsSeparator()) {
            menu.addSeparator();
        } else if (item.IsPopup()) {
            QMenu* sub = menu.addMenu(item.text);
            BuildPopupMenu(*sub, item, actionFor);
        } else {
            QAction* action = actionFor ? actionFor(item, menu) : nullptr;
            // An action from actionFor is added as it comes, so its data() must already hold the
            // command for CommandActions and TrackPopupMenu to find it. One made here belongs to
            // the menu.
            if (!action) {
                action = new QAction(item.text, &menu);
                action->setData(item.command);
            }
            menu.addAction(action);
        }
    }
}

void BuildMenuBar(QMenuBar& bar, const MenuTemplate& menu, const ActionSource& actionFor) {
    bar.clear();
    for (const MenuItem& popup : menu.popups) {
        QMenu* sub = bar.addMenu(popup.text);
        BuildPopupMenu(*sub, popup, actionFor);
    }
}

std::vector<QAction*> CommandActions(const QMenu& menu) {
    std::vector<QAction*> result;
    for (QAction* action : menu.actions()) {
        if (action->menu()) {
            auto sub = CommandActions(*action->menu());
            result.insert(result.end(), sub.begin(), sub.end());
        } else if (action->data().toInt() != 0) {
            result.push_back(action);
        }
    }
    return result;
}

}  // namespace platform

// SPDX-License-Identifier: MIT
#pragma once
// The plan tree (CLeftView): its texts and the context menus 312 and 313.
#include <QString>

#include "platform/menu_template.h"
#include "views/plan_view_colours.h"

inline constexpr int ID_ADD_PRODUCTION = 32784;
inline constexpr int ID_EDIT_PRODUCTION = 32785;

inline const QString kUntitledProductionLabel = QStringLiteral("Untitled");
inline const QString kMainWindowCaption = QStringLiteral("%1 - Tarnwick");

inline const platform::MenuTemplate kEditPlanMenu{
    312, {{QStringLiteral("Edit Plan"), 0, {{QStringLiteral("Add Production"), ID_ADD_PRODUCTION}}}}};
inline const platform::MenuTemplate kEditProductionMenu{
    313, {{QStringLiteral("Edit Production"), 0, {{QStringLiteral("Edit Production"), ID_EDIT_PRODUCTION}}}}};

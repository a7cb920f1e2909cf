// SPDX-License-Identifier: MIT
#pragma once
// The plan tree (CLeftView): its texts and the context menus 312 and 313.
#include <QString>

#include "platform/menu_template.h"
#include "views/plan_view_colours.h"

inline constexpr int ID_ADD_PRODUCTION = 32784;
inline constexpr int ID_EDIT_PRODUCTION = 32785;
// Added to the system's commands; kept clear of its numbers and of Solve (32790).
inline constexpr int ID_DELETE_PRODUCTION = 32800;
inline constexpr int ID_PLAN_MATERIALS = 32801;

inline const QString kUntitledProductionLabel = QStringLiteral("Untitled");
inline const QString kMainWindowCaption = QStringLiteral("%1 - Tarnwick");

inline const platform::MenuTemplate kEditPlanMenu{
    312,
    {{QStringLiteral("Edit Plan"), 0,
      {{QStringLiteral("Add Production"), ID_ADD_PRODUCTION}, {QStringLiteral("Materials..."), ID_PLAN_MATERIALS}}}}};
inline const platform::MenuTemplate kEditProductionMenu{
    313,
    {{QStringLiteral("Edit Production"), 0,
      {{QStringLiteral("Edit Production"), ID_EDIT_PRODUCTION},
       {QStringLiteral("Delete Production"), ID_DELETE_PRODUCTION}}}}};

// Asked before a production leaves the plan: its name and ID.
inline const QString kDeleteProductionQuestion = QStringLiteral("Delete production %1 (Production ID: %2)?");

// SPDX-License-Identifier: MIT
#pragma once
// The plan matrix (CTarnwickView): column titles and widths, the first row, and the
// "Edit" context menu 119.
#include <QString>

#include "platform/menu_template.h"
#include "views/plan_view_colours.h"

inline const QString kMatrixFirstColumnTitle = QStringLiteral(" ");
inline const QString kMatrixAvailableColumnTitle = QStringLiteral("Available Resources");
inline const QString kMatrixUnitProfitRow = QStringLiteral("Unit Profit");
inline constexpr int kMatrixColumnWidth = 100;
inline constexpr int kMatrixAvailableColumnWidth = 150;
inline constexpr int kMatrixProfitWidth = 5;  // "%5.2f"
inline constexpr int kMatrixAmountWidth = 4;  // "%4.2f"

inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_EDIT_REDO = 57644;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_PASTE = 57637;

// A block pasted into the matrix must fall on amounts and available amounts.
inline const char16_t kPasteOutsideMatrix[] = u"The pasted cells do not fit the plan matrix.";

inline const platform::MenuTemplate kEditContextMenu{
    119,
    {{QStringLiteral("Edit"), 0,
      {{QStringLiteral("Cu&t\tCtrl+X"), ID_EDIT_CUT},
       {QStringLiteral("&Copy\tCtrl+C"), ID_EDIT_COPY},
       {QStringLiteral("&Paste\tCtrl+V"), ID_EDIT_PASTE}}}}};

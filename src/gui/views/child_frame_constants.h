// SPDX-License-Identifier: MIT
#pragma once
// The plan window (CChildFrame): pane sizes, caption and the list-view style commands.
#include <QString>

inline constexpr int kTreePaneWidth = 300;
inline constexpr int kListPaneWidth = 500;
inline constexpr int kPaneHeight = 100;
// After the plan's name in the caption of a plan that Save may not write back.
inline const QString kReadOnlyCaptionMark = QStringLiteral(" (read-only)");

inline constexpr int ID_VIEW_SMALLICON = 59408;
inline constexpr int ID_VIEW_LARGEICON = 59409;
inline constexpr int ID_VIEW_LIST = 59410;
inline constexpr int ID_VIEW_DETAILS = 59411;
inline constexpr int ID_VIEW_LINEUP = 59412;
inline constexpr int ID_VIEW_BYNAME = 59413;

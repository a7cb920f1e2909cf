// SPDX-License-Identifier: MIT
#pragma once
// Command numbers of the application shell (menus 128 and 130, toolbar, accelerators),
// with those of the features that register their own commands.
#include "database/database_command_ids.h"
#include "solve/solve_command_ids.h"

inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_CLOSE = 57602;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_SAVE_AS = 57604;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_FILE_PRINT_PREVIEW = 57609;
// Writes the active plan's printout as a PDF file.
inline constexpr int ID_FILE_EXPORT_PDF = 32820;
inline constexpr int ID_FILE_MRU_FIRST = 57616;
inline constexpr int ID_FILE_MRU_LAST = 57631;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
// Opens the planner's guide in the desktop's browser (Help > Tarnwick Help, F1).
inline constexpr int ID_HELP_FINDER = 57667;
inline constexpr int ID_WINDOW_NEW = 57648;
inline constexpr int ID_WINDOW_SPLIT = 57653;
inline constexpr int ID_WINDOW_CASCADE = 57650;
inline constexpr int ID_WINDOW_TILE_HORZ = 57651;
// Closes every plan window, asking first about each unsaved plan.
inline constexpr int ID_WINDOW_CLOSE_ALL = 32850;
// Shows the plan windows as tabs again after Cascade or Tile.
inline constexpr int ID_WINDOW_TABS = 32851;
// The Window menu's list of plan windows: the first entry's command, one more for each.
inline constexpr int ID_WINDOW_FIRST_CHILD = 65280;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;
inline constexpr int ID_VIEW_AUTOARRANGE = 59397;
inline constexpr int ID_VIEW_CUSTOMIZE = 126;
inline constexpr int ID_WINDOW_MANAGER = 131;
inline constexpr int ID_VIEW_APPLOOK_FIRST = 205;
inline constexpr int ID_VIEW_APPLOOK_LAST = 219;


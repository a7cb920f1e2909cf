// SPDX-License-Identifier: MIT
#pragma once
// A production on the clipboard: tab-separated text that a spreadsheet pastes as cells
// (the production's values, then a row per ingredient), and our own format with every
// value exact, which a paste into any plan window reads back.
#include <QString>

class CTarnwickDoc;
class QMimeData;
namespace tarnwick {
struct Plan;
struct Production;
}

inline const QString kProductionMimeType = QStringLiteral("application/x-tarnwick-production");

// Puts `production` of `plan` on the clipboard in both forms. Each resource carries the
// amount the plan has available of it (as the Resource Details dialog fills it in), which
// a plan that lacks the resource takes over when the production is pasted into it.
void CopyProduction(const tarnwick::Production& production, const tarnwick::Plan& plan);

bool HoldsProduction(const QMimeData& data);

// Adds the production on the clipboard to the plan as one undo step, with the plan
// materials its ingredients bring. When its ID (or name) is the plan's already, asks for
// another one, checked as the Add Production dialog checks it; false when the user
// cancels or the data is not a production.
bool PasteProduction(CTarnwickDoc& doc, const QMimeData& data);

// SPDX-License-Identifier: MIT
#pragma once
// The colours all three plan views share: red text on pale yellow.
#include <QColor>

inline constexpr QRgb kPlanViewBackground = qRgb(255, 255, 218);  // colour reference 0xDAFFFF
inline constexpr QRgb kPlanViewText = qRgb(255, 0, 0);

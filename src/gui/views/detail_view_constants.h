// SPDX-License-Identifier: MIT
#pragma once
// The production detail page (CTkwView): window, font, margins and the five lines.
#include <QRect>
#include <QString>

#include "views/plan_view_colours.h"

inline constexpr int kDetailWindowId = 1110;
inline constexpr QRect kDetailWindowRect{0, 0, 500, 300};  // in the list view, not resized

inline const QString kDetailFontFace = QStringLiteral("Arial");
// Metric-compatible stand-in where Arial itself is not installed.
inline const QString kDetailFallbackFontFace = QStringLiteral("Liberation Sans");
inline constexpr int kDetailFontPoints = 11;

inline constexpr int kDetailLeftMargin = 5;
inline constexpr int kDetailFirstLineTop = 3;
inline constexpr int kDetailLineGap = 3;  // line step is the text height plus this

inline const QString kDetailNameLine = QStringLiteral("Production Name:  %1");
inline const QString kDetailIdLine = QStringLiteral("Production ID:  %1");
inline const QString kDetailPriceLine = QStringLiteral("Production Price:  %1");
inline const QString kDetailCostLine = QStringLiteral("Production Cost:  %1");
inline const QString kDetailBoundsLine =
    QStringLiteral("Minimum Number to Make:  %1     Maximum Number to Make:  %2");

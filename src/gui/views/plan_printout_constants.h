// SPDX-License-Identifier: MIT
#pragma once
// The printed plan's texts, font and colours.
#include <QString>
#include <QStringList>

inline const QString kPrintProductionsTitle = QStringLiteral("Productions");
inline const QStringList kPrintProductionColumns = {
    QStringLiteral("ID"),    QStringLiteral("Name"), QStringLiteral("Minimum"),     QStringLiteral("Maximum"),
    QStringLiteral("Price"), QStringLiteral("Cost"), QStringLiteral("Unit Profit"), QStringLiteral("Resources")};
inline const QString kPrintMatrixTitle = QStringLiteral("Plan Matrix");
// A band of the matrix's columns: its first and last production and their number.
inline const QString kPrintMatrixBandFormat = QStringLiteral(" (productions %1 to %2 of %3)");
inline const QString kPrintContinuedFormat = QStringLiteral(" (continued)");
// Page number and count.
inline const QString kPrintPageFormat = QStringLiteral("Page %1 of %2");
// When the printout was made, before the page number (English month names).
inline const QString kPrintMadeFormat = QStringLiteral("d MMM yyyy HH:mm");
inline const QString kPrintMadeSeparator = QStringLiteral("    ");
inline const QString kPrintFontFamily = QStringLiteral("Liberation Sans");
inline constexpr double kPrintFontPoints = 9;
inline constexpr double kPrintTitlePoints = 11;
inline constexpr double kPrintMostColumnWidthMm = 45;
inline constexpr unsigned kPrintRuleColour = 0xA0A0A0;
inline constexpr unsigned kPrintHeaderFill = 0xE8E8E8;
// Margins of the page, in millimetres; landscape suits the matrix's columns.
inline constexpr double kPrintMarginMm = 12;

// SPDX-License-Identifier: MIT
#pragma once
// Texts and colours of the solve result pane.
#include <QColor>
#include <QString>

#include "process/solver_texts.h"

namespace solve_result {

// SolveController makes this the dock's title. The dock's object name is a literal of its own
// there, so rewording the title leaves the name Qt saves dock layouts under unchanged.
inline const QString kPaneTitle = QStringLiteral("Solve Result");
// Names the shortcut key in words, so it has to change together with the key that Solve is bound
// to.
inline const QString kNotSolved = QStringLiteral("Not solved yet: Solve (F5) works out the best numbers to make.");
inline const QString kNoPlan = QStringLiteral("No plan is open.");
inline const QString kOutOfDate = QStringLiteral("Out of date: the plan changed since it was solved");
inline const QString kSolving = QStringLiteral("Solving...");
inline const QString kCancelling = QStringLiteral("Stopping...");
inline const QString kProgress = QStringLiteral("Solving for %1: %2 nodes, best profit %3, bound %4");
// The bound is %3 here but %4 in kProgress, because there is no profit to give. Chained arg()
// calls fill the lowest marker left, so each text needs its own list of arguments.
inline const QString kProgressNoPlan = QStringLiteral("Solving for %1: %2 nodes, no plan found yet, bound %3");
// The time a solve has taken, as the progress line gives it.
inline const QString kSeconds = QStringLiteral("%1 s");
// Takes whole minutes and the seconds left over, already split: 125 seconds is 2 and 5, giving "2
// min 5 s".
inline const QString kMinutes = QStringLiteral("%1 min %2 s");
inline const QString kCancel = QStringLiteral("Cancel");

// One text for each value of solve::Status; a value added there needs a text here. The two that
// end in a colon lead into the messages of Result::problems.
inline const QString kOptimal = QStringLiteral("Optimal plan.");
inline const QString kStoppedWithPlan = QStringLiteral("Solve stopped: the best plan found so far is shown.");
inline const QString kStoppedWithoutPlan = QStringLiteral("Solve stopped before any plan was found.");
inline const QString kInfeasible = QStringLiteral("No plan keeps every bound and material:");
inline const QString kNotSolvable = QStringLiteral("The plan cannot be solved:");
inline const QString kSolveFailed = QStringLiteral("The solve failed; the plan is unchanged.");
inline const QString kTotalProfit = QStringLiteral("Total profit: %1");
// The bound is an upper limit on the profit, not a profit reached: with a total of 900 and a bound
// of 950, a better plan could earn at most 50 more.
inline const QString kBound = QStringLiteral("No plan earns more than %1.");

// Long headers break in two so the tables keep their columns narrow.
inline const QString kShadowPrice = QStringLiteral("Shadow price\n(LP relaxation)");
inline const QString kReducedCost = QStringLiteral("Reduced cost\n(LP relaxation)");
inline const QString kUnitProfitRange = QStringLiteral("Unit profit\nrange");
inline const QString kAvailableRange = QStringLiteral("Available\nrange");
// The wordings for a solve::ValueRange, either side of which may be infinite: 2 and 5 read "2 to
// 5", an infinite high side "from 2", an infinite low side "up to 5", and both infinite "any".
inline const QString kRangeBoth = QStringLiteral("%1 to %2");
inline const QString kRangeFrom = QStringLiteral("from %1");
inline const QString kRangeUpTo = QStringLiteral("up to %1");
inline const QString kRangeAny = QStringLiteral("any");

// For example, 10 of a material available and a minimum of 6 units using 2 each: 12 are needed, so
// the two limits clash, yet dropping either one settles it.
inline const QString kConflict =
    QStringLiteral("These limits cannot all be met together; without any one of them the rest could be met "
                   "(allowing fractions of a unit):");
// One text for each ConflictLimit::Kind, all taking name, ID and limit in that order. Names come
// from the plan and may hold a percent sign and a digit; a single arg(name, id, limit) call does
// not replace markers inside the inserted name, while chained calls would.
inline const QString kConflictMaterial = QStringLiteral("Material %1 (ID %2): use no more than the %3 available");
inline const QString kConflictMinimum = QStringLiteral("Production %1 (ID %2): make at least the minimum of %3");
inline const QString kConflictMaximum = QStringLiteral("Production %1 (ID %2): make no more than the maximum of %3");
// The case of Result::wholeNumbersOnly, such as limits that leave room for 2.5 units but for
// neither 2 nor 3.
inline const QString kWholeNumbersOnly =
    QStringLiteral("Every limit can be met with fractions of a unit, but no whole numbers to make meet them all at "
                   "once.");
inline const QString kSaveCsv = QStringLiteral("Save as CSV...");
inline const QString kPrint = QStringLiteral("Print...");
inline const QString kPrintPreview = QStringLiteral("Print Preview...");
inline const QString kExportPdf = QStringLiteral("Export PDF...");
inline const QString kPrintName = QStringLiteral("%1 - Solve Result");
inline const QString kPrintProductions = QStringLiteral("Numbers to make");
inline const QString kPrintMaterials = QStringLiteral("Materials");
// Spells out for paper what "(LP relaxation)" means in the headers: the prices belong to the plan
// with fractions allowed, so they need not hold exactly for the whole numbers printed beside them.
inline const QString kPrintSensitivityNote =
    QStringLiteral("Reduced costs, shadow prices and ranges are those of the plan with whole numbers not required.");
inline const QString kBinding = QStringLiteral("Binding");

// A share is the use divided by the amount available: 45 used of 60 is 75%.
inline const QString kChartTitle = QStringLiteral("Material use, % of available");
inline const QString kUsedSeries = QStringLiteral("Used (% of available)");
// A bar's tooltip: name, ID, use, amount available and share.
inline const QString kBarToolTip = QStringLiteral("%1 (ID %2)\nUsed %3 of %4 available (%5%)");
// Each bar gets this many pixels, so that every material's ID stays readable; the
// chart scrolls when they do not fit.
inline constexpr int kChartRowHeight = 22;
inline constexpr int kChartFrameHeight = 110;

// Red, green and blue from 0 to 255: a pale yellow, a pale red and a medium blue. The two
// backgrounds are light so that dark text stays readable on them.
inline const QColor kOutOfDateBackground(255, 230, 150);
inline const QColor kBindingBackground(255, 205, 205);
inline const QColor kUsedBar(70, 120, 180);

}  // namespace solve_result

namespace what_if {

inline const QString kTitle = QStringLiteral("What-If");
inline const QString kVaryAvailable = QStringLiteral("Amount available of a material");
inline const QString kVaryUnitProfit = QStringLiteral("Unit profit of a production");
// The letter after & becomes the Alt shortcut, so it must differ between controls shown together:
// V, I, F, T, S, R and, for Copy, C.
inline const QString kVary = QStringLiteral("&Vary:");
inline const QString kWhich = QStringLiteral("&ID:");
inline const QString kFrom = QStringLiteral("&From:");
inline const QString kTo = QStringLiteral("&To:");
inline const QString kSteps = QStringLiteral("&Steps:");
inline const QString kRun = QStringLiteral("&Run");
// solve_result has a kCancel too, so code that opens both namespaces cannot use the bare name.
// WhatIfSweep opens this one and qualifies the other.
inline const QString kCancel = QStringLiteral("Cancel");
inline const QString kClose = QStringLiteral("Close");
inline const QString kIdle = QStringLiteral("Solves the plan again at each step; the plan itself is not changed.");
inline const QString kRunning = QStringLiteral("Solving step %1 of %2...");
inline const QString kStopping = QStringLiteral("Stopping...");
// Takes the steps solved, then those whose plan changed: 20 and 3 give "20 steps solved; the plan
// changes at 3 of them."
inline const QString kDone = QStringLiteral("%1 steps solved; the plan changes at %2 of them.");
inline const QString kStopped = QStringLiteral("Stopped after %1 of %2 steps.");
// Starts with a space because WhatIfSweep appends it to kDone or kStopped, and only when the count
// is above zero.
inline const QString kNoPlanSteps = QStringLiteral(" No plan is possible at %1 of them.");
inline const QString kFailed = QStringLiteral("The sweep failed: %1");
inline const QString kAxisAvailable = QStringLiteral("Amount available of %1");
inline const QString kAxisUnitProfit = QStringLiteral("Unit profit of %1");
inline const QString kAxisProfit = QStringLiteral("Total profit");
inline const QString kProfitSeries = QStringLiteral("Total profit");
inline const QString kChangeSeries = QStringLiteral("The plan changes");
inline const QString kNothingToVary = QStringLiteral("The plan has nothing of that kind to vary.");
inline const QString kStepValue = QStringLiteral("Value");
inline const QString kStepStatus = QStringLiteral("Status");
inline const QString kStepProfit = QStringLiteral("Total profit");
inline const QString kStepChanged = QStringLiteral("Plan changed");
inline const QString kYes = QStringLiteral("yes");
inline const QString kNo = QStringLiteral("no");
inline const QString kCopySteps = QStringLiteral("&Copy");
// Follows a name directly, hence the leading space: "Spring" becomes "Spring what-if.csv".
inline const QString kCsvNameSuffix = QStringLiteral(" what-if.csv");
// Takes the file, then the reason. The full stop is part of the text, so the reason should come
// without one.
inline const QString kWritingFailed = QStringLiteral("Writing %1 failed: %2.");
inline const QString kTipValue = QStringLiteral("%1: %2");
inline const QString kTipProfit = QStringLiteral("Total profit: %1");
inline const QString kTipNoPlan = QStringLiteral("No plan: %1");
// The first step has none before it to be compared with, so it gets a wording apart from the
// changed and unchanged ones.
inline const QString kTipFirst = QStringLiteral("The first step.");
inline const QString kTipChanged = QStringLiteral("The numbers to make change here.");
inline const QString kTipSame = QStringLiteral("The same numbers to make as the step before.");

}  // namespace what_if

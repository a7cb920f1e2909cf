// SPDX-License-Identifier: MIT
#pragma once
// Texts and colours of the solve result pane.
#include <QColor>
#include <QString>

namespace solve_result {

inline const QString kPaneTitle = QStringLiteral("Solve Result");
inline const QString kNotSolved = QStringLiteral("Not solved yet: Solve (F5) works out the best numbers to make.");
inline const QString kNoPlan = QStringLiteral("No plan is open.");
inline const QString kOutOfDate = QStringLiteral("Out of date: the plan changed since it was solved");
inline const QString kSolving = QStringLiteral("Solving...");
inline const QString kCancelling = QStringLiteral("Stopping...");
inline const QString kProgress = QStringLiteral("Solving: %1 nodes, best profit %2, bound %3");
inline const QString kProgressNoPlan = QStringLiteral("Solving: %1 nodes, no plan found yet");
inline const QString kCancel = QStringLiteral("Cancel");

inline const QString kOptimal = QStringLiteral("Optimal plan.");
inline const QString kStoppedWithPlan = QStringLiteral("Solve stopped: the best plan found so far is shown.");
inline const QString kStoppedWithoutPlan = QStringLiteral("Solve stopped before any plan was found.");
inline const QString kInfeasible = QStringLiteral("No plan keeps every bound and material:");
inline const QString kNotSolvable = QStringLiteral("The plan cannot be solved:");
inline const QString kSolveFailed = QStringLiteral("The solve failed; the plan is unchanged.");
inline const QString kSolverNotFound = QStringLiteral("The solver program tarnwick-cli was not found (looked for %1).");
inline const QString kSolverNotStarted = QStringLiteral("The solver program %1 could not be started: %2");
inline const QString kSolverCrashed = QStringLiteral("The solver ended abnormally (signal %1, %2).");
inline const QString kSolverUnreadable = QStringLiteral("The solver's answer could not be read.");
inline const QString kSolverRefused = QStringLiteral("The solver could not solve the plan (status %1): %2");
inline const QString kSolverUnknownStatus = QStringLiteral("The solver ended with status %1, which does not say how the solve went.");
inline const QString kPlanNotHandedOver = QStringLiteral("The plan could not be handed to the solver: %1");
inline const QString kTotalProfit = QStringLiteral("Total profit: %1");
inline const QString kBound = QStringLiteral("No plan earns more than %1.");

inline const QString kShadowPrice = QStringLiteral("Shadow price (LP relaxation)");
inline const QString kReducedCost = QStringLiteral("Reduced cost (LP relaxation)");
inline const QString kBinding = QStringLiteral("Binding");

inline const QString kChartTitle = QStringLiteral("Material use against availability");
inline const QString kChartTitlePart = QStringLiteral("Material use against availability (first %1 of %2)");
inline const QString kUsedSeries = QStringLiteral("Used");
inline const QString kAvailableSeries = QStringLiteral("Available");
// More bars than this cannot be told apart in the pane.
inline constexpr int kChartMaterials = 30;

inline const QColor kOutOfDateBackground(255, 230, 150);
inline const QColor kBindingBackground(255, 205, 205);

}  // namespace solve_result

// SPDX-License-Identifier: MIT
#pragma once
// What the application says of a solver process that gave no answer.
#include <QString>

namespace solve_result {

// Holds the user-facing sentences for a solver process that gave no usable answer, as templates
// whose numbered places are filled in through QString::arg.
inline const QString kSolverNotFound = QStringLiteral("The solver program tarnwick-cli was not found (looked for %1).");
inline const QString kSolverNotStarted = QStringLiteral("The solver program %1 could not be started: %2");
// A reworded text must keep its numbered places: an arg call that finds no place leaves the text
// as it is and logs a warning.
inline const QString kSolverCrashed = QStringLiteral("The solver ended abnormally (signal %1, %2).");
inline const QString kSolverUnreadable = QStringLiteral("The solver's answer could not be read.");
inline const QString kSolverRefused = QStringLiteral("The solver could not solve the plan (status %1): %2");
inline const QString kSolverUnknownStatus = QStringLiteral("The solver ended with status %1, which does not say how the solve went.");
inline const QString kPlanNotHandedOver = QStringLiteral("The plan could not be handed to the solver: %1");

}  // namespace solve_result

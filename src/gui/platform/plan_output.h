// SPDX-License-Identifier: MIT
#pragma once
// What is written from a plan (a printout, a picture, its result as CSV) holds the
// plan's IDs, names and numbers: it is no more readable than the plan file, and never
// written over it.
#include <QString>

class QFileDevice;

namespace platform {

// Narrows the permissions of `file`, open for writing (a QSaveFile's temporary), to
// those of the plan file at `planPath`; without a plan file (a plan never saved)
// nothing changes.
void NoWiderThanPlan(QFileDevice& file, const QString& planPath);

// Whether writing `output` would replace the plan file at `planPath`: the same file
// by device and inode, however it is named or linked.
bool IsPlanFile(const QString& output, const QString& planPath);

// The reason a write over the plan file is refused, after "Writing PATH failed: ".
inline const QString kOutputIsPlanFile = QStringLiteral("it is the plan file itself");

}  // namespace platform

// SPDX-License-Identifier: MIT
#include "solve/solver_program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "gui_build_config.h"

namespace solve {

namespace {

bool IsProgram(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

bool IsInside(const QString& path, const QString& folder) {
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    return !canonicalFolder.isEmpty() && !canonicalPath.isEmpty() &&
           (canonicalPath == canonicalFolder || canonicalPath.startsWith(canonicalFolder + u'/'));
}

}  // namespace

QString& SolverProgramForTests() {
    static QString program;
    return program;
}

QString FindSolverProgram(QStringList* searched) {
    if (!SolverProgramForTests().isEmpty()) return SolverProgramForTests();
    const QString name = QStringLiteral("tarnwick-cli");
    const QString applicationFolder = QCoreApplication::applicationDirPath();
    QStringList candidates{QDir(applicationFolder).filePath(name)};
    // A build's application and tests use the tarnwick-cli built with them, never
    // an older installed one.
    if (IsInside(applicationFolder, QStringLiteral(TARNWICK_BUILD_DIR)))
        candidates << QStringLiteral(TARNWICK_BUILD_SOLVER_PROGRAM);
    candidates << QDir(QStringLiteral(TARNWICK_INSTALL_BINDIR)).filePath(name);
    for (const QString& candidate : candidates)
        if (IsProgram(candidate)) return candidate;
    if (searched) *searched = candidates;
    return QString();
}

}  // namespace solve

// SPDX-License-Identifier: MIT
#include "solve/solver_program.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "gui_build_config.h"

namespace solve {

namespace {

bool IsProgram(const QString& path) {
    const QFileInfo info(path);
    // Folders usually carry the execute bit as well, so that bit alone would let a folder pass as
    // a program.
    return info.isFile() && info.isExecutable();
}

bool IsInside(const QString& path, const QString& folder) {
    // Canonical paths resolve symbolic links and are empty for a path that does not exist, which
    // counts as not inside. The added slash keeps "/build-old" from matching "/build".
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    return !canonicalFolder.isEmpty() && !canonicalPath.isEmpty() &&
           (canonicalPath == canonicalFolder || canonicalPath.startsWith(canonicalFolder + u'/'));
}

}  // namespace

void PrepareSolverProcess(QProcess& process) {
    process.setStandardInputFile(QProcess::nullDevice());
    // Taken before the fork, so that the child can compare its parent with it.
    const pid_t application = getpid();
    process.setChildProcessModifier([application] {
        // The solver must not outlive the application, even one that is killed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The application may have died before prctl took effect; no death signal would come then,
        // so the child leaves by itself.
        if (getppid() != application) _exit(127);
        // Cancel reaches the solver as SIGINT, whatever the application blocks.
        sigset_t interrupt;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, SIGINT);
        sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
    });
}

// A path set through this reference is used as it is, without a check; an empty one means the
// usual search.
QString& SolverProgramForTests() {
    static QString program;
    return program;
}

// The first candidate that is a program wins: beside the application, then the build's, then the
// installed one. `searched` is filled only when none is found.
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

bool InterruptSolverProcess(QProcess& process) {
    const qint64 pid = process.processId();
    // The ID is 0 when no process runs, and kill() with 0 would signal the application's own
    // process group.
    if (pid <= 0) return false;
    ::kill(static_cast<pid_t>(pid), SIGINT);
    return true;
}

void EndSolverProcess(QProcess*& process, QObject* receiver) {
    if (!process) return;
    // Disconnected first, so that the kill does not reach the receiver as an ordinary end. The
    // wait has no time limit, since SIGKILL cannot be ignored.
    process->disconnect(receiver);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(-1);
    }
    delete process;
    process = nullptr;
}

}  // namespace solve

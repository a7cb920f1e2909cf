// SPDX-License-Identifier: MIT
#include "process/solver_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <limits>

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

const QString kHandoverPrefix = QStringLiteral("tarnwick-solve-");

// The process a hand-over folder's name gives; 0 when the name is not one of ours.
pid_t HandoverOwner(const QString& name) {
    if (!name.startsWith(kHandoverPrefix)) return 0;
    const qsizetype end = name.indexOf(u'-', kHandoverPrefix.size());
    if (end < 0) return 0;
    bool ok = false;
    const qlonglong pid = name.mid(kHandoverPrefix.size(), end - kHandoverPrefix.size()).toLongLong(&ok);
    return ok && pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(pid) : 0;
}

// Removes the folder `name` inside the open folder `parent` with everything in it.
// Links are removed as links, never followed, and a folder that is not this user's
// is left alone. The folders are our own hand-over folders, a level or two deep.
bool RemoveFolder(int parent, const char* name, int depth) {
    if (depth > 8) return false;
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat folder {};
    if (::fstat(fd, &folder) != 0 || folder.st_uid != ::getuid()) {
        ::close(fd);
        return false;
    }
    DIR* entries = ::fdopendir(fd);
    if (!entries) {
        ::close(fd);
        return false;
    }
    bool removed = true;
    while (const dirent* entry = ::readdir(entries)) {
        const char* child = entry->d_name;
        if (std::strcmp(child, ".") == 0 || std::strcmp(child, "..") == 0) continue;
        struct stat info {};
        if (::fstatat(fd, child, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            removed = false;
            continue;
        }
        if (S_ISDIR(info.st_mode)) removed = RemoveFolder(fd, child, depth + 1) && removed;
        else removed = ::unlinkat(fd, child, 0) == 0 && removed;
    }
    ::closedir(entries);
    return removed && ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

}  // namespace

std::unique_ptr<QTemporaryDir> NewHandoverFolder() {
    return std::make_unique<QTemporaryDir>(QDir(QDir::tempPath())
                                               .filePath(kHandoverPrefix + QString::number(::getpid()) +
                                                         QStringLiteral("-XXXXXX")));
}

int ClearLeftHandoverFolders() {
    const QString tempPath = QDir::tempPath();
    const int temp = ::open(QFile::encodeName(tempPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (temp < 0) return 0;
    int cleared = 0;
    const QStringList names =
        QDir(tempPath).entryList({kHandoverPrefix + u'*'}, QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const pid_t owner = HandoverOwner(name);
        // Only a process that is gone: a live one (or one we may not signal) may be
        // handing a plan over right now.
        if (owner == 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
        if (RemoveFolder(temp, QFile::encodeName(name).constData(), 0)) ++cleared;
    }
    ::close(temp);
    return cleared;
}

void PrepareSolverProcess(QProcess& process) {
    process.setStandardInputFile(QProcess::nullDevice());
    const pid_t application = getpid();
    process.setChildProcessModifier([application] {
        // The solver must not outlive the application, even one that is killed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != application) _exit(127);
        // Cancel reaches the solver as SIGINT, whatever the application blocks.
        sigset_t interrupt;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, SIGINT);
        sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
    });
}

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

bool InterruptSolverProcess(QProcess& process) {
    const qint64 pid = process.processId();
    if (pid <= 0) return false;
    ::kill(static_cast<pid_t>(pid), SIGINT);
    return true;
}

void EndSolverProcess(QProcess*& process, QObject* receiver) {
    if (!process) return;
    process->disconnect(receiver);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(-1);
    }
    delete process;
    process = nullptr;
}

}  // namespace solve

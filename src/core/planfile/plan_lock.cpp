// SPDX-License-Identifier: MIT
#include "planfile/plan_lock.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <pwd.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "text/text_file.h"

namespace tarnwick {
namespace {

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string UserName() {
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) return entry->pw_name;
    if (const char* user = std::getenv("USER")) return user;
    return std::to_string(::getuid());
}

// A line of a file under /proc, which never waits.
std::string ProcLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string BootId() { return ProcLine("/proc/sys/kernel/random/boot_id"); }

std::string ProgramName(const std::string& pid) { return ProcLine("/proc/" + pid + "/comm"); }

// Field 22 of /proc/PID/stat, after the program's name in parentheses (which may
// hold anything, parentheses too).
std::string StartTicks(const std::string& pid) {
    const std::string stat = ProcLine("/proc/" + pid + "/stat");
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return {};
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i)
        if (!(fields >> field)) return {};
    return field;
}

std::string PidNamespace() {
    char link[128] = {};
    const ssize_t n = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
    return n > 0 ? std::string(link, static_cast<size_t>(n)) : std::string();
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Holds no line break, so that a record reads back field by field.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// An owner record is short; a larger file is no record of ours.
constexpr size_t kLockFileLimit = 16384;

LockCheck ReadLock(TextView lockPath, SmallFile& file) {
    LockCheck check;
    switch (ReadSmallFile(lockPath, kLockFileLimit, file)) {
    case SmallFileOutcome::Absent:
        check.state = LockState::Free;
        return check;
    case SmallFileOutcome::Refused:
        check.state = LockState::HeldByOther;
        return check;
    case SmallFileOutcome::Read:
        break;
    }
    const auto owner = ParseOwner(file.bytes);
    if (!owner) {
        check.state = LockState::HeldByOther;
        return check;
    }
    check.owner = *owner;
    if (IsThisProcess(*owner)) check.state = LockState::Ours;
    else check.state = OwnerIsAlive(*owner) ? LockState::HeldByOther : LockState::Stale;
    return check;
}

// Removes the stale lock `seen` while holding an exclusive flock on it, and only if the
// name still leads to that very file with that very record. Every taker goes through
// here, so of several replacing it at once one removes it; the others find another file
// (or none) at the name and go round again, where only one O_EXCL create can succeed.
// Renaming it aside instead could put a lock taken meanwhile back over a newer one.
// Returns the system's error when the file was there to remove and could not be
// removed (another user's lock in a sticky folder, a folder we may not write), else 0.
int RemoveStaleLock(const Text& lockPath, const SmallFile& seen) {
    const std::string native = NativePath(lockPath);
    const int fd = ::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat opened {};
    struct stat named {};
    bool same = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                static_cast<uint64_t>(opened.st_dev) == seen.device && static_cast<uint64_t>(opened.st_ino) == seen.inode &&
                static_cast<uint64_t>(opened.st_size) == seen.bytes.size() && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (same) {
        // Read again under the flock: an inode number can come back for a new lock.
        std::string bytes(seen.bytes.size(), '\0');
        same = ::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) && bytes == seen.bytes &&
               ::lstat(native.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
    }
    const int err = same && ::unlink(native.c_str()) != 0 && errno != ENOENT ? errno : 0;
    ::close(fd);
    return err;
}

}  // namespace

LockOwner ThisProcessOwner() {
    // Read each time: a child forked since has a start of its own.
    return {UserName(), HostName(), static_cast<long long>(::getpid()), UtcNow(), BootId(),
            ProgramName("self"),  StartTicks("self"), PidNamespace()};
}

bool IsThisProcess(const LockOwner& owner) {
    static const std::string host = HostName();
    static const std::string boot = BootId();
    static const std::string pidNamespace = PidNamespace();
    const bool sameBoot = !owner.bootId.empty() && owner.bootId == boot;
    return owner.pid == static_cast<long long>(::getpid()) && (sameBoot || owner.host == host) &&
           (owner.bootId.empty() || sameBoot) && (owner.pidNamespace.empty() || owner.pidNamespace == pidNamespace);
}

bool OwnerIsAlive(const LockOwner& owner) {
    // The boot ID is this boot's only on this machine, whatever it was called then;
    // another boot's may be another machine's, still running.
    if ((owner.bootId.empty() || owner.bootId != BootId()) && owner.host != HostName()) return true;
    return OwnerIsAliveOnThisMachine(owner);
}

bool OwnerIsAliveOnThisMachine(const LockOwner& owner) {
    if (!owner.bootId.empty() && owner.bootId != BootId()) return false;  // restarted since
    // A container on this machine has a process list of its own.
    if (!owner.pidNamespace.empty() && owner.pidNamespace != PidNamespace()) return true;
    if (owner.pid <= 0 || owner.pid > std::numeric_limits<pid_t>::max()) return false;
    if (::kill(static_cast<pid_t>(owner.pid), 0) != 0 && errno != EPERM) return false;
    // The number may since have been handed to another process. What cannot be read
    // (another user's process under a private /proc) counts as the same.
    const std::string pid = std::to_string(owner.pid);
    if (!owner.started.empty()) {
        const std::string started = StartTicks(pid);
        if (!started.empty() && started != owner.started) return false;
    }
    if (!owner.program.empty()) {
        const std::string program = ProgramName(pid);
        if (!program.empty() && program != owner.program) return false;
    }
    return true;
}

std::string DescribeOwner(const LockOwner& owner) {
    std::string text = owner.user.empty() ? std::string("an unknown user") : owner.user;
    if (!owner.host.empty()) text += " on " + owner.host;
    if (owner.pid > 0) text += " (process " + std::to_string(owner.pid) + ")";
    if (!owner.time.empty()) text += " since " + owner.time;
    return text;
}

std::string FormatOwner(const LockOwner& owner) {
    return "user=" + OneLine(owner.user) + "\nhost=" + OneLine(owner.host) + "\npid=" + std::to_string(owner.pid) +
           "\ntime=" + OneLine(owner.time) + "\nboot=" + OneLine(owner.bootId) + "\nprogram=" + OneLine(owner.program) +
           "\nstarted=" + OneLine(owner.started) + "\npidns=" + OneLine(owner.pidNamespace) + "\n";
}

std::optional<LockOwner> ParseOwner(std::string_view text) {
    LockOwner owner;
    bool pidSeen = false;
    while (!text.empty()) {
        const size_t lineEnd = text.find('\n');
        std::string_view line = text.substr(0, lineEnd);
        text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        // A CR inside a line reads as the formatter writes it, so a record reads back as read.
        if (key == "user") owner.user = OneLine(std::string(value));
        else if (key == "host") owner.host = OneLine(std::string(value));
        else if (key == "time") owner.time = OneLine(std::string(value));
        else if (key == "boot") owner.bootId = OneLine(std::string(value));
        else if (key == "program") owner.program = OneLine(std::string(value));
        else if (key == "started") owner.started = OneLine(std::string(value));
        else if (key == "pidns") owner.pidNamespace = OneLine(std::string(value));
        else if (key == "pid") {
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), owner.pid);
            pidSeen = error == std::errc() && end == value.data() + value.size() && owner.pid > 0;
        }
    }
    if (!pidSeen || owner.host.empty()) return std::nullopt;
    return owner;
}

Text LockPathFor(TextView planPath) {
    const size_t slash = planPath.find_last_of(u"/\\");
    const size_t nameAt = slash == TextView::npos ? 0 : slash + 1;
    Text lock(planPath.substr(0, nameAt));
    lock += u".~lock.";
    lock += planPath.substr(nameAt);
    lock += u'#';
    return lock;
}

LockCheck CheckPlanLock(TextView planPath) {
    SmallFile file;
    return ReadLock(LockPathFor(planPath), file);
}

bool TakePlanLock(TextView planPath, std::string* error, LockCheck* found) {
    const Text lockPath = LockPathFor(planPath);
    const std::string native = NativePath(lockPath);
    const std::string record = FormatOwner(ThisProcessOwner());
    std::optional<LockCheck> first;
    std::string failure;
    // A stale lock is removed under its flock and the lock created afresh, as exclusively as a
    // free one; the rounds end once a process holds it.
    for (int round = 0; round < 4; ++round) {
        // Never through a link: the lock's name is anybody's to put one at.
        const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const bool written = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
            const int err = errno;
            ::close(fd);
            if (!first) first = LockCheck{};
            if (found) *found = *first;
            if (written) return true;
            ::unlink(native.c_str());
            if (error) *error = std::strerror(err);
            return false;
        }
        if (errno != EEXIST) {
            failure = std::strerror(errno);
            break;
        }
        SmallFile seen;
        const LockCheck check = ReadLock(lockPath, seen);
        if (!first) first = check;
        if (check.state == LockState::Ours) {
            if (found) *found = *first;
            return true;
        }
        if (check.state == LockState::HeldByOther) {
            if (found) *found = check;
            if (error) *error = "locked by " + DescribeOwner(check.owner);
            return false;
        }
        if (check.state == LockState::Stale) {
            if (const int err = RemoveStaleLock(lockPath, seen)) {
                if (found) *found = check;
                if (error) *error = std::strerror(err);
                return false;
            }
        }
    }
    if (found) *found = first.value_or(LockCheck{});
    if (error) *error = failure.empty() ? std::string("the lock file keeps changing") : failure;
    return false;
}

void ReleasePlanLock(TextView planPath) {
    if (CheckPlanLock(planPath).state == LockState::Ours) ::unlink(NativePath(LockPathFor(planPath)).c_str());
}

}  // namespace tarnwick

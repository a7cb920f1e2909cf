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

std::string BootId() {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id;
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

std::optional<std::string> ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    char buffer[1024];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        // An owner record is short; a huge file is no record of ours.
        if (text.size() > 16384) return std::nullopt;
    }
    return text;
}

}  // namespace

LockOwner ThisProcessOwner() {
    return {UserName(), HostName(), static_cast<long long>(::getpid()), UtcNow(), BootId()};
}

bool IsThisProcess(const LockOwner& owner) {
    static const std::string host = HostName();
    static const std::string boot = BootId();
    return owner.pid == static_cast<long long>(::getpid()) && owner.host == host &&
           (owner.bootId.empty() || owner.bootId == boot);
}

bool OwnerIsAlive(const LockOwner& owner) {
    if (owner.host != HostName()) return true;
    if (!owner.bootId.empty() && owner.bootId != BootId()) return false;
    if (owner.pid <= 0 || owner.pid > std::numeric_limits<pid_t>::max()) return false;
    return ::kill(static_cast<pid_t>(owner.pid), 0) == 0 || errno == EPERM;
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
           "\ntime=" + OneLine(owner.time) + "\nboot=" + OneLine(owner.bootId) + "\n";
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
    LockCheck check;
    const auto text = ReadSmallFile(NativePath(LockPathFor(planPath)));
    if (!text) {
        const bool absent = ::access(NativePath(LockPathFor(planPath)).c_str(), F_OK) != 0 && errno == ENOENT;
        check.state = absent ? LockState::Free : LockState::HeldByOther;
        return check;
    }
    const auto owner = ParseOwner(*text);
    if (!owner) {
        check.state = LockState::HeldByOther;
        return check;
    }
    check.owner = *owner;
    if (IsThisProcess(*owner)) check.state = LockState::Ours;
    else check.state = OwnerIsAlive(*owner) ? LockState::HeldByOther : LockState::Stale;
    return check;
}

bool TakePlanLock(TextView planPath, std::string* error) {
    const Text lockPath = LockPathFor(planPath);
    const std::string record = FormatOwner(ThisProcessOwner());
    const std::string native = NativePath(lockPath);
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const bool written = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
        const int err = errno;
        ::close(fd);
        if (written) return true;
        ::unlink(native.c_str());
        if (error) *error = std::strerror(err);
        return false;
    }
    if (errno != EEXIST) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    const LockCheck check = CheckPlanLock(planPath);
    if (check.state == LockState::HeldByOther) {
        if (error) *error = "locked by " + DescribeOwner(check.owner);
        return false;
    }
    SafeFileWriter file;
    if (file.Open(lockPath) && file.Write(record.data(), record.size()) && file.Commit()) return true;
    if (error) *error = file.Error();
    return false;
}

void ReleasePlanLock(TextView planPath) {
    if (CheckPlanLock(planPath).state == LockState::Ours) ::unlink(NativePath(LockPathFor(planPath)).c_str());
}

}  // namespace tarnwick

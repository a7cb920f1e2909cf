// SPDX-License-Identifier: MIT
#include "text/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

namespace tarnwick {

std::string NativePath(TextView path) { return ToUtf8(path); }

SafeFileWriter::~SafeFileWriter() { Abort(); }

bool SafeFileWriter::Fail(int err) {
    if (error_.empty()) error_ = std::strerror(err);
    Abort();
    return false;
}

SafeFileOptions NoWiderThan(TextView path) {
    SafeFileOptions options;
    struct stat st {};
    if (::stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode)) options.widestMode = st.st_mode & 0777;
    return options;
}

bool SameFile(TextView a, TextView b) {
    struct stat first {};
    struct stat second {};
    return ::stat(NativePath(a).c_str(), &first) == 0 && ::stat(NativePath(b).c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool SafeFileWriter::Open(TextView path, const SafeFileOptions& options) {
    Abort();
    error_.clear();
    direct_ = false;
    commitMode_ = -1;
    target_ = NativePath(path);
    const mode_t widest = static_cast<mode_t>(options.widestMode) & 0777;
    struct stat st {};
    bool replacing = false;  // a regular file, whose permissions the new one keeps
    bool replaceName = options.replaceName;
    // Another user's link at the name leads wherever they chose: it is not followed.
    if (!replaceName && options.replaceUnlessOwn && ::lstat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISDIR(st.st_mode) && st.st_uid != ::geteuid())
        replaceName = true;
    if (replaceName) {
        // Only a regular file is replaced as a file; a link, a pipe or a device in
        // its place is removed by the rename, never written through.
        if (::lstat(target_.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
            replacing = S_ISREG(st.st_mode);
        }
    } else if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
        if (!S_ISREG(st.st_mode)) {
            // A device or a pipe takes the bytes as they come: there is no file to
            // replace, and renaming over it would put a plain file in its place.
            // Without a reader a pipe fails at once (ENXIO) instead of waiting.
            fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd_ < 0) return Fail(errno);
            const int flags = ::fcntl(fd_, F_GETFL);
            if (flags >= 0) (void)::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
            direct_ = true;
            return true;
        }
        replacing = true;
        // A link to a file stays a link: the file it points to is the one replaced.
        if (char* real = ::realpath(target_.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
    }
    const auto slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    // A file that may not be written to is not replaced behind its owner's back.
    if (replacing && ::access(target_.c_str(), W_OK) != 0) return Fail(errno);
    // Created no wider than it will be, so that nobody reads it while it is written:
    // the permissions of the file it replaces (which the umask may narrow until
    // Commit sets them), or for a new file what the umask gives.
    mode_t createMode = 0666 & widest;
    if (replacing) {
        createMode = st.st_mode & widest;
        commitMode_ = static_cast<int>((st.st_mode & 07000) | createMode);
    }
    std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    // The temporary's name must stay within the file system's limit even when the target's does not leave room.
    if (base.size() > 200) base.resize(200);
    std::random_device device;
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp_ = folder + "." + base + ".tmp" + std::to_string(device() % 1000000u);
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        if (fd_ >= 0) return true;
        if (errno != EEXIST) break;
    }
    const int err = errno;
    temp_.clear();
    return Fail(err);
}

bool SafeFileWriter::Write(const void* data, size_t size) {
    if (fd_ < 0) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(errno);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool SafeFileWriter::Prepare() {
    if (prepared_) return true;
    if (fd_ < 0) return false;
    const int fd = fd_;
    fd_ = -1;
    if (!direct_) {
        // The permissions of the file being replaced, which the umask may have
        // narrowed at creation.
        if (commitMode_ >= 0) (void)::fchmod(fd, static_cast<mode_t>(commitMode_));
        if (::fsync(fd) != 0) {
            const int err = errno;
            ::close(fd);
            return Fail(err);
        }
    }
    if (::close(fd) != 0) return Fail(errno);
    prepared_ = true;
    return true;
}

bool SafeFileWriter::Commit() {
    if (!Prepare()) return false;
    prepared_ = false;
    if (direct_) return true;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(errno);
    temp_.clear();
    const auto slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

void SafeFileWriter::Abort() {
    prepared_ = false;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

SmallFileOutcome ReadSmallFile(TextView path, size_t limit, SmallFile& file) {
    file = {};
    const int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? SmallFileOutcome::Absent : SmallFileOutcome::Refused;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= limit;
    if (ok) {
        file.device = static_cast<uint64_t>(st.st_dev);
        file.inode = static_cast<uint64_t>(st.st_ino);
        file.bytes.resize(static_cast<size_t>(st.st_size));
        size_t have = 0;
        // One byte beyond the limit tells a file that grew since fstat.
        char more = 0;
        for (;;) {
            const bool full = have == file.bytes.size();
            const ssize_t n = full ? ::read(fd, &more, 1) : ::read(fd, file.bytes.data() + have, file.bytes.size() - have);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            if (full) {
                if (file.bytes.size() >= limit) {
                    ok = false;
                    break;
                }
                file.bytes.push_back(more);
            }
            have += full ? 1 : static_cast<size_t>(n);
        }
        file.bytes.resize(have);
    }
    ::close(fd);
    if (!ok) file = {};
    return ok ? SmallFileOutcome::Read : SmallFileOutcome::Refused;
}

}  // namespace tarnwick

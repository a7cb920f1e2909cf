// SPDX-License-Identifier: MIT
#include "text/text_file.h"

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <random>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

#include "text/sanitizer.h"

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

namespace {
constexpr size_t kWriteBuffer = size_t{1} << 16;
}  // namespace

bool Utf16FileWriter::Open(TextView path, const SafeFileOptions& options) {
    buffer_.resize(kWriteBuffer);
    used_ = 0;
    ok_ = file_.Open(path, options);
    if (ok_) {
        buffer_[used_++] = 0xFF;
        buffer_[used_++] = 0xFE;
    }
    return ok_;
}

void Utf16FileWriter::Flush() {
    if (ok_ && used_ > 0) ok_ = file_.Write(buffer_.data(), used_);
    used_ = 0;
}

template <typename Char>
void Utf16FileWriter::Append(const Char* text, size_t size) {
    while (ok_ && size > 0) {
        // Every unit takes at most four bytes (a line feed becomes CR LF).
        if (buffer_.size() - used_ < 4) Flush();
        const size_t room = (buffer_.size() - used_) / 4;
        const size_t take = size < room ? size : room;
        unsigned char* out = buffer_.data() + used_;
        for (size_t i = 0; i < take; ++i) {
            const auto unit = static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(text[i]));
            if (unit == u'\n') {
                *out++ = '\r';
                *out++ = 0;
            }
            *out++ = static_cast<unsigned char>(unit & 0xFF);
            *out++ = static_cast<unsigned char>(unit >> 8);
        }
        used_ = static_cast<size_t>(out - buffer_.data());
        text += take;
        size -= take;
    }
}

void Utf16FileWriter::Write(TextView text) { Append(text.data(), text.size()); }

void Utf16FileWriter::Write(std::string_view ascii) { Append(ascii.data(), ascii.size()); }

bool Utf16FileWriter::Prepare() {
    Flush();
    if (!ok_ || !file_.Prepare()) {
        file_.Abort();
        ok_ = false;
        return false;
    }
    return true;
}

bool Utf16FileWriter::Commit() {
    if (!Prepare()) return false;
    ok_ = false;  // one Open, one Commit
    return file_.Commit();
}

namespace {
constexpr size_t kReadBuffer = size_t{1} << 18;

// The read buffer comes straight from the system: asking the general heap for it
// makes the heap first sort every small block freed since, and a large plan just
// closed leaves a million of them.
char16_t* NewReadBuffer() {
#ifdef TARNWICK_ADDRESS_SANITIZER
    return new char16_t[kReadBuffer / 2];
#else
    void* pages = ::mmap(nullptr, kReadBuffer, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    return static_cast<char16_t*>(pages);
#endif
}

}  // namespace

void Utf16LineReader::ReleaseBuffer::operator()(char16_t* units) const noexcept {
#ifdef TARNWICK_ADDRESS_SANITIZER
    delete[] units;
#else
    ::munmap(units, kReadBuffer);
#endif
}

Utf16LineReader::~Utf16LineReader() { Close(); }

void Utf16LineReader::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    inPlace_ = false;
}

bool Utf16LineReader::Open(TextView path) {
    Close();
    pos_ = end_ = 0;
    bufferOffset_ = 0;
    eof_ = false;
    overlong_ = false;
    pendingLow_ = 0;
    encoding_ = Encoding::Utf16Le;
    // Opened without waiting: a pipe that nobody writes to reads as empty instead of
    // holding the caller until a writer comes.
    const int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file_ = ::fdopen(fd, "rb");
    if (!file_) {
        ::close(fd);
        return false;
    }
    // Reads go straight into our own buffer. A stream buffer would be taken from the
    // general heap, which first sorts every small block freed since: a million when a
    // large plan has just been closed.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    if (!units_) units_.reset(NewReadBuffer());  // filled before it is read
    bytes_ = reinterpret_cast<unsigned char*>(units_.get());
    capacity_ = kReadBuffer;
    Available(3);
    if (end_ - pos_ >= 3 && bytes_[pos_] == 0xEF && bytes_[pos_ + 1] == 0xBB && bytes_[pos_ + 2] == 0xBF) {
        encoding_ = Encoding::Utf8;
        pos_ += 3;
    } else if (end_ - pos_ >= 2 && bytes_[pos_] == 0xFF && bytes_[pos_ + 1] == 0xFE) {
        pos_ += 2;
    } else if (end_ - pos_ >= 2 && bytes_[pos_] == 0xFE && bytes_[pos_ + 1] == 0xFF) {
        encoding_ = Encoding::Utf16Be;
        pos_ += 2;
    }
    inPlace_ = encoding_ == Encoding::Utf16Le && std::endian::native == std::endian::little;
    return true;
}

bool Utf16LineReader::Fill() {
    if (eof_ || !file_) return false;
    if (pos_ > 0) {
        std::memmove(bytes_, bytes_ + pos_, end_ - pos_);
        end_ -= pos_;
        bufferOffset_ += pos_;
        pos_ = 0;
    }
    const size_t n = std::fread(bytes_ + end_, 1, capacity_ - end_, file_);
    if (n == 0) eof_ = true;  // end of file or a read error: either way nothing more comes
    end_ += n;
    return n > 0;
}

bool Utf16LineReader::Seek(uint64_t offset) {
    if (!FileSize() || offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) ||
        ::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
    pos_ = end_ = 0;
    bufferOffset_ = offset;
    eof_ = false;
    overlong_ = false;
    pendingLow_ = 0;
    return true;
}

Utf16LineReader::FileIdentity Utf16LineReader::Identity() const {
    struct stat st {};
    if (!file_ || ::fstat(::fileno(file_), &st) != 0) return {};
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

uint64_t Utf16LineReader::FileSize() const {
    struct stat st {};
    if (!file_ || ::fstat(::fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<uint64_t>(st.st_size);
}

bool Utf16LineReader::Available(size_t bytes) {
    while (end_ - pos_ < bytes)
        if (!Fill()) return false;
    return true;
}

bool Utf16LineReader::ReadLine(Text& line) {
    line.clear();
    overlong_ = false;
    if (!file_) return false;
    return encoding_ == Encoding::Utf8 ? ReadUtf8Line(line) : ReadUtf16Line(line);
}

namespace {
// The index of the first line feed among `units` UTF-16 code units at `p`, or `units`.
size_t FindLineFeedBytes(const unsigned char* p, size_t units, bool little) {
    const size_t bytes = 2 * units;
    const size_t low = little ? 0 : 1;  // where the 0x0A byte of a line feed stands
    for (size_t from = 0; from < bytes;) {
        const auto* hit = static_cast<const unsigned char*>(std::memchr(p + from, 0x0A, bytes - from));
        if (!hit) break;
        const auto at = static_cast<size_t>(hit - p);
        if (at % 2 == low && p[at ^ 1] == 0) return at / 2;
        from = at + 1;
    }
    return units;
}

}  // namespace

bool Utf16LineReader::ReadLineSlow(TextView& line) {
    overlong_ = false;
    if (inPlace_ && !eof_ && (pos_ > 0 || end_ < capacity_)) {
        // The line runs past what the buffer holds: move its start to the front, read
        // on and look again.
        Fill();
        if (TakeWholeLine(line)) return true;
    }
    const bool any = ReadLine(spare_);
    line = spare_;
    return any;
}

bool Utf16LineReader::ReadUtf16Line(Text& line) {
    const bool little = encoding_ == Encoding::Utf16Le;
    bool any = false;
    for (;;) {
        if (!Available(2)) break;  // a trailing odd byte is no code unit
        if (line.size() >= limit_) {
            // Full: only a line break right here still belongs to this line.
            auto unitAt = [&](size_t i) {
                const unsigned char* p = bytes_ + pos_ + 2 * i;
                return little ? char16_t(p[0] | p[1] << 8) : char16_t(p[0] << 8 | p[1]);
            };
            if (unitAt(0) == u'\n') {
                pos_ += 2;
                if (!line.empty() && line.back() == u'\r') line.pop_back();
            } else if (unitAt(0) == u'\r' && Available(4) && unitAt(1) == u'\n') {
                pos_ += 4;
            } else {
                overlong_ = true;
            }
            return true;
        }
        const unsigned char* p = bytes_ + pos_;
        size_t units = (end_ - pos_) / 2;
        if (units > limit_ - line.size()) units = limit_ - line.size();
        const size_t n = FindLineFeedBytes(p, units, little);
        const size_t old = line.size();
        line.resize(old + n);
        if (little && std::endian::native == std::endian::little) {
            std::memcpy(line.data() + old, p, 2 * n);
        } else {
            char16_t* out = line.data() + old;
            for (size_t i = 0; i < n; ++i)
                out[i] = little ? char16_t(p[2 * i] | p[2 * i + 1] << 8) : char16_t(p[2 * i] << 8 | p[2 * i + 1]);
        }
        pos_ += 2 * n;
        any = true;
        if (n < units) {  // stopped at a line feed
            pos_ += 2;
            if (!line.empty() && line.back() == u'\r') line.pop_back();
            return true;
        }
    }
    return any;
}

bool Utf16LineReader::NextUtf8Unit(char16_t& unit) {
    if (pendingLow_) {
        unit = pendingLow_;
        pendingLow_ = 0;
        return true;
    }
    Available(4);
    if (end_ == pos_) return false;
    const unsigned char* p = bytes_ + pos_;
    const size_t have = end_ - pos_;
    auto cont = [&](size_t k) { return k < have && (p[k] & 0xC0) == 0x80; };
    char32_t cp = 0xFFFD;
    size_t len = 1;  // an invalid byte becomes U+FFFD on its own
    if (p[0] < 0x80) {
        cp = p[0];
    } else if ((p[0] & 0xE0) == 0xC0 && cont(1)) {
        const char32_t c = char32_t((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
        if (c >= 0x80) cp = c, len = 2;
    } else if ((p[0] & 0xF0) == 0xE0 && cont(1) && cont(2)) {
        const char32_t c = char32_t((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) cp = c, len = 3;
    } else if ((p[0] & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
        const char32_t c = char32_t((p[0] & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F));
        if (c >= 0x10000 && c <= 0x10FFFF) cp = c, len = 4;
    }
    pos_ += len;
    if (cp >= 0x10000) {
        cp -= 0x10000;
        unit = char16_t(0xD800 + (cp >> 10));
        pendingLow_ = char16_t(0xDC00 + (cp & 0x3FF));
    } else {
        unit = char16_t(cp);
    }
    return true;
}

bool Utf16LineReader::ReadUtf8Line(Text& line) {
    char16_t unit = 0;
    bool any = false;
    for (;;) {
        if (line.size() >= limit_) {
            // Full: only a line break right here still belongs to this line.
            if (!pendingLow_ && Available(1) && bytes_[pos_] == '\n') {
                ++pos_;
                if (!line.empty() && line.back() == u'\r') line.pop_back();
            } else if (!pendingLow_ && Available(2) && bytes_[pos_] == '\r' && bytes_[pos_ + 1] == '\n') {
                pos_ += 2;
            } else if (pendingLow_ || end_ > pos_) {
                overlong_ = true;
            }
            return true;
        }
        if (!NextUtf8Unit(unit)) return any;
        any = true;
        if (unit == u'\n') {
            if (!line.empty() && line.back() == u'\r') line.pop_back();
            return true;
        }
        line.push_back(unit);
    }
}

}  // namespace tarnwick

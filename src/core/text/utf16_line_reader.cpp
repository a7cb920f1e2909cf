// SPDX-License-Identifier: MIT
#include "text/utf16_line_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "text/safe_file.h"
#include "text/sanitizer.h"
#include "text/unit_scan.h"

namespace tarnwick {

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

bool Utf16LineReader::TakeWholeLine(TextView& line) {
    const size_t units = (end_ - pos_) / 2;
    // The buffer holds code units, so this is the text where it stands.
    const auto* text = reinterpret_cast<const char16_t*>(bytes_ + pos_);
    const size_t n = unit_scan::Find(text, units <= limit_ ? units : limit_ + 1, u'\n');
    if (n >= units || n > limit_) return false;
    pos_ += 2 * (n + 1);
    line = TextView(text, n > 0 && text[n - 1] == u'\r' ? n - 1 : n);
    return true;
}

bool Utf16LineReader::ReadLine(TextView& line) {
    if (inPlace_ && TakeWholeLine(line)) {
        overlong_ = false;
        return true;
    }
    return ReadLineSlow(line);
}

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
        // Units stand at even offsets of the buffer, whose bytes are those of the file:
        // a line feed of the other byte order reads as 0x0A00 here.
        const bool native = little == (std::endian::native == std::endian::little);
        const size_t n = unit_scan::Find(reinterpret_cast<const char16_t*>(p), units, native ? u'\n' : char16_t(0x0A00));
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

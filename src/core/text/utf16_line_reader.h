// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>

#include "text/text.h"

namespace tarnwick {

// Reads text as the C runtime's "rt,ccs=UNICODE" mode did: UTF-16LE with or without
// the mark FF FE, UTF-8 after EF BB BF (and UTF-16BE after FE FF); CR LF comes in as
// LF. Streams the file, so memory grows with the longest line, not the file; a line
// limit bounds even that for input that is not to be trusted.
class Utf16LineReader {
public:
    Utf16LineReader() = default;
    Utf16LineReader(const Utf16LineReader&) = delete;
    Utf16LineReader& operator=(const Utf16LineReader&) = delete;
    ~Utf16LineReader();

    bool Open(TextView path);  // false when the file cannot be opened for reading
    // The next line without its line feed; past the end, an empty line and false.
    bool ReadLine(Text& line);
    // The same, without a copy where the line lies whole in the buffer; the view is
    // valid until the next read.
    bool ReadLine(TextView& line);

    // A line longer than `units` code units is cut there: ReadLine returns its first
    // `units` units and Overlong() is true until the next ReadLine; the rest of the
    // line comes as the next line. No limit unless set.
    void SetLineLimit(size_t units) { limit_ = units; }
    bool Overlong() const { return overlong_; }

    // What follows the last line handed out, as far as the buffer holds it in place
    // and within the line limit: for a reader that matches whole lines where they
    // stand. Empty where lines are not handed out in place.
    TextView Ahead() const {
        if (!inPlace_) return {};
        const size_t units = (end_ - pos_) / 2;
        return TextView(reinterpret_cast<const char16_t*>(bytes_ + pos_), units <= limit_ ? units : limit_);
    }
    // Goes past `units` of those, which end with a line feed.
    void Advance(size_t units) {
        pos_ += 2 * units;
        overlong_ = false;
    }

    // UTF-16LE on a machine of the same order: lines are handed out in place, and
    // Offset and Seek place them in the file.
    bool InPlace() const { return inPlace_; }
    // Where the next line starts, in bytes from the start of the file.
    uint64_t Offset() const { return bufferOffset_ + pos_; }
    // Goes on at `offset` bytes from the start of a regular file; false elsewhere.
    bool Seek(uint64_t offset);
    // The size of a regular file; 0 for anything else, such as a pipe or a device.
    uint64_t FileSize() const;
    // Which file is open, however it was reached; all 0 when none is.
    struct FileIdentity {
        uint64_t device = 0;
        uint64_t inode = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    FileIdentity Identity() const;

private:
    enum class Encoding { Utf16Le, Utf16Be, Utf8 };
    void Close();
    bool Fill();
    bool ReadLineSlow(TextView& line);
    // Hands out the next line where it stands, if the buffer holds it whole within the limit.
    bool TakeWholeLine(TextView& line);
    bool Available(size_t bytes);
    bool NextUtf8Unit(char16_t& unit);
    bool ReadUtf16Line(Text& line);
    bool ReadUtf8Line(Text& line);
    std::FILE* file_ = nullptr;
    Encoding encoding_ = Encoding::Utf16Le;
    bool inPlace_ = false;  // UTF-16LE read on a little-endian machine
    // Held as code units, so that a line can be handed out in place; filled and
    // scanned as bytes.
    struct ReleaseBuffer {
        void operator()(char16_t* units) const noexcept;
    };
    std::unique_ptr<char16_t[], ReleaseBuffer> units_;
    unsigned char* bytes_ = nullptr;
    size_t capacity_ = 0;  // in bytes
    Text spare_;           // a line that could not be handed out in place
    size_t pos_ = 0;
    size_t end_ = 0;
    uint64_t bufferOffset_ = 0;  // where bytes_[0] stands in the file
    char16_t pendingLow_ = 0;  // second half of a UTF-8 character beyond U+FFFF
    bool eof_ = false;
    size_t limit_ = static_cast<size_t>(-1);
    bool overlong_ = false;
};

}  // namespace tarnwick

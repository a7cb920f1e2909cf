// SPDX-License-Identifier: MIT
#pragma once
#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/text.h"

namespace tarnwick {

// The OS path for a UTF-16 path text.
std::string NativePath(TextView path);

// How a safe write treats what it replaces.
struct SafeFileOptions {
    // The widest permissions the new file may get. It has those of the file it
    // replaces, or for a new file what the umask gives, narrowed to these.
    unsigned widestMode = 0666;
    // Whatever stands at the path (a link, a pipe) is itself replaced by the new file
    // instead of being written through: for files of our own that nobody may redirect.
    bool replaceName = false;
    // For a name that anybody who may write the folder can put something at, such as
    // a workbook named after its plan file: a link, a pipe or a device there is
    // followed or written into as usual only when this user owns it; another's is
    // replaced as with replaceName, never written through.
    bool replaceUnlessOwn = false;
};

// Options that give a file no wider permissions than the file at `path` has, such as
// a workbook written beside its plan file; no narrowing when there is no such file.
SafeFileOptions NoWiderThan(TextView path);

// Whether both paths lead to one file (the same device and inode), however many links
// are on the way; false when either leads nowhere.
bool SameFile(TextView a, TextView b);

// Writes a file safely: everything goes to a temporary file in the target's folder,
// which is flushed, synced and renamed over the target only by Commit. Until then,
// and after any failure, the previous file is untouched. The temporary has the new
// file's permissions from the start. Unless the options say otherwise, a symbolic
// link to a file stays in place and the file it points to is replaced, and a device
// or a pipe is written directly, as there is nothing to replace.
class SafeFileWriter {
public:
    SafeFileWriter() = default;
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;
    ~SafeFileWriter();  // discards an uncommitted temporary

    bool Open(TextView path, const SafeFileOptions& options = {});
    bool Write(const void* data, size_t size);
    // Commit in two steps, for files that are replaced together: Prepare flushes,
    // syncs and closes the temporary, so that what can fail for want of room fails
    // there; Commit then only puts it in place. Commit alone does both.
    bool Prepare();
    bool Commit();
    void Abort();
    // The system's reason for the first failure, such as "No space left on device".
    const std::string& Error() const { return error_; }

private:
    bool Fail(int err);
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool prepared_ = false;
    bool direct_ = false;  // a device or a pipe, written in place
    int commitMode_ = -1;  // the permissions set at Commit; -1 leaves those of creation
    std::string error_;
};

// A small file read whole, without waiting on a pipe or following a symbolic link:
// for files that anybody may have put in the way (a lock file, a recovery index).
struct SmallFile {
    std::string bytes;
    uint64_t device = 0;
    uint64_t inode = 0;
};
enum class SmallFileOutcome {
    Read,
    Absent,   // nothing at the path
    Refused,  // not a regular file, larger than the limit, or not readable
};
SmallFileOutcome ReadSmallFile(TextView path, size_t limit, SmallFile& file);

// UTF-16 little-endian text with the byte order mark FF FE; every "\n" written
// becomes CR LF, as the Unicode text mode of the C runtime wrote it. Buffered.
class Utf16FileWriter {
public:
    bool Open(TextView path, const SafeFileOptions& options = {});
    void Write(TextView text);
    void Write(std::string_view ascii);  // ASCII-only convenience for fixed markup
    // As SafeFileWriter's: Prepare writes everything out, Commit puts it in place.
    bool Prepare();
    bool Commit();
    const std::string& Error() const { return file_.Error(); }

private:
    template <typename Char>
    void Append(const Char* text, size_t size);
    void Flush();
    SafeFileWriter file_;
    std::vector<unsigned char> buffer_;
    size_t used_ = 0;
    bool ok_ = false;
};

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
    // valid until the next read. The common case is inline: a plan file has millions
    // of short lines.
    bool ReadLine(TextView& line) {
        if (inPlace_ && TakeWholeLine(line)) {
            overlong_ = false;
            return true;
        }
        return ReadLineSlow(line);
    }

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
    bool TakeWholeLine(TextView& line) {
        const size_t units = (end_ - pos_) / 2;
        // The buffer holds code units, so this is the text where it stands.
        const auto* text = reinterpret_cast<const char16_t*>(bytes_ + pos_);
        const size_t n = FindLineFeed(text, units <= limit_ ? units : limit_ + 1);
        if (n >= units || n > limit_) return false;
        pos_ += 2 * (n + 1);
        line = TextView(text, n > 0 && text[n - 1] == u'\r' ? n - 1 : n);
        return true;
    }
    // The index of the first line feed among `units` code units at `p`, or `units`;
    // eight at a time where the machine can compare them so.
    static size_t FindLineFeed(const char16_t* p, size_t units) {
        size_t i = 0;
#if defined(__SSE2__)
        const __m128i feed = _mm_set1_epi16(0x0A);
        for (; i + 8 <= units; i += 8) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(block, feed));
            if (mask) return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask))) / 2;
        }
#endif
        for (; i < units; ++i)
            if (p[i] == u'\n') return i;
        return units;
    }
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

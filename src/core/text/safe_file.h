// SPDX-License-Identifier: MIT
#pragma once
// Files written safely (whole or not at all, never through another's link) and small
// files read without trusting what stands at their path.
#include <cstdint>
#include <string>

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

}  // namespace tarnwick

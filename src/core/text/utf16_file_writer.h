// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "text/safe_file.h"

namespace tarnwick {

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

}  // namespace tarnwick

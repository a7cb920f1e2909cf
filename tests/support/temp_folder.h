// SPDX-License-Identifier: MIT
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "text/text.h"
#include "text/text_file.h"

namespace tarnwick::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    explicit TempFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        std::string pattern = (base / "tarnwick-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    Text FileText(const std::string& name) const { return FromUtf8(File(name)); }

private:
    std::filesystem::path path_;
};

// A folder in memory where there is one (/dev/shm), so that tests that save
// thousands of files do not wait for the disk; otherwise the temporary folder.
inline std::filesystem::path FastTempBase() {
    std::error_code error;
    const std::filesystem::path shm = "/dev/shm";
    if (std::filesystem::is_directory(shm, error) && ::access(shm.c_str(), W_OK | X_OK) == 0) return shm;
    return std::filesystem::temp_directory_path();
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The bytes of a plan file for `text`: the mark FF FE, UTF-16LE, every "\n" as CR LF.
inline std::string Utf16FileBytes(TextView text, bool mark = true) {
    std::string out = mark ? std::string("\xFF\xFE") : std::string();
    for (char16_t c : text) {
        if (c == u'\n') out += std::string("\r\0", 2);
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

// The lines of a text file as the plan reader takes them. A file that cannot be
// opened stops the test program, as a missing fixture should.
inline std::vector<Text> ReadFileLines(const std::string& path) {
    Utf16LineReader reader;
    if (!reader.Open(FromUtf8(path))) std::abort();
    std::vector<Text> lines;
    Text line;
    while (reader.ReadLine(line)) lines.push_back(line);
    return lines;
}

}  // namespace tarnwick::testing

// SPDX-License-Identifier: MIT
#pragma once
// What every fuzz target shares: a scratch folder for the files it writes and reads,
// and a check that turns a broken rule into a crash that libFuzzer records.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "text/text.h"

namespace tarnwick::fuzz {

// A folder of this process's own, in memory where possible (thousands of files are
// written per second), removed when the process ends normally.
inline const std::string& ScratchFolder() {
    static const std::string folder = [] {
        std::error_code error;
        std::filesystem::path base = "/dev/shm";
        if (!std::filesystem::is_directory(base, error) || ::access(base.c_str(), W_OK) != 0)
            base = std::filesystem::temp_directory_path();
        std::string pattern = (base / "tarnwick-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        static const std::string removed = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
        return pattern;
    }();
    return folder;
}

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) std::abort();
        data += n;
        size -= static_cast<size_t>(n);
    }
    ::close(fd);
}

// An empty `fault` passes; anything else is printed and ends the run as a crash.
inline void Check(const std::string& fault, const char* what) {
    if (fault.empty()) return;
    std::fprintf(stderr, "%s: %s\n", what, fault.c_str());
    std::abort();
}

}  // namespace tarnwick::fuzz

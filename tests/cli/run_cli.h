// SPDX-License-Identifier: MIT
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "planfile/plan_file.h"
#include "temp_folder.h"

namespace tarnwick::testing {

// Runs the command-line program in a child process and gathers what a test judges it by: exit
// status, output streams and the files it left. RunCli sends both streams to dot files in the
// test's folder, reads them back once the child has ended and deletes them, so a later Entries
// call does not list them. PlanFileBytes likewise removes its scratch file after reading it.
inline const std::string kData = TARNWICK_TEST_DATA;
inline const std::string kSmallPlan = kData + "/small_plan.tkw";

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs tarnwick-cli in `folder` with `args`, capturing both output streams.
inline Result RunCli(const TempFolder& folder, const std::vector<std::string>& args) {
    const std::string outPath = folder.File(".stdout"), errPath = folder.File(".stderr");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The captures are opened before chdir, so a relative folder path still resolves as it
        // does in the parent. _exit skips the exit handlers and stream buffers that the child
        // inherited from the test process.
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(folder.Path().c_str()) != 0)
            ::_exit(127);
        std::vector<char*> argv{const_cast<char*>(TARNWICK_CLI)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(TARNWICK_CLI, argv.data());
        ::_exit(127);
    }
    Result result;
    int status = 0;
    // The status stays -1 when fork or waitpid fails or a signal ends the child; 127 means that
    // the setup or the exec failed.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.out = ReadBytes(outPath);
    result.err = ReadBytes(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return result;
}

inline std::vector<std::string> Entries(const TempFolder& folder) {
    std::vector<std::string> names;
    // Directory iteration has no defined order, hence the sort below. Dot files are listed too.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A workbook as the save writes it: UTF-16LE with its mark, opening with the XML declaration.
inline bool LooksLikeAWorkbook(const std::string& path) {
    const std::string head = Utf16FileBytes(u"<?xml version=\"1.0\"?>\n");
    // compare clamps its range to the bytes there are, so an empty or short file gives false
    // instead of throwing.
    return ReadBytes(path).compare(0, head.size(), head) == 0;
}

inline std::string PlanFileBytes(const Plan& plan, const TempFolder& folder) {
    EXPECT_TRUE(WritePlanFile(plan, folder.FileText(".expected.tkw")));
    std::string bytes = ReadBytes(folder.File(".expected.tkw"));
    std::filesystem::remove(folder.File(".expected.tkw"));
    return bytes;
}


}  // namespace tarnwick::testing

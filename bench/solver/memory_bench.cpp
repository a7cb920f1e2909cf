// SPDX-License-Identifier: MIT
// The memory a solve takes, against the size of the plan file it reads: tarnwick-cli
// solves the 2,000 x 500 plan (its binding kind) as the application runs it, and the proportional set
// size (PSS: each shared page counted in parts among the processes that map it) of
// the solve's processes, summed, is sampled while it runs. Prints the peak, the file's
// size and their ratio.
//
//   tarnwick_bench_solve_memory [--time-limit 10] [--cli PATH] [--keep FILE]
//
// `--cli` measures another build's tarnwick-cli, to compare; `--keep` keeps the plan
// file (and reuses it when it is there). Pin it with taskset to measure a number of cores.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "large_plan_fill.h"
#include "planfile/plan_file.h"
#include "text/text.h"

namespace {

// The process and every process below it, from /proc.
std::vector<pid_t> Tree(pid_t root) {
    std::vector<pid_t> all{root};
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string tasks = "/proc/" + std::to_string(all[i]) + "/task";
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
            std::ifstream children(task.path() / "children");
            for (pid_t child; children >> child;) all.push_back(child);
        }
    }
    return all;
}

// Pss of one process in kB, 0 once it is gone.
long PssKilobytes(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);)
        if (line.rfind("Pss:", 0) == 0) return std::atol(line.c_str() + 4);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string cli = TARNWICK_CLI, keep, limit = "10";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--time-limit") limit = argv[i + 1];
        else if (arg == "--cli") cli = argv[i + 1];
        else if (arg == "--keep") keep = argv[i + 1];
        else {
            std::fprintf(stderr, "usage: %s [--time-limit 10] [--cli PATH] [--keep FILE]\n", argv[0]);
            return 2;
        }
    }
    const std::filesystem::path file =
        keep.empty() ? std::filesystem::temp_directory_path() / ("tarnwick-memory-" + std::to_string(getpid()) + ".tkw")
                     : std::filesystem::path(keep);
    if (!std::filesystem::exists(file)) {
        tarnwick::Plan plan;
        tarnwick::testing::FillLargePlan(plan, true);
        std::string reason;
        if (!tarnwick::WritePlanFile(plan, tarnwick::FromUtf8(file.string()), &reason)) {
            std::fprintf(stderr, "could not write %s: %s\n", file.c_str(), reason.c_str());
            return 1;
        }
    }
    const double fileBytes = static_cast<double>(std::filesystem::file_size(file));
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(cli.c_str(), cli.c_str(), "solve", file.c_str(), "--progress=json-lines", "--time-limit", limit.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    long peak = 0;
    size_t most = 0;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        const std::vector<pid_t> tree = Tree(pid);
        long sum = 0;
        for (pid_t p : tree) sum += PssKilobytes(p);
        if (sum > peak) peak = sum;
        most = std::max(most, tree.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (keep.empty()) std::filesystem::remove(file);
    const double peakBytes = static_cast<double>(peak) * 1024.0;
    std::printf("plan file %.0f MB; solve of %.1f s (exit %d), up to %zu processes; peak PSS summed %.0f MB: "
                "%.2fx the file\n",
                fileBytes / 1e6, seconds, WIFEXITED(status) ? WEXITSTATUS(status) : -1, most, peakBytes / 1e6,
                peakBytes / fileBytes);
    return 0;
}

// SPDX-License-Identifier: MIT
// The built-in solve against glpsol and the cbc program on plans whose materials
// really bind, every solver given the same time limit, in turns plan by plan so that
// the machine's load falls on all sides. Per plan and solver it prints the seconds
// to a proved optimum, or the best profit and the bound at the limit; per set the
// median ratio of the times to a proof (with the spread) and on how many plans the
// built-in solve's plan was below a peer's. Optima that two solvers prove must agree.
//
//   tarnwick_bench_binding [--time-limit S] [--sizes 30,100,200,500] [--plans N]
//                          [--seed N] [--keep DIR] [--peers glpsol,cbc] [--one-search]
//                          [benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "binding_plan.h"
#include "solver/model_files.h"
#include "solver/plan_solver.h"
#include "text/text.h"

extern char** environ;

namespace tarnwick {
namespace {

struct Settings {
    double limit = 60;
    std::vector<int> sizes{30, 100, 200, 500};
    int plans = 3;
    uint32_t seed = 1;
    std::string keep;  // a folder to keep the LP files in, or empty
    std::string peers = "glpsol,cbc";
    bool secondSearch = true;  // --one-search turns the built-in solve's second search off
};

Settings& Options() {
    static Settings settings;
    return settings;
}

// What one solver made of one plan.
struct Outcome {
    bool ran = false;
    bool proved = false;      // the optimum, proved
    bool hasPlan = false;
    double profit = NAN;      // of the best plan
    double bound = NAN;       // no plan earns more, as far as was proved
    double seconds = 0;       // wall clock, process start included for the peers
};

enum Solver { kTarnwick, kGlpsol, kCbc, kSolvers };
const char* const kNames[kSolvers] = {"tarnwick", "glpsol", "cbc"};

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a program with its standard output to `out`; false when it could not run or failed.
bool Run(std::vector<std::string> args, const std::string& out) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::optional<double> NumberAfter(const std::string& line, const std::string& label) {
    const size_t at = line.find(label);
    if (at == std::string::npos) return std::nullopt;
    std::istringstream rest(line.substr(at + label.size()));
    double value = 0;
    if (rest >> value) return value;
    return std::nullopt;
}

Outcome SolveBuiltIn(const solver::PlanModel& model) {
    solver::SolveOptions options;
    options.timeLimitSeconds = Options().limit;
    options.secondSearch = Options().secondSearch;
    const auto start = std::chrono::steady_clock::now();
    const solver::SolveResult result = solver::Solve(model, options);
    Outcome o;
    o.ran = true;
    o.seconds = Since(start);
    o.proved = result.status == solver::SolveStatus::Optimal;
    o.hasPlan = result.hasPlan;
    if (o.hasPlan) o.profit = result.totalProfit;
    o.bound = result.bound;
    return o;
}

#ifdef TARNWICK_GLPSOL
Outcome SolveGlpsol(const std::string& lp, const std::filesystem::path& scratch) {
    const std::string solution = (scratch / "glpsol.sol").string(), log = (scratch / "glpsol.log").string();
    const std::string limit = std::to_string(static_cast<long>(std::ceil(Options().limit)));
    const auto start = std::chrono::steady_clock::now();
    Outcome o;
    o.ran = Run({TARNWICK_GLPSOL, "--lp", lp, "-w", solution, "--tmlim", limit}, log);
    o.seconds = Since(start);
    // "s mip ROWS COLUMNS STATE OBJECTIVE": o for optimal, f for a plan without proof.
    for (const std::string& line : Lines(solution)) {
        std::istringstream fields(line);
        std::string tag, kind, state;
        int rows = 0, columns = 0;
        double objective = 0;
        if (fields >> tag >> kind >> rows >> columns >> state >> objective && tag == "s" && kind == "mip") {
            o.proved = state == "o";
            o.hasPlan = state == "o" || state == "f";
            if (o.hasPlan) o.profit = objective;
        }
    }
    // The log's last "mip = BEST <= BOUND" line; "tree is empty" once proved.
    for (const std::string& line : Lines(log))
        if (const auto bound = NumberAfter(line, "<=")) o.bound = *bound;
    if (o.proved) o.bound = o.profit;
    return o;
}
#endif

#ifdef TARNWICK_CBC
Outcome SolveCbc(const std::string& lp, const std::filesystem::path& scratch) {
    const std::string log = (scratch / "cbc.log").string();
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", Options().limit);
    const auto start = std::chrono::steady_clock::now();
    Outcome o;
    // Wall-clock time, as the other solvers are limited by; cbc counts CPU time otherwise.
    o.ran = Run({TARNWICK_CBC, lp, "-timeMode", "elapsed", "sec", limit, "solve"}, log);
    o.seconds = Since(start);
    // The LP file maximises, so cbc prints the profit and its bound as posed.
    for (const std::string& line : Lines(log)) {
        if (line.rfind("Result - Optimal solution found", 0) == 0) o.proved = true;
        if (const auto v = NumberAfter(line, "Objective value:"); v && line.rfind("Objective value:", 0) == 0) {
            o.hasPlan = true;
            o.profit = *v;
        }
        if (const auto v = NumberAfter(line, "Upper bound:"); v && line.rfind("Upper bound:", 0) == 0) o.bound = *v;
    }
    if (o.proved) o.bound = o.profit;
    return o;
}
#endif

bool Wanted(Solver peer) {
    return ("," + Options().peers + ",").find(std::string(",") + kNames[peer] + ",") != std::string::npos;
}

std::string Describe(const Outcome& o) {
    char text[96];
    if (!o.ran)
        std::snprintf(text, sizeof text, "did not run");
    else if (o.proved)
        std::snprintf(text, sizeof text, "optimum %.2f in %.2f s", o.profit, o.seconds);
    else if (o.hasPlan)
        std::snprintf(text, sizeof text, "best %.2f, bound %.2f (%.2f s)", o.profit, o.bound, o.seconds);
    else
        std::snprintf(text, sizeof text, "no plan, bound %.2f (%.2f s)", o.bound, o.seconds);
    return text;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Profits are sums of two-decimal numbers: a cent apart is apart.
bool Below(const Outcome& ours, const Outcome& theirs) {
    if (!theirs.hasPlan) return false;
    return !ours.hasPlan || ours.profit < theirs.profit - 0.005;
}

void BM_BindingPlans(benchmark::State& state, int size) {
    const Settings& settings = Options();
    std::filesystem::path scratch =
        settings.keep.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(settings.keep);
    std::string pattern = (scratch / "tarnwick-binding-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no scratch folder");
        return;
    }
    scratch = pattern;
    std::vector<std::vector<Outcome>> outcomes;  // [plan][solver]
    double ourSeconds = 0;
    for (auto _ : state) {
        for (int i = 0; i < settings.plans; ++i) {
            Plan plan;
            const uint32_t seed = settings.seed + static_cast<uint32_t>(size) * 1000u + static_cast<uint32_t>(i);
            testing::GenerateBindingPlan(plan, size, seed);
            const solver::PlanModel model = solver::BuildModel(plan);
            const std::string name = "binding-" + std::to_string(size) + "-" + std::to_string(i) + ".lp";
            const std::string lp = (scratch / name).string();
            std::string reason;
            if (!solver::WriteLpFile(model, FromUtf8(lp), &reason)) {
                state.SkipWithError(reason.c_str());
                return;
            }
            std::vector<Outcome>& row = outcomes.emplace_back(kSolvers);
            row[kTarnwick] = SolveBuiltIn(model);
            ourSeconds += row[kTarnwick].seconds;
#ifdef TARNWICK_GLPSOL
            if (Wanted(kGlpsol)) row[kGlpsol] = SolveGlpsol(lp, scratch);
#endif
#ifdef TARNWICK_CBC
            if (Wanted(kCbc)) row[kCbc] = SolveCbc(lp, scratch);
#endif
            std::printf("  %d productions, seed %u:\n", size, seed);
            for (int s = 0; s < kSolvers; ++s) std::printf("    %-8s %s\n", kNames[s], Describe(row[s]).c_str());
            for (int a = 0; a < kSolvers; ++a)
                for (int b = a + 1; b < kSolvers; ++b)
                    if (row[a].proved && row[b].proved &&
                        std::fabs(row[a].profit - row[b].profit) > 1e-6 * std::max(1.0, std::fabs(row[a].profit)))
                        std::printf("    OPTIMA DIFFER: %s %.2f, %s %.2f\n", kNames[a], row[a].profit, kNames[b],
                                    row[b].profit);
            // Our bound below an optimum a peer proved, or our plan above it, would be a
            // fault. (glpsol prints its bound to seven digits only, so it is not judged.)
            for (int peer = kGlpsol; peer < kSolvers; ++peer) {
                const Outcome& ours = row[kTarnwick];
                if (!row[peer].proved) continue;
                if (std::isfinite(ours.bound) && ours.bound < row[peer].profit - 0.005)
                    std::printf("    BOUND BELOW THE OPTIMUM: %.2f, %s proved %.2f\n", ours.bound, kNames[peer],
                                row[peer].profit);
                if (ours.hasPlan && ours.profit > row[peer].profit + 1e-6 * std::fabs(row[peer].profit))
                    std::printf("    PLAN ABOVE THE OPTIMUM: %.2f, %s proved %.2f\n", ours.profit, kNames[peer],
                                row[peer].profit);
            }
            std::fflush(stdout);
        }
    }
    state.SetIterationTime(ourSeconds);
    // A plan that a peer proves and we do not counts with our whole time at the limit.
    std::printf("  %d productions, %d plans, limit %g s:\n", size, settings.plans, settings.limit);
    for (int peer = kGlpsol; peer < kSolvers; ++peer) {
        std::vector<double> ratios;
        int below = 0, proved = 0, weProved = 0;
        for (const auto& row : outcomes) {
            if (!row[peer].ran) continue;
            if (Below(row[kTarnwick], row[peer])) ++below;
            if (!row[peer].proved) continue;
            ++proved;
            if (row[kTarnwick].proved) ++weProved;
            ratios.push_back(row[kTarnwick].seconds / std::max(row[peer].seconds, 1e-3));
        }
        if (outcomes.empty() || !outcomes.front()[peer].ran) continue;
        std::printf("    vs %-6s: ", kNames[peer]);
        if (ratios.empty())
            std::printf("it proved no optimum");
        else
            std::printf("median time ratio %.2fx (%.2fx to %.2fx) on the %d it proved, we proved %d of them",
                        Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                        *std::max_element(ratios.begin(), ratios.end()), proved, weProved);
        std::printf("; our plan below its on %d of %zu\n", below, outcomes.size());
        state.counters[std::string("below_") + kNames[peer]] = below;
        if (!ratios.empty()) state.counters[std::string("ratio_") + kNames[peer]] = Median(ratios);
    }
    std::fflush(stdout);
    if (settings.keep.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
}

std::vector<int> ParseSizes(const char* text) {
    std::vector<int> sizes;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) sizes.push_back(std::atoi(item.c_str()));
    return sizes;
}

}  // namespace
}  // namespace tarnwick

int main(int argc, char** argv) {
    using namespace tarnwick;
    Settings& settings = Options();
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--time-limit" && hasValue)
            settings.limit = std::atof(argv[++i]);
        else if (arg == "--sizes" && hasValue)
            settings.sizes = ParseSizes(argv[++i]);
        else if (arg == "--plans" && hasValue)
            settings.plans = std::atoi(argv[++i]);
        else if (arg == "--seed" && hasValue)
            settings.seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--keep" && hasValue)
            settings.keep = argv[++i];
        else if (arg == "--peers" && hasValue)
            settings.peers = argv[++i];
        else if (arg == "--one-search")
            settings.secondSearch = false;
        else
            rest.push_back(argv[i]);
    }
    if (settings.limit <= 0 || settings.plans < 1 || settings.sizes.empty() ||
        std::any_of(settings.sizes.begin(), settings.sizes.end(), [](int s) { return s < 1; })) {
        std::fprintf(stderr,
                     "usage: %s [--time-limit S] [--sizes 30,100,200,500] [--plans N] [--seed N] [--keep DIR]"
                     " [--peers glpsol,cbc] [--one-search]\n",
                     argv[0]);
        return 2;
    }
#ifndef TARNWICK_GLPSOL
    std::fprintf(stderr, "glpsol (glpk-utils) was not found when building; it is left out.\n");
#endif
#ifndef TARNWICK_CBC
    std::fprintf(stderr, "cbc (coinor-cbc) was not found when building; it is left out.\n");
#endif
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    for (int size : settings.sizes)
        benchmark::RegisterBenchmark(("BM_BindingPlans/" + std::to_string(size)).c_str(), BM_BindingPlans, size)
            ->Unit(benchmark::kSecond)
            ->UseManualTime()
            ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

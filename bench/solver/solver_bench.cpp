// SPDX-License-Identifier: MIT
// Solve against glpsol: the same plans, the in-process CBC solve (model building
// included) beside writing the same model as an LP file and solving it with glpsol
// (process start included, as a user of the exported file pays it). Both must reach
// the same optimum, within glpsol's tolerance. The ratios are printed after the run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "model/demo_plan.h"
#include "scaled_plan.h"
#include "solver/model_files.h"
#include "solver/plan_solver.h"

extern char** environ;

namespace tarnwick {
namespace {

// Long enough for either solver to prove the optimum of every plan below many times over.
constexpr double kLimitSeconds = 300;

struct PlanSet {
    std::string name;
    std::vector<std::unique_ptr<Plan>> plans;
};

// The first demo plan, twelve plans of 200 productions and three of 2,000, each size
// drawn one after the other from a fresh run's sequence. Their materials bind
// (tightness 0.7) without making the proof of optimality a matter of minutes. How
// long a proof takes varies from plan to plan by a factor of ten or more, so the
// smaller size, quick to solve, takes more plans for a steady figure.
std::vector<PlanSet>& Sets() {
    static std::vector<PlanSet> sets = [] {
        std::vector<PlanSet> all;
        RandomSource fresh;
        PlanSet demo{"demo", {}};
        demo.plans.push_back(std::make_unique<Plan>());
        GenerateDemoPlan(*demo.plans.back(), fresh);
        all.push_back(std::move(demo));
        for (const auto [size, count] : {std::pair{200, 12}, std::pair{2000, 3}}) {
            PlanSet set{std::to_string(size), {}};
            RandomSource sequence;
            for (int i = 0; i < count; ++i) {
                set.plans.push_back(std::make_unique<Plan>());
                testing::GenerateScaledPlan(*set.plans.back(), size, sequence, 0.7);
            }
            all.push_back(std::move(set));
        }
        return all;
    }();
    return sets;
}

struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

Folder& Scratch() {
    static Folder folder;
    return folder;
}

// The optimum each plan must reach, from the in-process solve.
std::map<const Plan*, double>& Optima() {
    static std::map<const Plan*, double> optima;
    return optima;
}

// Each plan's total time and count of solves by each side, to tell how many plans
// each side solves faster behind the sums.
struct PlanTimes {
    double seconds = 0;
    int runs = 0;
    double Mean() const { return runs ? seconds / runs : 0; }
};
std::map<const Plan*, PlanTimes>& OurTimes() {
    static std::map<const Plan*, PlanTimes> times;
    return times;
}
std::map<const Plan*, PlanTimes>& GlpsolTimes() {
    static std::map<const Plan*, PlanTimes> times;
    return times;
}

void Record(std::map<const Plan*, PlanTimes>& times, const Plan* plan, std::chrono::steady_clock::time_point start) {
    PlanTimes& t = times[plan];
    t.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++t.runs;
}

void BM_Solve(benchmark::State& state, size_t set) {
    for (auto _ : state) {
        for (const auto& plan : Sets()[set].plans) {
            solver::SolveOptions options;
            options.timeLimitSeconds = kLimitSeconds;
            const auto start = std::chrono::steady_clock::now();
            const solver::SolveResult result = solver::Solve(*plan, options);
            Record(OurTimes(), plan.get(), start);
            if (result.status != solver::SolveStatus::Optimal) {
                state.SkipWithError("no optimum within the limit");
                return;
            }
            Optima()[plan.get()] = result.totalProfit;
        }
    }
}

#ifdef TARNWICK_GLPSOL
// Runs glpsol on the LP file; returns the objective of its solution, or NaN.
double RunGlpsol(const std::string& lp, const std::string& solution) {
    const std::string limit = std::to_string(static_cast<int>(kLimitSeconds));
    std::vector<std::string> args{TARNWICK_GLPSOL, "--lp", lp, "-w", solution, "--tmlim", limit};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, TARNWICK_GLPSOL, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return NAN;
    // "s mip ROWS COLUMNS o OBJECTIVE" when the integer optimum was proved.
    std::ifstream in(solution);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string tag, kind, state;
        int rows = 0, columns = 0;
        double objective = 0;
        if (fields >> tag >> kind >> rows >> columns >> state >> objective && tag == "s" && kind == "mip" &&
            state == "o")
            return objective;
    }
    return NAN;
}

void BM_Glpsol(benchmark::State& state, size_t set) {
    const std::string lp = (Scratch().path / "plan.lp").string();
    const std::string solution = (Scratch().path / "solution.txt").string();
    for (auto _ : state) {
        for (const auto& plan : Sets()[set].plans) {
            const auto start = std::chrono::steady_clock::now();
            std::string reason;
            if (!solver::WriteLpFile(solver::BuildModel(*plan), FromUtf8(lp), &reason)) {
                state.SkipWithError(reason.c_str());
                return;
            }
            const double objective = RunGlpsol(lp, solution);
            Record(GlpsolTimes(), plan.get(), start);
            const auto expected = Optima().find(plan.get());
            // glpsol prunes with a relative objective tolerance (1e-7 by default), so on a
            // profit of ten million it may stop one short of the optimum CBC proves.
            if (std::isnan(objective) || (expected != Optima().end() &&
                                          std::fabs(objective - expected->second) > 1e-6 * std::fabs(expected->second))) {
                state.SkipWithError("glpsol found no optimum, or another one");
                return;
            }
        }
    }
}
#endif

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With --benchmark_repetitions the median stands for the run.
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[name] = run.GetAdjustedRealTime();
                times_[name] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Iteration && !medians_.count(name)) {
                times_[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        std::printf("\nIn-process solve / glpsol on the same LP files, all of a set's plans (same run; below 1 is faster):\n");
        for (const PlanSet& set : Sets()) {
            const auto ours = Find("BM_Solve/" + set.name), theirs = Find("BM_Glpsol/" + set.name);
            if (!ours || !theirs) continue;
            // Plans on which the in-process solve took longer on average than glpsol.
            int slower = 0;
            for (const auto& plan : set.plans)
                if (OurTimes()[plan.get()].Mean() > GlpsolTimes()[plan.get()].Mean()) ++slower;
            std::printf("  %-5s (%zu plan%s): %.2fx (%.1f ms / %.1f ms), slower on %d of %zu\n", set.name.c_str(),
                        set.plans.size(), set.plans.size() == 1 ? "" : "s", *ours / *theirs, *ours, *theirs, slower,
                        set.plans.size());
        }
    }

private:
    std::optional<double> Find(const std::string& prefix) const {
        const auto it = times_.lower_bound(prefix);
        if (it == times_.end() || it->first.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
        return it->second;
    }
    std::map<std::string, double> times_;
    std::map<std::string, double> medians_;
};

}  // namespace
}  // namespace tarnwick

int main(int argc, char** argv) {
    using namespace tarnwick;
    benchmark::Initialize(&argc, argv);
    for (size_t i = 0; i < Sets().size(); ++i) {
        // The solve runs first so that glpsol's optimum is checked against it. Each
        // side is timed three times and the median taken, as the machine's load comes
        // and goes.
        benchmark::RegisterBenchmark(("BM_Solve/" + Sets()[i].name).c_str(), BM_Solve, i)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(3);
#ifdef TARNWICK_GLPSOL
        benchmark::RegisterBenchmark(("BM_Glpsol/" + Sets()[i].name).c_str(), BM_Glpsol, i)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(3);
#endif
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

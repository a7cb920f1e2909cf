// SPDX-License-Identifier: MIT
// The built-in solve against glpsol and the cbc program on plans whose materials
// really bind, every solver given the same time limit, in turns plan by plan so that
// the machine's load falls on all sides.
//
// Each solver runs once per plan, under the longest limit asked for, and every plan it
// finds is noted with the moment it was found: what a solver had at a shorter limit is
// read off that timeline (no solver here does anything different under a shorter
// limit but stop sooner; `--each-limit` runs the built-in solve once per limit
// instead, to check that). Under the limit it ran under, what a solver returned
// counts, if it came within a second past the limit, as the built-in solve promises.
// Per plan it prints each solver's plan at every limit and when it proved the
// optimum; per limit and size, on how many plans a peer's plan was better than ours
// and by how much, the proofs, and the median ratio of the times to a proof; at the
// end a table of it all. Optima that two solvers prove must agree.
//
//   tarnwick_bench_binding [--time-limit 10,20,60] [--sizes 100,200,500] [--seeds 1-10]
//                          [--keep DIR] [--peers glpsol,cbc] [--peer-cache DIR]
//                          [--each-limit] [--one-search] [--no-neighbourhoods] [--no-depth-first]
//                          [--no-default-search] [--only-peers]
//                          [benchmark flags]
//
// Seed s gives the plan of seed s + 1000 x size; seeds 1, 4, 7, ... give plans of wide
// margins, 2, 5, 8, ... narrow ones, 3, 6, 9, ... margins tied to what a unit uses.
// `--peer-cache DIR` keeps the peers' outcomes there and reads them back on a later
// run of the same plans and longest limit, to measure changes of the built-in solve
// alone (`--only-peers` fills it); a run for figures leaves it out.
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
#include <limits>
#include <map>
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
    std::vector<double> limits{10, 20, 60};
    std::vector<int> sizes{100, 200, 500};
    std::vector<uint32_t> seeds{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::string keep;       // a folder to keep the LP files in, or empty
    std::string peerCache;  // a folder for the peers' outcomes, or empty
    std::string peers = "glpsol,cbc";
    bool eachLimit = false;
    bool onlyPeers = false;  // --only-peers fills the peer cache without the built-in solve
    bool secondSearch = true;  // --one-search turns the built-in solve's second search off
    bool neighbourhoods = true;  // --no-neighbourhoods turns its search of neighbourhoods off
    bool depthFirst = true;      // --no-depth-first its depth-first search
    bool defaultSearch = true;   // --no-default-search CBC's default search beside the second
    double Longest() const { return *std::max_element(limits.begin(), limits.end()); }
};

Settings& Options() {
    static Settings settings;
    return settings;
}

// A better plan, and when it was found.
struct Found {
    double seconds = 0;
    double profit = 0;
};

// What one solver made of one plan under the longest limit (or, with --each-limit, one).
struct Run {
    bool ran = false;
    std::vector<Found> found;   // ever better plans, in the order found
    double proofSeconds = NAN;  // when the optimum was proved, if it was
    double seconds = 0;         // wall clock, process start included for the peers
    double limit = NAN;         // the limit it ran under
    double bound = NAN;         // at the end, when not proved
    // Profits read off a log are rounded there; two plans within this much of each
    // other may be the same.
    double slack = 0.005;
};

// One solver's standing at one limit.
struct AtLimit {
    bool ran = false;
    bool hasPlan = false;
    double profit = NAN;
    double foundAt = NAN;   // when that plan was found
    bool proved = false;
    double seconds = 0;     // to the proof, or the limit
    double slack = 0.005;
};

AtLimit Standing(const Run& run, double limit) {
    AtLimit a;
    a.ran = run.ran;
    a.slack = run.slack;
    // Under the limit it ran under, a solver's answer is what it returned, when that
    // came within the second the limit allows past itself; read off a longer run, a
    // plan counts only if found within the limit.
    const bool answer = run.limit == limit && run.seconds <= limit + 1;
    for (const Found& f : run.found)
        if ((f.seconds <= limit || answer) && (!a.hasPlan || f.profit > a.profit)) {
            a.hasPlan = true;
            a.profit = f.profit;
            a.foundAt = f.seconds;
        }
    a.proved = run.proofSeconds <= limit;
    a.seconds = a.proved ? run.proofSeconds : std::min(limit, run.seconds);
    return a;
}

enum Solver { kTarnwick, kGlpsol, kCbc, kSolvers };
const char* const kNames[kSolvers] = {"tarnwick", "glpsol", "cbc"};

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::optional<double> NumberAfter(const std::string& line, const std::string& label) {
    const size_t at = line.find(label);
    if (at == std::string::npos) return std::nullopt;
    std::istringstream rest(line.substr(at + label.size()));
    double value = 0;
    if (rest >> value) return value;
    return std::nullopt;
}

bool StartsWith(const std::string& line, const char* head) { return line.rfind(head, 0) == 0; }

// Runs a program and hands each line it prints to `line` with the seconds since it
// started; false when it could not run or failed.
template <typename OnLine>
bool RunReading(std::vector<std::string> args, Clock::time_point start, OnLine&& line) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return false;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string pending;
    char buffer[4096];
    for (ssize_t got; spawned == 0 && (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        const double seconds = Since(start);
        pending.append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            line(pending.substr(0, end), seconds);
    }
    ::close(pipeEnds[0]);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Note(Run& run, double seconds, double profit) {
    if (run.found.empty() || profit > run.found.back().profit + 1e-9) run.found.push_back({seconds, profit});
}

Run SolveBuiltIn(const solver::PlanModel& model, double limit) {
    solver::SolveOptions options;
    options.timeLimitSeconds = limit;
    options.secondSearch = Options().secondSearch;
    if (!Options().neighbourhoods) options.neighbourhoodCores = std::numeric_limits<int>::max();
    if (!Options().depthFirst) options.depthFirstCores = std::numeric_limits<int>::max();
    if (!Options().defaultSearch) options.defaultSearchCores = std::numeric_limits<int>::max();
    Run run;
    run.limit = limit;
    options.progress = [&run](const solver::SolveProgress& p) {
        if (p.hasPlan) Note(run, p.seconds, p.bestProfit);
    };
    const auto start = Clock::now();
    const solver::SolveResult result = solver::Solve(model, options);
    run.ran = true;
    run.seconds = Since(start);
    // The answer's plan counts from when the solve returned it, unless it was reported sooner.
    if (result.hasPlan) Note(run, run.seconds, result.totalProfit);
    if (result.status == solver::SolveStatus::Optimal) run.proofSeconds = run.seconds;
    run.bound = result.bound;
    return run;
}

#ifdef TARNWICK_GLPSOL
Run SolveGlpsol(const std::string& lp, const std::filesystem::path& scratch) {
    const std::string solution = (scratch / "glpsol.sol").string();
    const std::string limit = std::to_string(static_cast<long>(std::ceil(Options().Longest())));
    const auto start = Clock::now();
    Run run;
    run.limit = Options().Longest();
    // Its heuristics' plans come in cents; the tree's in ten significant digits.
    run.ran = RunReading({TARNWICK_GLPSOL, "--lp", lp, "-w", solution, "--tmlim", limit}, start,
                         [&](const std::string& line, double seconds) {
                             if (const auto v = NumberAfter(line, "Solution found by heuristic:"))
                                 Note(run, seconds, *v);
                             if (const auto v = NumberAfter(line, ">>>>>")) Note(run, seconds, *v);
                             if (const auto v = NumberAfter(line, "<=")) run.bound = *v;
                             if (StartsWith(line, "INTEGER OPTIMAL SOLUTION FOUND")) run.proofSeconds = seconds;
                         });
    run.seconds = Since(start);
    // "s mip ROWS COLUMNS STATE OBJECTIVE": the last plan, exactly.
    std::ifstream in(solution);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string tag, kind, state;
        int rows = 0, columns = 0;
        double objective = 0;
        if (fields >> tag >> kind >> rows >> columns >> state >> objective && tag == "s" && kind == "mip" &&
            (state == "o" || state == "f") && !run.found.empty() &&
            std::fabs(run.found.back().profit - objective) < 1e-3 * std::max(1.0, std::fabs(objective)))
            run.found.back().profit = objective;
    }
    run.slack = 0.005 + 1e-9 * (run.found.empty() ? 0 : std::fabs(run.found.back().profit));
    return run;
}
#endif

#ifdef TARNWICK_CBC
Run SolveCbc(const std::string& lp) {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", Options().Longest());
    const auto start = Clock::now();
    Run run;
    run.limit = Options().Longest();
    std::optional<double> last;
    // The LP file maximises; cbc's log gives the negated profit of each plan to eight
    // significant digits, its summary the last one to the cent.
    run.ran = RunReading({TARNWICK_CBC, lp, "-timeMode", "elapsed", "sec", limit, "solve"}, start,
                         [&](const std::string& line, double seconds) {
                             // cbc's output reaches the pipe in blocks: the line's own time
                             // counts, "(S seconds)", from cbc's start.
                             if (StartsWith(line, "Cbc0012I") || StartsWith(line, "Cbc0004I") ||
                                 StartsWith(line, "Cbc0016I"))
                                 if (const auto v = NumberAfter(line, "Integer solution of")) {
                                     const size_t open = line.rfind('(');
                                     const auto own = open == std::string::npos ? std::nullopt
                                                                                : NumberAfter(line.substr(open), "(");
                                     Note(run, own ? std::min(*own, seconds) : seconds, -*v);
                                 }
                             if (StartsWith(line, "Result - Optimal solution found")) run.proofSeconds = seconds;
                             if (StartsWith(line, "Objective value:")) last = NumberAfter(line, "Objective value:");
                             if (StartsWith(line, "Upper bound:")) run.bound = *NumberAfter(line, "Upper bound:");
                         });
    run.seconds = Since(start);
    if (last && !run.found.empty() && std::fabs(run.found.back().profit - *last) < 1e-6 * std::fabs(*last) + 1)
        run.found.back().profit = *last;
    else if (last)
        Note(run, run.seconds, *last);
    // Eight significant digits.
    run.slack = 0.005 + (run.found.empty() ? 0 : 5e-8 * std::fabs(run.found.back().profit));
    return run;
}
#endif

bool Wanted(Solver peer) {
    return ("," + Options().peers + ",").find(std::string(",") + kNames[peer] + ",") != std::string::npos;
}

// A peer's run kept as lines of "ran seconds proof bound slack" and "found seconds profit".
std::filesystem::path CacheFile(const std::string& plan, Solver peer) {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", Options().Longest());
    return std::filesystem::path(Options().peerCache) / (plan + "." + kNames[peer] + "." + limit + "s.run");
}

// A run under a longer limit serves as well: its timeline is read only as far as needed.
std::optional<Run> ReadCache(const std::string& plan, Solver peer) {
    if (Options().peerCache.empty()) return std::nullopt;
    std::filesystem::path file = CacheFile(plan, peer);
    const std::string head = plan + "." + kNames[peer] + ".";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Options().peerCache, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(head, 0) == 0 && std::atof(name.c_str() + head.size()) >= Options().Longest())
            file = entry.path();
    }
    std::ifstream in(file);
    std::string tag;
    Run run;
    run.limit = std::atof(file.filename().string().c_str() + head.size());
    // Not proved, or no bound: -1.
    if (!(in >> tag >> run.seconds >> run.proofSeconds >> run.bound >> run.slack) || tag != "ran") return std::nullopt;
    run.ran = true;
    if (run.proofSeconds < 0) run.proofSeconds = NAN;
    if (run.bound == -1) run.bound = NAN;
    for (Found f; in >> tag >> f.seconds >> f.profit && tag == "found";) run.found.push_back(f);
    return run;
}

void WriteCache(const std::string& plan, Solver peer, const Run& run) {
    if (Options().peerCache.empty() || !run.ran) return;
    std::filesystem::create_directories(Options().peerCache);
    std::ofstream out(CacheFile(plan, peer));
    out.precision(17);
    out << "ran " << run.seconds << ' ' << (std::isnan(run.proofSeconds) ? -1 : run.proofSeconds) << ' '
        << (std::isfinite(run.bound) ? run.bound : -1) << ' ' << run.slack << '\n';
    for (const Found& f : run.found) out << "found " << f.seconds << ' ' << f.profit << '\n';
}

double Median(std::vector<double> values) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// How far ours falls short of a peer's plan, in parts of theirs; 0 when it does not.
double Shortfall(const AtLimit& ours, const AtLimit& theirs) {
    if (!theirs.hasPlan) return 0;
    if (!ours.hasPlan) return HUGE_VAL;
    const double gap = theirs.profit - ours.profit;
    return gap > std::max(ours.slack, theirs.slack) ? gap / std::fabs(theirs.profit) : 0;
}

// Every plan's standings: [limit][size][plan][solver].
using Standings = std::map<double, std::map<int, std::vector<std::vector<AtLimit>>>>;

Standings& All() {
    static Standings all;
    return all;
}

std::string Describe(const AtLimit& a) {
    char text[96];
    if (!a.ran)
        std::snprintf(text, sizeof text, "%-32s", "did not run");
    else if (a.proved)
        std::snprintf(text, sizeof text, "%.2f proved in %.2f s", a.profit, a.seconds);
    else if (a.hasPlan)
        std::snprintf(text, sizeof text, "%.2f found at %.2f s", a.profit, a.foundAt);
    else
        std::snprintf(text, sizeof text, "no plan");
    return text;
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
    double ourSeconds = 0;
    for (auto _ : state) {
        for (const uint32_t s : settings.seeds) {
            Plan plan;
            const uint32_t seed = s + static_cast<uint32_t>(size) * 1000u;
            const auto margins = static_cast<testing::Margins>((s + 2) % 3);
            testing::GenerateBindingPlan(plan, size, seed, margins);
            const solver::PlanModel model = solver::BuildModel(plan);
            const std::string name = "binding-" + std::to_string(seed);
            const std::string lp = (scratch / (name + ".lp")).string();
            std::string reason;
            if (!solver::WriteLpFile(model, FromUtf8(lp), &reason)) {
                state.SkipWithError(reason.c_str());
                return;
            }
            std::vector<std::vector<AtLimit>> standing(settings.limits.size(), std::vector<AtLimit>(kSolvers));
            std::vector<Run> runs(kSolvers);
            if (settings.eachLimit && !settings.onlyPeers) {
                for (size_t l = 0; l < settings.limits.size(); ++l) {
                    const Run run = SolveBuiltIn(model, settings.limits[l]);
                    ourSeconds += run.seconds;
                    standing[l][kTarnwick] = Standing(run, settings.limits[l]);
                }
            } else if (!settings.onlyPeers) {
                runs[kTarnwick] = SolveBuiltIn(model, settings.Longest());
                ourSeconds += runs[kTarnwick].seconds;
            }
            for (int peer = kGlpsol; peer < kSolvers; ++peer) {
                if (!Wanted(static_cast<Solver>(peer))) continue;
                if (std::optional<Run> cached = ReadCache(name, static_cast<Solver>(peer))) {
                    runs[peer] = *cached;
                    continue;
                }
#ifdef TARNWICK_GLPSOL
                if (peer == kGlpsol) runs[peer] = SolveGlpsol(lp, scratch);
#endif
#ifdef TARNWICK_CBC
                if (peer == kCbc) runs[peer] = SolveCbc(lp);
#endif
                WriteCache(name, static_cast<Solver>(peer), runs[peer]);
            }
            static const char* const kMargins[] = {"wide", "narrow", "tied"};
            std::printf("  %d productions, seed %u (%s margins):\n", size, seed, kMargins[static_cast<int>(margins)]);
            // Each better plan and when it was found, the last ten.
            for (int s2 = 0; s2 < kSolvers; ++s2) {
                if (!runs[s2].ran) continue;
                std::printf("    %-8s found", kNames[s2]);
                const size_t from = runs[s2].found.size() > 10 ? runs[s2].found.size() - 10 : 0;
                if (from) std::printf(" (%zu more)", from);
                for (size_t f = from; f < runs[s2].found.size(); ++f)
                    std::printf(" %.2f@%.2fs", runs[s2].found[f].profit, runs[s2].found[f].seconds);
                std::printf("\n");
            }
            for (size_t l = 0; l < settings.limits.size(); ++l) {
                for (int s2 = 0; s2 < kSolvers; ++s2)
                    if (!(s2 == kTarnwick && settings.eachLimit))
                        standing[l][s2] = Standing(runs[s2], settings.limits[l]);
                std::printf("    at %3g s:", settings.limits[l]);
                for (int s2 = 0; s2 < kSolvers; ++s2)
                    std::printf("  %s %s%s", kNames[s2], Describe(standing[l][s2]).c_str(),
                                s2 + 1 < kSolvers ? ";" : "");
                std::printf("\n");
                const std::vector<AtLimit>& row = standing[l];
                for (int a = 0; a < kSolvers; ++a)
                    for (int b = a + 1; b < kSolvers; ++b)
                        if (row[a].proved && row[b].proved &&
                            std::fabs(row[a].profit - row[b].profit) > std::max(row[a].slack, row[b].slack))
                            std::printf("    OPTIMA DIFFER: %s %.2f, %s %.2f\n", kNames[a], row[a].profit, kNames[b],
                                        row[b].profit);
                for (int peer = kGlpsol; peer < kSolvers; ++peer)
                    if (row[peer].proved && row[kTarnwick].hasPlan &&
                        row[kTarnwick].profit >
                            row[peer].profit + std::max(row[peer].slack, 1e-6 * std::fabs(row[peer].profit)))
                        std::printf("    PLAN ABOVE THE OPTIMUM: %.2f, %s proved %.2f\n", row[kTarnwick].profit,
                                    kNames[peer], row[peer].profit);
                All()[settings.limits[l]][size].push_back(row);
            }
            // Our bound below an optimum a peer proved would be a fault.
            const Run& ours = runs[kTarnwick];
            for (int peer = kGlpsol; peer < kSolvers; ++peer)
                if (!settings.eachLimit && std::isnan(ours.proofSeconds) && std::isfinite(ours.bound) &&
                    !std::isnan(runs[peer].proofSeconds) && !runs[peer].found.empty() &&
                    ours.bound < runs[peer].found.back().profit - runs[peer].slack)
                    std::printf("    BOUND BELOW THE OPTIMUM: %.2f, %s proved %.2f\n", ours.bound, kNames[peer],
                                runs[peer].found.back().profit);
            std::fflush(stdout);
        }
    }
    state.SetIterationTime(ourSeconds);
    if (settings.keep.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
}

// Per limit and size: on how many plans each peer's plan was better and by how much,
// the proofs, and the median times to a proof. A plan a peer proves and we do not
// counts with our whole time at the limit.
void PrintSummary() {
    if (Options().onlyPeers) return;
    std::printf("\nPer limit and size, over %zu plans each:\n", Options().seeds.size());
    std::printf("| Limit | Productions | Peer | Its plan better | By up to | It proved | We proved those | "
                "Median time ratio | Median proof time: ours / its |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& [limit, sizes] : All())
        for (const auto& [size, rows] : sizes)
            for (int peer = kGlpsol; peer < kSolvers; ++peer) {
                if (rows.empty() || !rows.front()[peer].ran) continue;
                int better = 0, proved = 0, weProved = 0;
                double worst = 0;
                std::vector<double> ratios, ourTimes, theirTimes;
                for (const auto& row : rows) {
                    const double shortfall = Shortfall(row[kTarnwick], row[peer]);
                    if (shortfall > 0) ++better;
                    worst = std::max(worst, shortfall);
                    if (row[kTarnwick].proved || row[peer].proved) {
                        ourTimes.push_back(row[kTarnwick].seconds);
                        theirTimes.push_back(row[peer].seconds);
                    }
                    if (!row[peer].proved) continue;
                    ++proved;
                    if (row[kTarnwick].proved) ++weProved;
                    ratios.push_back(row[kTarnwick].seconds / std::max(row[peer].seconds, 1e-3));
                }
                char by[32] = "-", ratio[64] = "-", times[64] = "-";
                if (better) std::snprintf(by, sizeof by, worst == HUGE_VAL ? "no plan" : "%.4f %%", 100 * worst);
                if (!ratios.empty())
                    std::snprintf(ratio, sizeof ratio, "%.2fx (%.2fx to %.2fx)", Median(ratios),
                                  *std::min_element(ratios.begin(), ratios.end()),
                                  *std::max_element(ratios.begin(), ratios.end()));
                if (!ourTimes.empty())
                    std::snprintf(times, sizeof times, "%.2f s / %.2f s", Median(ourTimes), Median(theirTimes));
                std::printf("| %g s | %d | %s | %d of %zu | %s | %d | %d | %s | %s |\n", limit, size, kNames[peer],
                            better, rows.size(), by, proved, weProved, ratio, times);
            }
    // The median over the plans anyone proved of our time against the fastest peer's on each.
    std::printf("\nMedian time to a proof on the plans anyone proved (the limit where not proved):\n");
    for (const auto& [limit, sizes] : All())
        for (const auto& [size, rows] : sizes) {
            std::vector<double> ours, fastest;
            for (const auto& row : rows) {
                double best = HUGE_VAL;
                bool any = row[kTarnwick].proved;
                for (int peer = kGlpsol; peer < kSolvers; ++peer)
                    if (row[peer].ran) {
                        best = std::min(best, row[peer].seconds);
                        any = any || row[peer].proved;
                    }
                if (!any || best == HUGE_VAL) continue;
                ours.push_back(row[kTarnwick].seconds);
                fastest.push_back(best);
            }
            if (ours.empty()) continue;
            std::printf("  %g s, %d productions, %zu plans: ours %.2f s, the fastest peer's %.2f s\n", limit, size,
                        ours.size(), Median(ours), Median(fastest));
        }
    std::fflush(stdout);
}

std::vector<double> ParseNumbers(const char* text) {
    std::vector<double> numbers;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        const size_t dash = item.find('-', 1);
        if (dash == std::string::npos) {
            numbers.push_back(std::atof(item.c_str()));
        } else {
            const long from = std::atol(item.substr(0, dash).c_str()), to = std::atol(item.substr(dash + 1).c_str());
            for (long k = from; k <= to && k - from < 100000; ++k) numbers.push_back(static_cast<double>(k));
        }
    }
    return numbers;
}

}  // namespace
}  // namespace tarnwick

int main(int argc, char** argv) {
    using namespace tarnwick;
    Settings& settings = Options();
    std::vector<char*> rest{argv[0]};
    bool bad = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--time-limit" && hasValue) {
            settings.limits = ParseNumbers(argv[++i]);
        } else if (arg == "--sizes" && hasValue) {
            settings.sizes.clear();
            for (double s : ParseNumbers(argv[++i])) settings.sizes.push_back(static_cast<int>(s));
        } else if (arg == "--seeds" && hasValue) {
            settings.seeds.clear();
            for (double s : ParseNumbers(argv[++i])) {
                bad = bad || s < 1 || s > 1e6;
                settings.seeds.push_back(static_cast<uint32_t>(s));
            }
        } else if (arg == "--keep" && hasValue) {
            settings.keep = argv[++i];
        } else if (arg == "--peer-cache" && hasValue) {
            settings.peerCache = argv[++i];
        } else if (arg == "--peers" && hasValue) {
            settings.peers = argv[++i];
        } else if (arg == "--only-peers") {
            settings.onlyPeers = true;
        } else if (arg == "--each-limit") {
            settings.eachLimit = true;
        } else if (arg == "--one-search") {
            settings.secondSearch = false;
        } else if (arg == "--no-neighbourhoods") {
            settings.neighbourhoods = false;
        } else if (arg == "--no-depth-first") {
            settings.depthFirst = false;
        } else if (arg == "--no-default-search") {
            settings.defaultSearch = false;
        } else {
            rest.push_back(argv[i]);
        }
    }
    std::sort(settings.limits.begin(), settings.limits.end());
    const bool badSize = std::any_of(settings.sizes.begin(), settings.sizes.end(), [](int s) { return s < 1; });
    if (bad || badSize || settings.limits.empty() || settings.limits.front() <= 0 || settings.seeds.empty() ||
        settings.sizes.empty()) {
        std::fprintf(stderr,
                     "usage: %s [--time-limit 10,20,60] [--sizes 100,200,500] [--seeds 1-10] [--keep DIR]"
                     " [--peers glpsol,cbc] [--peer-cache DIR] [--each-limit] [--one-search] [--no-neighbourhoods]"
                     " [--no-depth-first] [--no-default-search] [--only-peers]\n",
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
    PrintSummary();
    return 0;
}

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
//   tarnwick_bench_binding [--cores 1,2,4] [--jobs N] [--time-limit 10,20,60]
//                          [--sizes 100,200,500] [--seeds 1001-1010 | --tuning-seeds]
//                          [--keep DIR] [--peers glpsol,cbc] [--peer-cache DIR]
//                          [--each-limit] [--one-search] [--without WORKER,...]
//                          [--diving-turn SECONDS] [--only-peers]
//
// `--cores N` pins every solver to the same N cores, in turns (the cbc program with
// `-threads N`, glpsol, which has one thread, on them too): the first N the bench is
// given (run it under taskset). With `--jobs J` the cores given are cut into up to J
// groups of N, each solving its share of the plans in a process of its own, so that
// no two measured solves ever share a core. A list runs each count in turn.
//
// Seed s gives the plan of seed s + 1000 x size; seeds 1, 4, 7, ... give plans of wide
// margins, 2, 5, 8, ... narrow ones, 3, 6, 9, ... margins tied to what a unit uses.
// The search was tuned on seeds 1 to 22 (`--tuning-seeds`); the held-out seeds, 1001
// on and the default, are for the figures only.
// `--peer-cache DIR` keeps the peers' outcomes there and reads them back on a later
// run of the same plans, cores and longest limit, to measure changes of the built-in
// solve alone (`--only-peers` fills it); a run for figures leaves it out.
// `--without` leaves workers of the built-in solve out by name, and `--diving-turn`
// sets the large-neighbourhood search's (0 for none), to measure what each pays.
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
#include <sched.h>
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

// The seeds the search was tuned on (every run before the held-out set, and the
// seeds 11 to 22 measured as "unseen" then): a change is measured on these first.
// The figures come from the held-out seeds, from kFirstHeldOutSeed on, which no
// tuning run uses; a constant is never fitted to them.
constexpr uint32_t kLastTuningSeed = 22;
constexpr uint32_t kFirstHeldOutSeed = 1001;

std::vector<uint32_t> TuningSeeds() {
    std::vector<uint32_t> seeds;
    for (uint32_t s = 1; s <= kLastTuningSeed; ++s) seeds.push_back(s);
    return seeds;
}

std::vector<uint32_t> HeldOutSeeds() {
    std::vector<uint32_t> seeds;
    for (uint32_t s = kFirstHeldOutSeed; s < kFirstHeldOutSeed + 10; ++s) seeds.push_back(s);
    return seeds;
}

// "1-10,12" for a list of seeds.
std::string SeedList(const std::vector<uint32_t>& seeds) {
    std::string text;
    for (size_t i = 0; i < seeds.size();) {
        size_t j = i;
        while (j + 1 < seeds.size() && seeds[j + 1] == seeds[j] + 1) ++j;
        if (!text.empty()) text += ",";
        text += std::to_string(seeds[i]) + (j > i ? "-" + std::to_string(seeds[j]) : std::string());
        i = j + 1;
    }
    return text;
}

struct Settings {
    std::vector<double> limits{10, 20, 60};
    std::vector<int> sizes{100, 200, 500};
    std::vector<uint32_t> seeds = HeldOutSeeds();
    std::vector<int> cores;  // each solver pinned to this many cores, in turn; empty: all held
    int jobs = 1;            // groups of cores solving plans at the same time
    std::string keep;       // a folder to keep the LP files in, or empty
    std::string peerCache;  // a folder for the peers' outcomes, or empty
    std::string peers = "glpsol,cbc";
    bool eachLimit = false;
    bool onlyPeers = false;  // --only-peers fills the peer cache without the built-in solve
    bool secondSearch = true;  // --one-search: the built-in solve runs one worker process only
    std::string without;       // --without: workers of the built-in solve left out, by name
    double divingTurn = NAN;   // --diving-turn: the large-neighbourhood search's, in seconds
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
    if (!std::isnan(Options().divingTurn)) options.search.divingTurnSeconds = Options().divingTurn;
    std::istringstream names(Options().without);
    for (std::string name; std::getline(names, name, ',');)
        if (!options.search.TurnOff(name)) std::fprintf(stderr, "no worker is called %s\n", name.c_str());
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
Run SolveGlpsol(const std::string& lp) {
    const std::string solution = lp + ".glpsol.sol";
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
// With `threads` above 1, cbc searches on that many threads; its limit is on the
// wall clock all the same, as every solver's here.
Run SolveCbc(const std::string& lp, int threads) {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", Options().Longest());
    const auto start = Clock::now();
    Run run;
    run.limit = Options().Longest();
    std::optional<double> last;
    // The LP file maximises; cbc's log gives the negated profit of each plan to eight
    // significant digits, its summary the last one to the cent.
    std::vector<std::string> args{TARNWICK_CBC, lp, "-timeMode", "elapsed"};
    if (threads > 1) args.insert(args.end(), {"-threads", std::to_string(threads)});
    args.insert(args.end(), {"-sec", limit, "-solve"});
    run.ran = RunReading(args, start,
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

// Every plan's standings: [cores][limit][size][plan][solver].
using Standings = std::map<int, std::map<double, std::map<int, std::vector<std::vector<AtLimit>>>>>;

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

// Appends printf-style text.
template <typename... Args>
void Put(std::string& out, const char* format, Args... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    out += text;
}

// One plan to solve: its size and bench seed.
struct PlanJob {
    int size = 0;
    uint32_t seed = 0;
};

// Solves one plan with every solver in turns on the cores this process holds; its
// report goes to `text`, its standings (per limit, per solver) are returned.
std::vector<std::vector<AtLimit>> SolvePlan(const PlanJob& job, int cores, const std::filesystem::path& scratch,
                                            std::string& text) {
    const Settings& settings = Options();
    Plan plan;
    const uint32_t seed = job.seed + static_cast<uint32_t>(job.size) * 1000u;
    const auto margins = static_cast<testing::Margins>((job.seed + 2) % 3);
    testing::GenerateBindingPlan(plan, job.size, seed, margins);
    const solver::PlanModel model = solver::BuildModel(plan);
    const std::string name = "binding-" + std::to_string(seed);
    const std::string lp = (scratch / (name + ".lp")).string();
    std::vector<std::vector<AtLimit>> standing(settings.limits.size(), std::vector<AtLimit>(kSolvers));
    std::string reason;
    if (!solver::WriteLpFile(model, FromUtf8(lp), &reason)) {
        Put(text, "  %s: %s\n", name.c_str(), reason.c_str());
        return standing;
    }
    std::vector<Run> runs(kSolvers);
    if (settings.eachLimit && !settings.onlyPeers) {
        for (size_t l = 0; l < settings.limits.size(); ++l)
            standing[l][kTarnwick] = Standing(SolveBuiltIn(model, settings.limits[l]), settings.limits[l]);
    } else if (!settings.onlyPeers) {
        runs[kTarnwick] = SolveBuiltIn(model, settings.Longest());
    }
    for (int peer = kGlpsol; peer < kSolvers; ++peer) {
        if (!Wanted(static_cast<Solver>(peer))) continue;
        const std::string cached = name + (cores > 0 ? "." + std::to_string(cores) + "cores" : std::string());
        if (std::optional<Run> run = ReadCache(cached, static_cast<Solver>(peer))) {
            runs[peer] = *run;
            continue;
        }
#ifdef TARNWICK_GLPSOL
        if (peer == kGlpsol) runs[peer] = SolveGlpsol(lp);
#endif
#ifdef TARNWICK_CBC
        if (peer == kCbc) runs[peer] = SolveCbc(lp, cores);
#endif
        WriteCache(cached, static_cast<Solver>(peer), runs[peer]);
    }
    static const char* const kMargins[] = {"wide", "narrow", "tied"};
    Put(text, "  %d productions, seed %u (%s margins):\n", job.size, seed, kMargins[static_cast<int>(margins)]);
    // Each better plan and when it was found, the last ten.
    for (int s = 0; s < kSolvers; ++s) {
        if (!runs[s].ran) continue;
        Put(text, "    %-8s found", kNames[s]);
        const size_t from = runs[s].found.size() > 10 ? runs[s].found.size() - 10 : 0;
        if (from) Put(text, " (%zu more)", from);
        for (size_t f = from; f < runs[s].found.size(); ++f)
            Put(text, " %.2f@%.2fs", runs[s].found[f].profit, runs[s].found[f].seconds);
        text += "\n";
    }
    for (size_t l = 0; l < settings.limits.size(); ++l) {
        for (int s = 0; s < kSolvers; ++s)
            if (!(s == kTarnwick && settings.eachLimit)) standing[l][s] = Standing(runs[s], settings.limits[l]);
        Put(text, "    at %3g s:", settings.limits[l]);
        for (int s = 0; s < kSolvers; ++s)
            Put(text, "  %s %s%s", kNames[s], Describe(standing[l][s]).c_str(), s + 1 < kSolvers ? ";" : "");
        text += "\n";
        const std::vector<AtLimit>& row = standing[l];
        for (int a = 0; a < kSolvers; ++a)
            for (int b = a + 1; b < kSolvers; ++b)
                if (row[a].proved && row[b].proved &&
                    std::fabs(row[a].profit - row[b].profit) > std::max(row[a].slack, row[b].slack))
                    Put(text, "    OPTIMA DIFFER: %s %.2f, %s %.2f\n", kNames[a], row[a].profit, kNames[b],
                        row[b].profit);
        for (int peer = kGlpsol; peer < kSolvers; ++peer)
            if (row[peer].proved && row[kTarnwick].hasPlan &&
                row[kTarnwick].profit > row[peer].profit + std::max(row[peer].slack, 1e-6 * std::fabs(row[peer].profit)))
                Put(text, "    PLAN ABOVE THE OPTIMUM: %.2f, %s proved %.2f\n", row[kTarnwick].profit, kNames[peer],
                    row[peer].profit);
    }
    // Our bound below an optimum a peer proved would be a fault.
    const Run& ours = runs[kTarnwick];
    for (int peer = kGlpsol; peer < kSolvers; ++peer)
        if (!settings.eachLimit && std::isnan(ours.proofSeconds) && std::isfinite(ours.bound) &&
            !std::isnan(runs[peer].proofSeconds) && !runs[peer].found.empty() &&
            ours.bound < runs[peer].found.back().profit - runs[peer].slack)
            Put(text, "    BOUND BELOW THE OPTIMUM: %.2f, %s proved %.2f\n", ours.bound, kNames[peer],
                runs[peer].found.back().profit);
    return standing;
}

// The cores this process may run on.
std::vector<int> AllowedCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set)) cores.push_back(c);
    return cores;
}

void PinTo(const std::vector<int>& cores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cores) CPU_SET(c, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) std::perror("sched_setaffinity");
}

// Standings pass from a group's process to the bench's as lines of numbers.
void WriteStanding(std::ostream& out, size_t plan, const std::vector<std::vector<AtLimit>>& standing) {
    out.precision(17);
    for (size_t l = 0; l < standing.size(); ++l)
        for (const AtLimit& a : standing[l])
            out << plan << ' ' << l << ' ' << a.ran << ' ' << a.hasPlan << ' ' << a.profit << ' ' << a.foundAt << ' '
                << a.proved << ' ' << a.seconds << ' ' << a.slack << '\n';
}

// Solves every plan with each solver pinned to `cores` cores (all this process holds
// when 0): the cores held are cut into groups of that many, up to `--jobs`, and each
// group solves its share of the plans in a process of its own, so that no two
// measured solves ever share a core.
void RunAll(const std::vector<PlanJob>& jobs, int cores, const std::filesystem::path& scratch) {
    const std::vector<int> allowed = AllowedCores();
    const int each = cores > 0 ? cores : static_cast<int>(allowed.size());
    if (each > static_cast<int>(allowed.size())) {
        std::printf("%d cores asked for, %zu held: skipped\n", each, allowed.size());
        return;
    }
    const size_t groups = std::max<size_t>(1, std::min<size_t>(Options().jobs, allowed.size() / size_t(each)));
    std::printf("\n== %d core%s a solver (cbc with threads %d), %zu plan%s at a time\n", each, each > 1 ? "s" : "",
                each, groups, groups > 1 ? "s" : "");
    std::fflush(stdout);
    std::vector<pid_t> children;
    for (size_t g = 0; g < groups; ++g) {
        const pid_t pid = fork();
        if (pid < 0) std::abort();
        if (pid > 0) {
            children.push_back(pid);
            continue;
        }
        PinTo({allowed.begin() + static_cast<long>(g * size_t(each)),
               allowed.begin() + static_cast<long>((g + 1) * size_t(each))});
        std::ofstream rows(scratch / ("group-" + std::to_string(g) + ".rows"));
        for (size_t i = g; i < jobs.size(); i += groups) {
            std::string text;
            WriteStanding(rows, i, SolvePlan(jobs[i], cores, scratch, text));
            std::ofstream(scratch / ("plan-" + std::to_string(i) + ".txt")) << text;
        }
        rows.close();
        _exit(0);
    }
    for (pid_t pid : children)
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    std::map<size_t, std::vector<std::vector<AtLimit>>> standings;
    for (size_t g = 0; g < groups; ++g) {
        std::ifstream rows(scratch / ("group-" + std::to_string(g) + ".rows"));
        // strtod, as NaN ("nan") stops a stream.
        for (std::string line; std::getline(rows, line);) {
            std::istringstream fields(line);
            std::vector<double> v;
            for (std::string f; fields >> f;) v.push_back(std::strtod(f.c_str(), nullptr));
            if (v.size() != 9) continue;
            AtLimit a;
            a.ran = v[2] != 0;
            a.hasPlan = v[3] != 0;
            a.profit = v[4];
            a.foundAt = v[5];
            a.proved = v[6] != 0;
            a.seconds = v[7];
            a.slack = v[8];
            auto& standing = standings[static_cast<size_t>(v[0])];
            standing.resize(Options().limits.size());
            standing[static_cast<size_t>(v[1])].push_back(a);
        }
    }
    for (size_t i = 0; i < jobs.size(); ++i) {
        std::ifstream text(scratch / ("plan-" + std::to_string(i) + ".txt"));
        std::printf("%s", std::string(std::istreambuf_iterator<char>(text), {}).c_str());
        const auto found = standings.find(i);
        if (found == standings.end()) {
            std::printf("  plan %zu: its process gave no standings\n", i);
            continue;
        }
        for (size_t l = 0; l < found->second.size(); ++l)
            if (found->second[l].size() == kSolvers)
                All()[cores][Options().limits[l]][jobs[i].size].push_back(found->second[l]);
    }
    std::fflush(stdout);
}

// Per limit and size: on how many plans each peer's plan was better and by how much,
// the proofs, and the median times to a proof. A plan a peer proves and we do not
// counts with our whole time at the limit.
void PrintSummary(int cores, const std::map<double, std::map<int, std::vector<std::vector<AtLimit>>>>& all) {
    if (Options().onlyPeers) return;
    std::printf("\nWith %d core%s a solver, per limit and size, over %zu plans each:\n", cores, cores == 1 ? "" : "s",
                Options().seeds.size());
    std::printf("| Limit | Productions | Peer | Its plan better | By up to | It proved | We proved those | "
                "Median time ratio | Median proof time: ours / its |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& [limit, sizes] : all)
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
    std::fflush(stdout);
}

// The goal, per core count and limit over every plan: plan-limits where any peer's plan
// was better and by how much at most, the optima the peers proved and how many of those
// we proved, and the median time to a proof over the plans anyone proved (the limit
// where not proved), ours beside the fastest peer's on each.
void PrintGoalTable() {
    if (Options().onlyPeers || All().empty()) return;
    std::printf("\n| Cores | Limit | Plans where a peer's plan beat ours | By up to | Optima a peer proved: we proved "
                "| Optima we proved | Median time to a proof: ours / fastest peer's |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const auto& [cores, limits] : All())
        for (const auto& [limit, sizes] : limits) {
            int plans = 0, beaten = 0, peerProved = 0, weProvedThose = 0, weProved = 0;
            double worst = 0;
            std::vector<double> ours, fastest;
            for (const auto& [size, rows] : sizes)
                for (const auto& row : rows) {
                    ++plans;
                    double shortfall = 0, best = HUGE_VAL;
                    bool anyPeerProved = false;
                    for (int peer = kGlpsol; peer < kSolvers; ++peer) {
                        if (!row[peer].ran) continue;
                        shortfall = std::max(shortfall, Shortfall(row[kTarnwick], row[peer]));
                        best = std::min(best, row[peer].seconds);
                        anyPeerProved = anyPeerProved || row[peer].proved;
                    }
                    if (shortfall > 0) ++beaten;
                    worst = std::max(worst, shortfall);
                    if (row[kTarnwick].proved) ++weProved;
                    if (anyPeerProved) {
                        ++peerProved;
                        if (row[kTarnwick].proved) ++weProvedThose;
                    }
                    if ((anyPeerProved || row[kTarnwick].proved) && best < HUGE_VAL) {
                        ours.push_back(row[kTarnwick].seconds);
                        fastest.push_back(best);
                    }
                }
            char by[32] = "-", times[64] = "-";
            if (beaten) std::snprintf(by, sizeof by, worst == HUGE_VAL ? "no plan" : "%.4f %%", 100 * worst);
            if (!ours.empty()) std::snprintf(times, sizeof times, "%.2f s / %.2f s", Median(ours), Median(fastest));
            std::printf("| %d | %g s | %d of %d | %s | %d: %d | %d | %s |\n", cores, limit, beaten, plans, by,
                        peerProved, weProvedThose, weProved, times);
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
        } else if (arg == "--tuning-seeds") {
            settings.seeds = TuningSeeds();
        } else if (arg == "--cores" && hasValue) {
            settings.cores.clear();
            for (double c : ParseNumbers(argv[++i])) {
                bad = bad || c < 1 || c > 1024;
                settings.cores.push_back(static_cast<int>(c));
            }
        } else if (arg == "--jobs" && hasValue) {
            settings.jobs = std::atoi(argv[++i]);
            bad = bad || settings.jobs < 1;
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
        } else if (arg == "--without" && hasValue) {
            settings.without = argv[++i];
        } else if (arg == "--diving-turn" && hasValue) {
            settings.divingTurn = std::atof(argv[++i]);
        } else {
            bad = true;
        }
    }
    std::sort(settings.limits.begin(), settings.limits.end());
    const bool badSize = std::any_of(settings.sizes.begin(), settings.sizes.end(), [](int s) { return s < 1; });
    if (bad || badSize || settings.limits.empty() || settings.limits.front() <= 0 || settings.seeds.empty() ||
        settings.sizes.empty()) {
        std::fprintf(stderr,
                     "usage: %s [--cores 1,2,4] [--jobs N] [--time-limit 10,20,60] [--sizes 100,200,500]"
                     " [--seeds 1001-1010 | --tuning-seeds] [--keep DIR] [--peers glpsol,cbc] [--peer-cache DIR]"
                     " [--each-limit] [--one-search] [--without WORKER,...] [--diving-turn SECONDS] [--only-peers]\n",
                     argv[0]);
        return 2;
    }
#ifndef TARNWICK_GLPSOL
    std::fprintf(stderr, "glpsol (glpk-utils) was not found when building; it is left out.\n");
#endif
#ifndef TARNWICK_CBC
    std::fprintf(stderr, "cbc (coinor-cbc) was not found when building; it is left out.\n");
#endif
    std::filesystem::path scratch =
        settings.keep.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(settings.keep);
    std::string pattern = (scratch / "tarnwick-binding-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "no scratch folder in %s\n", scratch.c_str());
        return 1;
    }
    scratch = pattern;
    const bool tuning = std::any_of(settings.seeds.begin(), settings.seeds.end(),
                                    [](uint32_t s) { return s < kFirstHeldOutSeed; });
    std::printf("Seeds %s (%s)\n", SeedList(settings.seeds).c_str(),
                tuning ? "some tuned on: not for figures" : "held out from tuning");
    std::vector<PlanJob> jobs;
    for (int size : settings.sizes)
        for (uint32_t seed : settings.seeds) jobs.push_back({size, seed});
    const std::vector<int> coreCounts = settings.cores.empty() ? std::vector<int>{0} : settings.cores;
    for (int cores : coreCounts) {
        RunAll(jobs, cores, scratch);
        if (All().count(cores)) PrintSummary(cores, All()[cores]);
    }
    PrintGoalTable();
    if (settings.keep.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    return 0;
}

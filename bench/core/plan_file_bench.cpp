// SPDX-License-Identifier: MIT
// Plan file reading and writing, and the workbook export, against raw reading and
// writing of the same bytes; MaterialList::Add against std::set. The ratios are
// printed after the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "export/workbook.h"
#include "model/plan.h"
#include "planfile/plan_file.h"
#include "text/text_file.h"

namespace tarnwick {
namespace {

// Times reading and writing a generated plan's file and workbook next to raw input and output of
// as many bytes, and MaterialList::Add next to two standard sets. The file benchmarks share one
// Fixture, built by the first call of Shared(): a plan, the file written from it and that file's
// bytes. RatioReporter notes the real time of the runs under their names while it prints them as
// usual, and main calls PrintRatios after the run to divide the noted times. BM_ReadInTurns also
// leaves its pairs in ReadPairs(), because the reporter sees only one time per run.
constexpr int kProductions = 2000;
constexpr int kMaterials = 500;  // every production needs every material

// std::to_string gives only ASCII digits and perhaps a minus sign, so each char can be widened by
// itself; no UTF-8 decoding is needed.
Text Decimal(long long value) {
    const std::string s = std::to_string(value);
    return Text(s.begin(), s.end());
}

std::unique_ptr<Plan> GeneratePlan() {
    // The fixed seed gives the same plan on each run with the same standard library. The values
    // depend on the order of the draws, so an added or moved price() or amount() call changes the
    // ones after it.
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> price(1, 2000), amount(0, 120);
    auto plan = std::make_unique<Plan>();
    plan->name = u"Benchmark plan";
    for (int k = 1; k <= kMaterials; ++k) {
        auto* m = new Material;
        m->id = Decimal(k);
        m->name = u"Material " + Decimal(k);
        m->price = price(random);
        m->available = price(random) * 100;
        // Nothing here deletes a record once it is added; that is left to the list and the plan
        // that holds it.
        plan->materials.Add(m);
    }
    for (int i = 1; i <= kProductions; ++i) {
        auto* p = new Production;
        // IDs run from 10001 to 12000, so every production ID has five digits.
        p->id = Decimal(10000 + i);
        p->name = u"Production " + Decimal(i);
        // The range in the label is the same as the limits set below, 1 and 9.
        p->label = p->name + u"[1,9]";
        p->price = price(random);
        p->cost = price(random);
        p->minimum = 1;
        p->maximum = 9;
        // Needs the materials filled in first. Each production gets its own record for each of
        // them, 2000 x 500 = 1,000,000 ingredient records in all, with the ID, name and price
        // copied and only the amount drawn anew.
        for (const Material* m = plan->materials.head; m; m = m->next) {
            auto* ingredient = new Material;
            ingredient->id = m->id;
            ingredient->name = m->name;
            ingredient->amountPerUnit = amount(random);
            ingredient->price = m->price;
            p->ingredients.Add(ingredient);
        }
        plan->productions.Add(p);
    }
    return plan;
}

// One generated plan, its file and a copy of the file's bytes, shared by the benchmarks.
struct Fixture {
    std::filesystem::path folder;
    std::string planPath;
    std::string rawPath;
    std::unique_ptr<Plan> plan;
    std::string bytes;

    // The steps build on one another: the folder gives the paths, the plan is written to planPath,
    // and that file is read back into bytes. A failure ends the process, as the file benchmarks
    // have nothing to work on without these.
    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-bench-XXXXXX").string();
        // mkdtemp replaces the six X in place, so the pattern must be a writable string, and
        // afterwards it holds the name of the new folder.
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        planPath = (folder / "plan.tkw").string();
        rawPath = (folder / "raw.bin").string();
        plan = GeneratePlan();
        if (!WritePlanFile(*plan, FromUtf8(planPath))) std::abort();
        std::FILE* f = std::fopen(planPath.c_str(), "rb");
        bytes.resize(std::filesystem::file_size(planPath));
        // The buffer has the size the file system reports, so a short read means that the copy is
        // incomplete.
        if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
        std::fclose(f);
    }
    ~Fixture() {
        // The overload with an error code reports a failed removal there instead of throwing,
        // since an exception leaving a destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Fixture& Shared() {
    // Built on the first call and destroyed at normal process exit. Building takes long, so the
    // benchmarks make their first call before their timed loop.
    static Fixture fixture;
    return fixture;
}

void SetBytes(benchmark::State& state) {
    // Called after the loop, when iterations() is the number of passes done: 10 passes over a file
    // of 30 MB count as 300 MB. The casts make the product a signed 64-bit one, as the library
    // takes it.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Shared().bytes.size()));
}

void BM_PlanFileWrite(benchmark::State& state) {
    Fixture& f = Shared();
    // Each pass replaces the shared plan file that the read benchmarks open later. As the same
    // plan is written, the size must stay that of f.bytes, which ReadRaw compares with what it
    // read.
    for (auto _ : state)
        if (!WritePlanFile(*f.plan, FromUtf8(f.planPath))) state.SkipWithError("write failed");
    SetBytes(state);
}

// The same bytes, written as the safe writer must: a new file, synced, renamed over the old.
void BM_RawWrite(benchmark::State& state) {
    Fixture& f = Shared();
    // The temporary file lies in the same folder as the target, because rename cannot move a file
    // from one file system to another.
    const std::string temp = f.rawPath + ".tmp";
    for (auto _ : state) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        size_t done = 0;
        // write may take fewer bytes than it is offered, so `done` moves on by what was really
        // taken. With full writes, 150,000 bytes go out as 65,536, 65,536 and 18,928. A failed
        // open skips the loop and is caught by the test below.
        while (fd >= 0 && done < f.bytes.size()) {
            const size_t chunk = std::min<size_t>(f.bytes.size() - done, size_t{1} << 16);
            const ssize_t n = ::write(fd, f.bytes.data() + done, chunk);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // The tests run from left to right and stop at the first failure, so the rename happens
        // only after all bytes are written, synced and closed. Renaming before the sync could
        // leave the final name on a file whose data is not yet on the disk.
        if (fd < 0 || done != f.bytes.size() || ::fsync(fd) != 0 || ::close(fd) != 0 ||
            ::rename(temp.c_str(), f.rawPath.c_str()) != 0)
            state.SkipWithError("raw write failed");
    }
    SetBytes(state);
}

// Both plan file read benchmarks run through here and differ only in the tuning. Each pass fills a
// new Plan, so no record of an earlier pass is in its lists; making the empty Plan is timed,
// freeing the full one is not.
void ReadPlanFileRepeatedly(benchmark::State& state, const PlanReadTuning& tuning) {
    Fixture& f = Shared();
    const Text path = FromUtf8(f.planPath);
    for (auto _ : state) {
        auto plan = std::make_unique<Plan>();
        if (ReadPlanFile(*plan, path, tuning) != ReadOutcome::Read) state.SkipWithError("read failed");
        state.PauseTiming();  // freeing a million records is not reading
        plan.reset();
        state.ResumeTiming();
    }
    SetBytes(state);
}

// As the application reads: two threads where the machine has more than one core.
void BM_PlanFileRead(benchmark::State& state) {
    PlanReadTuning tuning;
    // The largest uint64_t is a threshold no file size exceeds, which keeps the read on one
    // thread. hardware_concurrency() may return 0 when the number is unknown, and that counts as
    // one core here.
    if (std::thread::hardware_concurrency() < 2) tuning.twoThreadsFrom = ~uint64_t{0};
    ReadPlanFileRepeatedly(state, tuning);
}

// The same by one thread, as on a machine with one core.
void BM_PlanFileReadOneThread(benchmark::State& state) { ReadPlanFileRepeatedly(state, {~uint64_t{0}, 0.5}); }

// What any reader must do besides reading: build the same records, in the same
// order, from memory. The part of the read time that no file handling can remove.
void BM_PlanBuildFromMemory(benchmark::State& state) {
    const Plan& source = *Shared().plan;
    for (auto _ : state) {
        auto plan = std::make_unique<Plan>();
        // Walks the source lists from head to end, so the copies are added in the order the source
        // holds them, materials before productions.
        for (const Material* m = source.materials.head; m; m = m->next) {
            auto* copy = new Material;
            copy->id = m->id;
            copy->name = m->name;
            copy->price = m->price;
            copy->available = m->available;
            plan->materials.Add(copy);
        }
        for (const Production* p = source.productions.head; p; p = p->next) {
            auto* copy = new Production;
            copy->id = p->id;
            copy->name = p->name;
            copy->label = p->label;
            copy->price = p->price;
            copy->cost = p->cost;
            // Add tells whether the production was taken. If it was refused, `listed` is null and
            // its ingredients are still built but then deleted, because there is no list to hand
            // them to.
            Production* listed = plan->productions.Add(copy) ? copy : nullptr;
            for (const Material* i = p->ingredients.head; i; i = i->next) {
                auto* ingredient = new Material;
                ingredient->id = i->id;
                ingredient->name = i->name;
                ingredient->amountPerUnit = i->amountPerUnit;
                ingredient->price = i->price;
                if (listed) listed->ingredients.Add(ingredient);
                else delete ingredient;
            }
        }
        state.PauseTiming();
        plan.reset();
        state.ResumeTiming();
    }
}

// Reading the plan file's lines alone: the text layer without the model.
void BM_PlanFileLines(benchmark::State& state) {
    const Text path = FromUtf8(Shared().planPath);
    for (auto _ : state) {
        // A new reader for each pass, so opening the file is part of the time, as it is in
        // ReadPlanFile and ReadRaw.
        Utf16LineReader reader;
        reader.SetLineLimit(kMaxPlanFileLine);
        if (!reader.Open(path)) state.SkipWithError("open failed");
        TextView line;  // in place, as the plan file reader takes them
        size_t lines = 0;
        while (reader.ReadLine(line)) ++lines;
        // Makes the count count as used, so that the compiler cannot drop work whose result nobody
        // reads.
        benchmark::DoNotOptimize(lines);
    }
    SetBytes(state);
}

// Reads the plan file's bytes and nothing else; false when not all of them came.
bool ReadRaw(std::vector<char>& buffer) {
    Fixture& f = Shared();
    std::FILE* file = std::fopen(f.planPath.c_str(), "rb");
    size_t total = 0, n = 0;
    // Each block overwrites the one before, so memory stays at the buffer's size however big the
    // file is. fread gives 0 both at the end and on an error; the comparison of the total with the
    // known size tells the two apart. The buffer must not be empty, or nothing would be read.
    while (file && (n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
        total += n;
        benchmark::DoNotOptimize(buffer.data());
    }
    if (file) std::fclose(file);
    return file && total == f.bytes.size();
}

void BM_RawRead(benchmark::State& state) {
    Shared();  // the plan and its file are made before the clock runs
    std::vector<char> buffer(size_t{1} << 16);
    for (auto _ : state)
        if (!ReadRaw(buffer)) state.SkipWithError("raw read failed");
    SetBytes(state);
}

// Each pair's raw read and plan file read, from BM_ReadInTurns's last run.
struct ReadPair {
    double raw, plan;  // ms
};
std::vector<ReadPair>& ReadPairs() {
    // Static, so that the pairs outlive the benchmark and PrintPairs can read them after the run.
    static std::vector<ReadPair> pairs;
    return pairs;
}

// A raw read and a plan file read in turn, each pair timed together, so that a slow
// spell of a shared machine falls on both sides of a pair. Each side then starts from
// the caches as the other side left them, not as its own previous run did.
void BM_ReadInTurns(benchmark::State& state) {
    const Text path = FromUtf8(Shared().planPath);
    std::vector<char> buffer(size_t{1} << 16);
    // The library may call this function several times while it looks for a fitting number of
    // iterations. Clearing here leaves just the pairs of the last call.
    ReadPairs().clear();
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!ReadRaw(buffer)) state.SkipWithError("raw read failed");
        // One clock reading ends the raw read and starts the plan file read, so the two spans meet
        // without a gap.
        const auto between = Clock::now();
        auto plan = std::make_unique<Plan>();
        // No tuning is passed, so the defaults of ReadPlanFile apply, whatever the number of
        // cores.
        if (ReadPlanFile(*plan, path) != ReadOutcome::Read) state.SkipWithError("read failed");
        const auto end = Clock::now();
        plan.reset();  // not timed: manual time
        const double planMs = std::chrono::duration<double, std::milli>(end - between).count();
        ReadPairs().push_back({std::chrono::duration<double, std::milli>(between - start).count(), planMs});
        // The library wants seconds: 250 ms is passed as 0.25. Only the plan file read becomes the
        // reported time; the raw read is kept in the pairs alone.
        state.SetIterationTime(planMs / 1e3);
    }
    SetBytes(state);
}

// The workbook the same plan is exported to, and raw writing of as many bytes.
const std::string& WorkbookBytes() {
    // The lambda runs once, on the first call: it exports the shared plan, reads the file back and
    // keeps its bytes for the rest of the process.
    static const std::string bytes = [] {
        Fixture& f = Shared();
        const std::string path = (f.folder / "plan.xml").string();
        if (!WriteWorkbook(*f.plan, FromUtf8(path))) std::abort();
        std::string content(std::filesystem::file_size(path), '\0');
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file || std::fread(content.data(), 1, content.size(), file) != content.size()) std::abort();
        std::fclose(file);
        return content;
    }();
    return bytes;
}

void BM_WorkbookWrite(benchmark::State& state) {
    Fixture& f = Shared();
    const Text path = FromUtf8((f.folder / "plan.xml").string());
    for (auto _ : state)
        if (!WriteWorkbook(*f.plan, path)) state.SkipWithError("workbook write failed");
    // If this is the first call of WorkbookBytes(), it exports the plan once more to the same
    // path. That happens after the loop and so is not timed.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(WorkbookBytes().size()));
}

void BM_RawWorkbookWrite(benchmark::State& state) {
    // Fetched before the loop, so that an export needed to make the bytes is not timed.
    const std::string& bytes = WorkbookBytes();
    const std::string path = (Shared().folder / "raw.xml").string(), temp = path + ".tmp";
    for (auto _ : state) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        size_t done = 0;
        // The same chunks, sync and rename as in BM_RawWrite, so that both baselines do the same
        // work for each byte.
        while (fd >= 0 && done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, std::min<size_t>(bytes.size() - done, size_t{1} << 16));
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        if (fd < 0 || done != bytes.size() || ::fsync(fd) != 0 || ::close(fd) != 0 ||
            ::rename(temp.c_str(), path.c_str()) != 0)
            state.SkipWithError("raw write failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

// Real time, because syncing waits for the disk and CPU time would not show it; for the reads it
// also covers work on a second thread. These settings add suffixes such as "/real_time" to the
// run's name, which is why the reporter looks names up by their beginning.
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_PlanFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_PlanFileRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
// Manual time takes the value given to SetIterationTime, so the four seconds are filled by plan
// file reads alone and the benchmark runs longer than that.
BENCHMARK(BM_ReadInTurns)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(4);
BENCHMARK(BM_PlanFileReadOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_PlanFileLines)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_PlanBuildFromMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_RawWorkbookWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_WorkbookWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// n records with distinct random IDs and names, added in random order.
void BM_MaterialListAdd(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    std::mt19937 random(777);
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    for (auto _ : state) {
        state.PauseTiming();
        // The generator goes on from pass to pass, so each pass gets another order.
        // BM_OrderedSetsInsert starts from the same seed and shuffles the same way, so pass by
        // pass it sees the same keys in the same order.
        std::shuffle(order.begin(), order.end(), random);
        std::vector<Material*> records(n);
        for (size_t i = 0; i < n; ++i) {
            records[i] = new Material;
            // Multiplying by 7919 modulo the prime 1000003 scatters neighbours and keeps the IDs
            // distinct for n up to 1000003: 126 gives 997794, while 127 gives 1005713 - 1000003 =
            // 5710. The product is formed in long long and stays far below its limit.
            records[i]->id = Decimal(static_cast<long long>(order[i]) * 7919 % 1000003);
            records[i]->name = u"Material " + Decimal(static_cast<long long>(order[i]));
        }
        auto list = std::make_unique<MaterialList>();
        state.ResumeTiming();
        // Only this loop is timed; the records and the empty list are made before it, and
        // everything is freed after it.
        for (Material* m : records) list->Add(m);
        state.PauseTiming();
        // A record the list did not take leaves the count below n, and the time would then be for
        // less work than reported.
        if (list->count != static_cast<int32_t>(n)) state.SkipWithError("a record was refused");
        list.reset();
        state.ResumeTiming();
    }
    // Hands n to the fit that Complexity(oNLogN) asks for at registration.
    state.SetComplexityN(static_cast<int64_t>(n));
}

// The same keys into two standard ordered sets (IDs and names), the textbook n log n,
// so that the memory hierarchy's share of the growth shows in the baseline too.
void BM_OrderedSetsInsert(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    std::mt19937 random(777);
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    for (auto _ : state) {
        state.PauseTiming();
        std::shuffle(order.begin(), order.end(), random);
        std::vector<Text> ids(n), names(n);
        for (size_t i = 0; i < n; ++i) {
            ids[i] = Decimal(static_cast<long long>(order[i]) * 7919 % 1000003);
            names[i] = u"Material " + Decimal(static_cast<long long>(order[i]));
        }
        // Held by pointers so that both sets can be freed while the clock stands still.
        auto idSet = std::make_unique<std::set<Text>>();
        auto nameSet = std::make_unique<std::multiset<Text>>();
        state.ResumeTiming();
        for (size_t i = 0; i < n; ++i) {
            // The strings are moved in, so inserting need not allocate a second copy of a long
            // key. MaterialList::Add gets finished records in the same way.
            idSet->insert(std::move(ids[i]));
            nameSet->insert(std::move(names[i]));
        }
        state.PauseTiming();
        idSet.reset();
        nameSet.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(static_cast<int64_t>(n));
}

// The names of these runs are the function's name, a slash and n, with no further suffix.
// PrintRatios looks them up in exactly that form, so the sizes here, in the list below and in its
// `sizes` must agree.
BENCHMARK(BM_OrderedSetsInsert)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

BENCHMARK(BM_MaterialListAdd)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// Collects every run's real time so that the ratios can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // With --benchmark_repetitions the ratios use the median of the repetitions.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Single repetitions overwrite one another until the median comes in; from then on the
            // median stays. Without repetitions there is no median, and the one measured time is
            // used.
            if (run.run_type == Run::RT_Iteration && !medians_.count(run.run_name.str()))
                times_[run.run_name.str()] = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_.insert(run.run_name.str());
                times_[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        // Passes the runs on, so that the usual console table is still printed.
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        std::printf("\nRatios (same run):\n");
        Ratio("plan file write / raw write", "BM_PlanFileWrite", "BM_RawWrite");
        Ratio("plan file read  / raw read, back to back", "BM_PlanFileRead", "BM_RawRead");
        PrintPairs();
        Ratio("  by one thread / raw read ", "BM_PlanFileReadOneThread", "BM_RawRead");
        // The two parts of a read that no parsing can remove: the lines and the records.
        Ratio("  its lines alone / raw read ", "BM_PlanFileLines", "BM_RawRead");
        Ratio("  its records alone, from memory / raw read", "BM_PlanBuildFromMemory", "BM_RawRead");
        // Printed here and not by Ratio, because Ratio gives the plan file's size and this line
        // needs the workbook's.
        const auto workbook = Find("BM_WorkbookWrite"), rawWorkbook = Find("BM_RawWorkbookWrite");
        if (workbook != times_.end() && rawWorkbook != times_.end())
            std::printf("  workbook export / raw write: %.2fx (%.1f ms / %.1f ms, %.1f MB)\n",
                        workbook->second / rawWorkbook->second, workbook->second, rawWorkbook->second,
                        double(WorkbookBytes().size()) / 1e6);
        std::printf("MaterialList::Add of n records in random order, against two std::set of the same keys:\n");
        const long sizes[] = {12500, 25000, 50000, 100000};
        for (int i = 0; i < 4; ++i) {
            const auto list = times_.find("BM_MaterialListAdd/" + std::to_string(sizes[i]));
            const auto sets = times_.find("BM_OrderedSetsInsert/" + std::to_string(sizes[i]));
            // A size that was not run, for example because of a filter, is left out.
            if (list == times_.end() || sets == times_.end()) continue;
            // The noted times are in milliseconds, the unit set at registration. Times 1e6 and
            // divided by n they give nanoseconds per record: 50 ms for 100,000 records is 500 ns.
            std::printf("  n = %6ld: %7.2f ms, %.0f ns per Add; std::set %7.2f ms; ratio %.2fx", sizes[i], list->second,
                        list->second * 1e6 / double(sizes[i]), sets->second, list->second / sets->second);
            if (i > 0) {
                const auto prevList = times_.find("BM_MaterialListAdd/" + std::to_string(sizes[i - 1]));
                const auto prevSets = times_.find("BM_OrderedSetsInsert/" + std::to_string(sizes[i - 1]));
                // The growth that n log n alone predicts when n doubles. From 12,500 to 25,000 it
                // is 2 x 14.61 / 13.61, about 2.15; growth beyond that comes from elsewhere, such
                // as the caches.
                const double nlogn = (double(sizes[i]) * std::log2(double(sizes[i]))) /
                                     (double(sizes[i - 1]) * std::log2(double(sizes[i - 1])));
                std::printf("; growth from n/2: list %.2fx, std::set %.2fx (n log n alone: %.2fx)",
                            list->second / prevList->second, sets->second / prevSets->second, nlogn);
            }
            std::printf("\n");
        }
    }

private:
    // Takes a copy because it sorts. An even count gives the mean of the middle two, so 1, 2, 3,
    // 10 gives 2.5. There must be at least one value, which PrintPairs ensures by returning early.
    static double Median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    static void PrintPairs() {
        const std::vector<ReadPair>& pairs = ReadPairs();
        if (pairs.empty()) return;
        std::vector<double> ratios, raw, plan;
        for (const ReadPair& p : pairs) {
            // The ratio is taken within each pair, and the median over the ratios. For raw/plan
            // times of 10/20, 40/60 and 10/30 ms the ratios are 2, 1.5 and 3, so the median is 2,
            // while the medians of the times, 30 and 10, would give 3.
            ratios.push_back(p.plan / p.raw);
            raw.push_back(p.raw);
            plan.push_back(p.plan);
        }
        std::printf("  plan file read / raw read, in turns: %.2fx, median of %zu pairs"
                    " (%.2fx to %.2fx; medians %.1f ms / %.1f ms)\n",
                    Median(ratios), pairs.size(), *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()), Median(plan), Median(raw));
    }

    std::map<std::string, double>::const_iterator Find(const std::string& prefix) const {
        // The map is sorted, so the first key not below the prefix is also the first one that can
        // begin with it. "BM_PlanFileRead" begins two names, but "/" sorts before the "O" of
        // "OneThread", so the plain benchmark comes first.
        const auto it = times_.lower_bound(prefix);
        return it != times_.end() && it->first.compare(0, prefix.size(), prefix) == 0 ? it : times_.end();
    }

    void Ratio(const char* label, const std::string& measured, const std::string& baseline) const {
        const auto m = Find(measured), b = Find(baseline);
        // Nothing is printed unless both benchmarks were run.
        if (m == times_.end() || b == times_.end()) return;
        std::printf("  %s: %.2fx (%.1f ms / %.1f ms, %.1f MB)\n", label, m->second / b->second, m->second, b->second,
                    double(Shared().bytes.size()) / 1e6);
    }

    std::set<std::string> medians_;
    std::map<std::string, double> times_;
};

}  // namespace
}  // namespace tarnwick

int main(int argc, char** argv) {
    // Takes the library's own flags out of argv, so whatever is left afterwards is an unknown
    // argument.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    tarnwick::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Must follow the run, which fills the reporter's times and the read pairs.
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

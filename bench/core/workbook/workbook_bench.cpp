// SPDX-License-Identifier: MIT
// Workbook writing for a big plan against raw writing of the same bytes.
// The ratio is printed after the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "export/workbook.h"

namespace tarnwick {
namespace {

// Times WriteWorkbook on a generated plan next to a plain synced write of the same number of
// bytes. Shared() builds the plan on first use, exports it once and keeps the file's bytes, which
// BM_RawWrite then writes. RatioReporter notes the real time of both benchmarks, and main prints
// their ratio after the run.
constexpr int kProductions = 2000;
constexpr int kMaterials = 500;  // every production needs every material

Text Decimal(long long value) {
    const std::string s = std::to_string(value);
    return Text(s.begin(), s.end());
}

std::unique_ptr<Plan> GeneratePlan() {
    // A fixed seed, so runs with the same standard library export the same plan and their sizes
    // can be compared.
    std::mt19937 random(4242);
    std::uniform_real_distribution<float> price(1, 2000), amount(0, 120);
    auto plan = std::make_unique<Plan>();
    for (int k = 1; k <= kMaterials; ++k) {
        auto* m = new Material;
        m->id = u"m" + Decimal(k);
        m->name = u"Material " + Decimal(k);
        m->available = price(random) * 100;
        plan->materials.Add(m);
    }
    for (int i = 1; i <= kProductions; ++i) {
        auto* p = new Production;
        p->id = Decimal(10000 + i);
        p->name = u"Production " + Decimal(i);
        p->price = price(random);
        p->cost = price(random);
        p->maximum = 9;
        // Ingredient IDs in other letter case, so every lookup folds.
        for (const Material* m = plan->materials.head; m; m = m->next) {
            auto* ingredient = new Material;
            // Replaces the first letter only: "m37" becomes "M37". The two IDs therefore match
            // only when letter case is ignored.
            ingredient->id = u"M" + m->id.substr(1);
            ingredient->name = m->name;
            ingredient->amountPerUnit = amount(random);
            p->ingredients.Add(ingredient);
        }
        plan->productions.Add(p);
    }
    return plan;
}

struct Fixture {
    std::filesystem::path folder;
    std::string workbookPath;
    std::string rawPath;
    std::unique_ptr<Plan> plan;
    std::string bytes;

    // The export made here is read back, so the raw benchmark writes just the bytes that the
    // export produced.
    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-bench-XXXXXX").string();
        // mkdtemp fills in the X in place; the string then names the folder that was made.
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        workbookPath = (folder / "plan.xml").string();
        rawPath = (folder / "raw.bin").string();
        plan = GeneratePlan();
        if (!WriteWorkbook(*plan, FromUtf8(workbookPath))) std::abort();
        std::FILE* f = std::fopen(workbookPath.c_str(), "rb");
        bytes.resize(std::filesystem::file_size(workbookPath));
        if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
        std::fclose(f);
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Fixture& Shared() {
    // The first call generates and exports the plan, so the benchmarks make it ahead of their
    // timed loop.
    static Fixture fixture;
    return fixture;
}

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Shared().bytes.size()));
}

void BM_WorkbookWrite(benchmark::State& state) {
    Fixture& f = Shared();
    const Text path = FromUtf8(f.workbookPath);
    // Each pass exports to the path of the fixture's first export, so it replaces an existing
    // file, as the raw write does from its second pass on.
    for (auto _ : state)
        if (!WriteWorkbook(*f.plan, path)) state.SkipWithError("write failed");
    SetBytes(state);
}

// The same bytes, written as the safe writer must: a new file, synced, renamed over the old.
void BM_RawWrite(benchmark::State& state) {
    Fixture& f = Shared();
    const std::string temp = f.rawPath + ".tmp";
    for (auto _ : state) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        size_t done = 0;
        // A write may be partial, so the loop goes on from `done`. Chunks are at most 65,536
        // bytes, and a failed open leaves `done` at 0.
        while (fd >= 0 && done < f.bytes.size()) {
            const size_t chunk = std::min<size_t>(f.bytes.size() - done, size_t{1} << 16);
            const ssize_t n = ::write(fd, f.bytes.data() + done, chunk);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // The order matters: sync, close, and only then rename, so that the final name never gets
        // a file with missing bytes. The first failure skips the rest.
        if (fd < 0 || done != f.bytes.size() || ::fsync(fd) != 0 || ::close(fd) != 0 ||
            ::rename(temp.c_str(), f.rawPath.c_str()) != 0)
            state.SkipWithError("raw write failed");
    }
    SetBytes(state);
}

// Real time is used since waiting for the disk takes no CPU time. The raw write is registered
// first, so it also runs first.
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_WorkbookWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio() const {
        const auto book = Find("BM_WorkbookWrite"), raw = Find("BM_RawWrite");
        // With a filter one of the two may not have run; then no ratio is printed.
        if (book == times_.end() || raw == times_.end()) return;
        std::printf("\nRatio (same run): workbook write / raw write: %.2fx (%.1f ms / %.1f ms, %.1f MB, "
                    "%d productions x %d materials)\n",
                    book->second / raw->second, book->second, raw->second, double(Shared().bytes.size()) / 1e6,
                    kProductions, kMaterials);
    }

private:
    std::map<std::string, double>::const_iterator Find(const std::string& prefix) const {
        // The stored names carry suffixes for the settings, such as "/real_time", so the search
        // goes by the beginning of the name. In a sorted map the first key not below the prefix is
        // the one to test.
        const auto it = times_.lower_bound(prefix);
        return it != times_.end() && it->first.compare(0, prefix.size(), prefix) == 0 ? it : times_.end();
    }

    std::map<std::string, double> times_;
};

}  // namespace
}  // namespace tarnwick

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    tarnwick::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reporter has its times only once the run is over.
    reporter.PrintRatio();
    benchmark::Shutdown();
    return 0;
}

// SPDX-License-Identifier: MIT
// Keeping unsaved edits of a 2,000 x 500 plan (a million ingredients, a 283 MB plan
// file): how long the window's thread is busy taking a recovery snapshot (the plan
// copied, the writing thread started), beside a plain save of the same plan on that
// thread, and how long the snapshot then takes to reach the disk in the background.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <vector>

#include "doc/ctarnwickdoc.h"
#include "doc/recovery_keeper.h"
#include "large_plan.h"
#include "planfile/plan_file.h"
#include "platform/settings.h"
#include "platform/text_edge.h"

namespace {

using namespace tarnwick;

using bench::Median;
using bench::ThreadCpuMs;

// Each iteration saves the plan plainly (the baseline) and then takes a snapshot, so
// that both are measured under the same load. The iteration time is the window's
// thread's wall-clock time for the snapshot.
void BM_RecoverySnapshot(benchmark::State& state) {
    QTemporaryDir folder;
    platform::UseDataFolder(folder.filePath(QStringLiteral("data")));
    const Text savePath = platform::ToText(folder.filePath(QStringLiteral("saved.tkw")));
    CTarnwickDoc doc;
    bench::FillLargePlan(doc.plan);
    // Labelled as reading the plan file labels them.
    for (Production* p = doc.plan.productions.head; p; p = p->next) p->label = p->name + u"[1,9]";
    doc.plan.name = u"large";
    std::vector<double> saveMs, busyMs, busyCpuMs, backgroundMs, ratio;
    for (auto _ : state) {
        QElapsedTimer watch;
        watch.start();
        if (!WritePlanFile(doc.plan, savePath)) state.SkipWithError("save failed");
        saveMs.push_back(double(watch.nsecsElapsed()) / 1e6);

        watch.start();
        const double cpu = ThreadCpuMs();
        doc.Recovery().WriteNow();
        busyMs.push_back(double(watch.nsecsElapsed()) / 1e6);
        busyCpuMs.push_back(ThreadCpuMs() - cpu);
        if (!doc.Recovery().WaitForWrite()) state.SkipWithError("snapshot failed");
        backgroundMs.push_back(double(watch.nsecsElapsed()) / 1e6);
        ratio.push_back(busyMs.back() / saveMs.back());
        state.SetIterationTime(busyMs.back() / 1e3);
    }
    state.counters["plain_save_ms"] = Median(saveMs);
    state.counters["window_busy_ms"] = Median(busyMs);
    state.counters["window_busy_cpu_ms"] = Median(busyCpuMs);
    state.counters["snapshot_on_disk_ms"] = Median(backgroundMs);
    state.counters["busy_per_save"] = Median(ratio);
    std::printf("\nRecovery snapshot of a 2,000 x 500 plan, medians: the window's thread busy %.0f ms "
                "(%.0f ms CPU) against %.0f ms for a plain save on it (%.3fx); on disk after %.0f ms\n",
                Median(busyMs), Median(busyCpuMs), Median(saveMs), Median(ratio), Median(backgroundMs));
}

BENCHMARK(BM_RecoverySnapshot)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

// SPDX-License-Identifier: MIT
// Keeping unsaved edits of a 2,000 x 500 plan (a million ingredients, a 283 MB plan
// file): how long the window's thread is busy taking a recovery snapshot (the plan
// copied, the writing thread started), beside a plain save of the same plan on that
// thread, and how long the snapshot then takes to reach the disk in the background.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <random>
#include <vector>

#include "doc/ctarnwickdoc.h"
#include "doc/recovery_keeper.h"
#include "planfile/plan_file.h"
#include "platform/settings.h"
#include "platform/text_edge.h"

namespace {

using namespace tarnwick;

Text Number(long long value) {
    const std::string s = std::to_string(value);
    return Text(s.begin(), s.end());
}

void FillLargePlan(Plan& plan) {
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> price(1, 2000), amount(0, 120);
    for (int k = 1; k <= 500; ++k) {
        auto* m = new Material;
        m->id = Number(k);
        m->name = u"Material " + Number(k);
        m->price = price(random);
        m->available = price(random) * 100;
        plan.materials.Add(m);
    }
    for (int i = 1; i <= 2000; ++i) {
        auto* p = new Production;
        p->id = Number(10000 + i);
        p->name = u"Production " + Number(i);
        p->label = p->id + u"[1,9]";
        p->price = price(random);
        p->cost = price(random);
        p->minimum = 1;
        p->maximum = 9;
        for (const Material* m = plan.materials.head; m; m = m->next) {
            auto* ingredient = new Material;
            ingredient->id = m->id;
            ingredient->name = m->name;
            ingredient->amountPerUnit = amount(random);
            p->ingredients.Add(ingredient);
        }
        plan.productions.Add(p);
    }
}

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Each iteration saves the plan plainly (the baseline) and then takes a snapshot, so
// that both are measured under the same load. The iteration time is the window's
// thread's wall-clock time for the snapshot.
void BM_RecoverySnapshot(benchmark::State& state) {
    QTemporaryDir folder;
    platform::UseDataFolder(folder.filePath(QStringLiteral("data")));
    const Text savePath = platform::ToText(folder.filePath(QStringLiteral("saved.tkw")));
    CTarnwickDoc doc;
    FillLargePlan(doc.plan);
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

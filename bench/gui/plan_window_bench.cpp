// SPDX-License-Identifier: MIT
// Opening a large plan in the desktop application: from the Open command to the
// matrix and the tree painted, against reading the same plan file alone. The plan
// has 2,000 productions and 500 materials, every production needing every material
// (a million ingredients, a matrix of 501 rows by 2,002 columns). Runs offscreen;
// the comparison is printed after the run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/cmainframe.h"
#include "app/ctarnwickapp.h"
#include "doc/ctarnwickdoc.h"
#include "large_plan.h"
#include "planfile/plan_file.h"
#include "platform/document.h"
#include "platform/document_template.h"
#include "platform/modal.h"
#include "platform/settings.h"
#include "platform/text_edge.h"
#include "views/cchildframe.h"
#include "views/cleftview.h"
#include "views/ctarnwickview.h"

namespace {

using namespace tarnwick;

using bench::kLargeMaterials;
using bench::kLargeProductions;

void WriteLargePlan(const QString& path) {
    Plan plan;
    bench::FillLargePlan(plan);
    if (!WritePlanFile(plan, platform::ToText(path))) std::abort();
}

struct Fixture {
    QTemporaryDir folder;
    QString path;
    std::unique_ptr<CTarnwickApp> app;

    Fixture() {
        platform::UseSettingsFolder(folder.filePath(QStringLiteral("settings")));
        path = folder.filePath(QStringLiteral("large.tkw"));
        WriteLargePlan(path);
        app = std::make_unique<CTarnwickApp>();
        if (!app->InitInstance({})) std::abort();
        app->MainFrame()->resize(1400, 900);
        QCoreApplication::processEvents();
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void Pump() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void CloseAll() {
    Shared().app->DocTemplate()->CloseAllDocuments();
    Pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

CChildFrame* ActiveFrame() {
    return qobject_cast<CChildFrame*>(Shared().app->MainFrame()->ActiveChildFrame());
}

// Wall-clock and this thread's CPU time, in milliseconds.
struct Stopwatch {
    QElapsedTimer wall;
    double cpuStart = 0;
    void Start() {
        wall.start();
        cpuStart = bench::ThreadCpuMs();
    }
    double WallMs() const { return double(wall.nsecsElapsed()) / 1e6; }
    double CpuMs() const { return bench::ThreadCpuMs() - cpuStart; }
};

using bench::Median;

// The user's Open: read the file, make the window, fill the tree, build the matrix
// on WM_PLAN_LOADED and paint both panes; the window is blocked for all of it. Each
// iteration first reads the same file alone (the baseline), so both figures are
// taken under the same load. The iteration time is the open's wall-clock time.
void BM_OpenAndShowMatrix(benchmark::State& state) {
    Fixture& f = Shared();
    const Text path = platform::ToText(f.path);
    std::vector<double> readWall, readCpu, openWall, openCpu, matrixCpu, ratio;
    for (auto _ : state) {
        Stopwatch watch;
        {
            auto plan = std::make_unique<Plan>();
            watch.Start();
            if (ReadPlanFile(*plan, path) != ReadOutcome::Read) state.SkipWithError("read failed");
            readWall.push_back(watch.WallMs());
            readCpu.push_back(watch.CpuMs());
        }
        watch.Start();
        if (!f.app->OpenDocumentFile(f.path)) state.SkipWithError("open failed");
        Stopwatch messages;
        messages.Start();
        Pump();
        matrixCpu.push_back(messages.CpuMs());
        CChildFrame* frame = ActiveFrame();
        if (!frame || frame->GetRightPane()->model()->columnCount() != kLargeProductions + 2)
            state.SkipWithError("matrix not shown");
        frame->GetRightPane()->viewport()->repaint();
        frame->GetLeftPane()->viewport()->repaint();
        openWall.push_back(watch.WallMs());
        openCpu.push_back(watch.CpuMs());
        ratio.push_back(openCpu.back() / readCpu.back());
        state.SetIterationTime(openWall.back() / 1e3);
        CloseAll();
    }
    state.counters["read_wall_ms"] = Median(readWall);
    state.counters["read_cpu_ms"] = Median(readCpu);
    state.counters["open_wall_ms"] = Median(openWall);
    state.counters["open_cpu_ms"] = Median(openCpu);
    state.counters["matrix_cpu_ms"] = Median(matrixCpu);
    state.counters["window_cpu_ms"] = Median(openCpu) - Median(readCpu);
    state.counters["cpu_ratio"] = Median(ratio);
}

// A click on the plan's root: the matrix rebuilt from the plan and painted.
void BM_ShowPlanMatrix(benchmark::State& state) {
    Fixture& f = Shared();
    f.app->OpenDocumentFile(f.path);
    Pump();
    CChildFrame* frame = ActiveFrame();
    for (auto _ : state) {
        frame->GetLeftPane()->ShowPlanMatrix();
        frame->GetRightPane()->viewport()->repaint();
    }
    CloseAll();
}

// A click on a production: the detail page in place of the matrix.
void BM_ShowProductionDetail(benchmark::State& state) {
    Fixture& f = Shared();
    f.app->OpenDocumentFile(f.path);
    Pump();
    CChildFrame* frame = ActiveFrame();
    auto* doc = static_cast<CTarnwickDoc*>(frame->GetDocument());
    for (auto _ : state) {
        frame->GetLeftPane()->ShowProductionDetail(doc->plan.productions.head);
        frame->GetRightPane()->DetailWindow().repaint();
    }
    CloseAll();
}

// Typing an amount into one cell of the matrix and undoing it, each until the matrix is
// painted again, beside a repaint of the matrix alone, taken in turns in each
// iteration. The edit goes through the same checks and undo step as a typed one.
void BM_EditCellAndUndo(benchmark::State& state) {
    Fixture& f = Shared();
    f.app->OpenDocumentFile(f.path);
    Pump();
    CChildFrame* frame = ActiveFrame();
    CTarnwickView* matrix = frame->GetRightPane();
    auto* doc = static_cast<CTarnwickDoc*>(frame->GetDocument());
    const int row = kLargeMaterials / 2, column = kLargeProductions / 2;
    matrix->scrollTo(matrix->model()->index(row, column));
    matrix->viewport()->repaint();
    std::vector<double> repaintMs, editMs, undoMs;
    int typed = 0;
    for (auto _ : state) {
        Stopwatch watch;
        watch.Start();
        matrix->viewport()->repaint();
        repaintMs.push_back(watch.WallMs());

        watch.Start();
        if (!matrix->EditCell(row, column, QString::number(1000 + (++typed % 7)))) state.SkipWithError("edit refused");
        matrix->viewport()->repaint();
        editMs.push_back(watch.WallMs());

        watch.Start();
        doc->UndoStack().undo();
        matrix->viewport()->repaint();
        undoMs.push_back(watch.WallMs());
        state.SetIterationTime((editMs.back() + undoMs.back()) / 1e3);
    }
    state.counters["repaint_ms"] = Median(repaintMs);
    state.counters["edit_ms"] = Median(editMs);
    state.counters["undo_ms"] = Median(undoMs);
    CloseAll();
}

BENCHMARK(BM_OpenAndShowMatrix)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_ShowPlanMatrix)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_ShowProductionDetail)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_EditCellAndUndo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

// Prints the open against its baseline after the run, from the medians above.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_name.function_name == "BM_OpenAndShowMatrix" && run.run_type == Run::RT_Iteration)
                open_ = run.counters;
            else if (run.run_name.function_name == "BM_EditCellAndUndo" && run.run_type == Run::RT_Iteration)
                edit_ = run.counters;
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        if (!edit_.empty()) {
            const auto at = [this](const char* name) { return double(edit_.at(name)); };
            std::printf("\nOne cell of the %d x %d matrix, medians, each until the matrix is painted (wall-clock):\n",
                        kLargeProductions, kLargeMaterials);
            std::printf("  repaint of the matrix alone: %7.2f ms\n", at("repaint_ms"));
            std::printf("  typed amount (checked, one undo step): %7.2f ms (%.2fx the repaint)\n", at("edit_ms"),
                        at("edit_ms") / at("repaint_ms"));
            std::printf("  its undo: %7.2f ms (%.2fx the repaint)\n", at("undo_ms"), at("undo_ms") / at("repaint_ms"));
        }
        if (open_.empty()) return;
        const auto at = [this](const char* name) { return double(open_.at(name)); };
        std::printf("\nOpening a %d x %d plan, medians of interleaved runs (wall-clock / CPU of the UI thread):\n",
                    kLargeProductions, kLargeMaterials);
        std::printf("  open until matrix and tree are painted: %6.0f / %6.0f ms\n", at("open_wall_ms"), at("open_cpu_ms"));
        std::printf("  reading the plan file alone:            %6.0f / %6.0f ms\n", at("read_wall_ms"), at("read_cpu_ms"));
        std::printf("  open / read (CPU): %.2fx; the window's own share: %.0f ms CPU, of it the matrix %.0f ms\n",
                    at("cpu_ratio"), at("window_cpu_ms"), at("matrix_cpu_ms"));
    }

private:
    benchmark::UserCounters open_;
    benchmark::UserCounters edit_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    platform::ScopedModalHooks hooks;  // nothing may wait for a user
    hooks->messageBox = [](const platform::MessageBoxRequest& r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
    };
    hooks->saveChanges = [](const QString&) { return platform::SaveChangesAnswer::Discard; };
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    Shared().app.reset();
    benchmark::Shutdown();
    return 0;
}

// SPDX-License-Identifier: MIT
// Solve in the desktop application, from the Solve command to the result shown in
// the pane, against tarnwick-cli's own solve time of the same plan (the "seconds"
// of its answer) and against running tarnwick-cli alone. The difference is the cost
// of the process boundary: starting the process, handing over the plan file,
// reading it back, and the answer's JSON lines. Plans: the first demo plan and a
// generated plan of 200 productions. Runs offscreen; the ratios are printed after
// the run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/cmainframe.h"
#include "app/command_ids.h"
#include "app/ctarnwickapp.h"
#include "doc/ctarnwickdoc.h"
#include "large_plan.h"
#include "model/demo_plan.h"
#include "planfile/plan_file.h"
#include "platform/document_template.h"
#include "platform/mdi_child_frame.h"
#include "platform/modal.h"
#include "platform/settings.h"
#include "platform/text_edge.h"
#include "scaled_plan.h"
#include "solve/csolveresultpane.h"
#include "doc/plan_solve_session.h"
#include "solve/solve_controller.h"
#include "process/solver_program.h"

namespace {

using namespace tarnwick;

struct Fixture {
    QTemporaryDir folder;
    QString demoPath;
    QString scaledPath;
    std::unique_ptr<CTarnwickApp> app;

    Fixture() {
        platform::UseSettingsFolder(folder.filePath(QStringLiteral("settings")));
        RandomSource fresh;
        Plan demo;
        GenerateDemoPlan(demo, fresh);
        demoPath = folder.filePath(QStringLiteral("demo.tkw"));
        Plan scaled;
        RandomSource sequence;
        testing::GenerateScaledPlan(scaled, 200, sequence, 0.7);
        scaledPath = folder.filePath(QStringLiteral("scaled200.tkw"));
        if (!WritePlanFile(demo, platform::ToText(demoPath)) || !WritePlanFile(scaled, platform::ToText(scaledPath)))
            std::abort();
        app = std::make_unique<CTarnwickApp>();
        if (!app->InitInstance({})) std::abort();
        app->MainFrame()->resize(1400, 900);
        QCoreApplication::processEvents();
    }

    const QString& Path(int plan) const { return plan == 0 ? demoPath : scaledPath; }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void Pump() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

using bench::Median;

// tarnwick-cli as another program runs it; its answer's "seconds" is the solve's
// own time. Returns false when it gave no optimal answer.
bool RunCli(const QString& plan, double& wallMs, double& solveMs) {
    QProcess cli;
    QElapsedTimer watch;
    watch.start();
    cli.start(solve::FindSolverProgram(), {QStringLiteral("solve"), plan, QStringLiteral("--json")});
    if (!cli.waitForFinished(-1) || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) return false;
    wallMs = double(watch.nsecsElapsed()) / 1e6;
    const QJsonObject answer = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    solveMs = answer.value(QLatin1String("seconds")).toDouble() * 1e3;
    return answer.value(QLatin1String("status")).toString() == QLatin1String("optimal");
}

// Each iteration runs tarnwick-cli alone, then presses Solve in the application on
// the same plan, so both figures are taken under the same load. The iteration time
// is the application's, from the command to the result in the pane.
void BM_SolveInApplication(benchmark::State& state) {
    Fixture& f = Shared();
    const int plan = static_cast<int>(state.range(0));
    if (!f.app->OpenDocumentFile(f.Path(plan))) {
        state.SkipWithError("open failed");
        return;
    }
    Pump();
    CMainFrame& frame = *f.app->MainFrame();
    auto* document = qobject_cast<CTarnwickDoc*>(frame.ActiveChildFrame()->GetDocument());
    std::vector<double> guiMs, cliWallMs, solveMs;
    QElapsedTimer watch;
    PlanSolveSession& session = PlanSolveSession::For(*document);
    for (auto _ : state) {
        double wall = 0, solve = 0;
        if (!RunCli(f.Path(plan), wall, solve)) {
            state.SkipWithError("tarnwick-cli gave no optimal plan");
            break;
        }
        cliWallMs.push_back(wall);
        solveMs.push_back(solve);

        watch.start();
        if (!frame.ExecuteCommand(ID_PLAN_SOLVE)) {
            state.SkipWithError("Solve did not start");
            break;
        }
        // Waits as the application's own event loop does, leaving the processor to
        // the solver.
        QEventLoop loop;
        const QMetaObject::Connection solved = QObject::connect(&session, &PlanSolveSession::changed, &loop, [&] {
            if (session.GetState() == PlanSolveSession::State::Solved) loop.quit();
        });
        if (session.GetState() != PlanSolveSession::State::Solved) loop.exec();
        QObject::disconnect(solved);
        frame.Solver()->Pane()->repaint();
        guiMs.push_back(double(watch.nsecsElapsed()) / 1e6);
        if (session.Result().status != solve::Status::Optimal) {
            state.SkipWithError("the application gave no optimal plan");
            break;
        }
        state.SetIterationTime(guiMs.back() / 1e3);
    }
    state.counters["gui_ms"] = Median(guiMs);
    state.counters["cli_wall_ms"] = Median(cliWallMs);
    state.counters["solve_ms"] = Median(solveMs);

    f.app->DocTemplate()->CloseAllDocuments();
    Pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

BENCHMARK(BM_SolveInApplication)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) counters_[run.benchmark_name()] = run.counters;
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        std::printf("\nSolve, medians of interleaved runs (wall-clock):\n");
        for (const auto& [name, counters] : counters_) {
            const double gui = counters.at("gui_ms"), cli = counters.at("cli_wall_ms"), solve = counters.at("solve_ms");
            const char* plan = name.find("/0") != std::string::npos ? "first demo plan" : "200 productions";
            std::printf("  %-16s Solve to result shown %7.1f ms; tarnwick-cli run alone %7.1f ms; its solve %7.1f ms\n",
                        plan, gui, cli, solve);
            std::printf("  %-16s application / solve: %.2fx; application / tarnwick-cli run: %.2fx\n", "", gui / solve,
                        gui / cli);
        }
    }

private:
    std::map<std::string, benchmark::UserCounters> counters_;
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
    if (solve::FindSolverProgram().isEmpty()) {
        std::fprintf(stderr, "tarnwick-cli was not found; build it first.\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    Shared().app.reset();
    benchmark::Shutdown();
    return 0;
}

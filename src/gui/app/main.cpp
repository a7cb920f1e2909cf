// SPDX-License-Identifier: MIT
// Starts Tarnwick:   tarnwick [plan.tkw]   (tarnwick --help lists the options)
// With --screenshot OUT.png the program opens the named plan (or a new demo plan),
// saves a picture of its main window to OUT.png and ends; run it with
// QT_QPA_PLATFORM=offscreen to make the picture without a display. With --solve as
// well it solves the plan first, so the picture shows the solve result.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <QDialog>
#include <QPushButton>

#include "app/cmainframe.h"
#include "app/ctarnwickapp.h"
#include "app/toolbar_images.h"
#include "dialogs/cdlgperiod.h"
#include "build_config.h"
#include "platform/document.h"
#include "platform/modal.h"
#include "views/cchildframe.h"
#include "views/cleftview.h"
#if TARNWICK_HAS_SOLVER
#include <QElapsedTimer>

#include "app/command_ids.h"
#include "doc/ctarnwickdoc.h"
#include "solve/plan_solve_session.h"
#include "solve/solve_controller.h"
#endif

namespace {

#if TARNWICK_HAS_SOLVER
bool SolveForScreenshot(CMainFrame& frame) {
    auto* plan = qobject_cast<CChildFrame*>(frame.ActiveChildFrame());
    auto* document = plan ? qobject_cast<CTarnwickDoc*>(plan->GetDocument()) : nullptr;
    if (!document) return false;
    PlanSolveSession::Limits().timeLimitSeconds = 30;
    if (!frame.ExecuteCommand(ID_PLAN_SOLVE)) return false;
    PlanSolveSession& session = PlanSolveSession::For(*document);
    QElapsedTimer waited;
    waited.start();
    while (session.GetState() != PlanSolveSession::State::Solved && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return session.GetState() == PlanSolveSession::State::Solved;
}
#endif

int TakeScreenshot(CTarnwickApp& app, const QString& output, bool planGiven, bool solve) {
    CMainFrame* frame = app.MainFrame();
    if (!planGiven) {
        platform::Hooks().dialog = [](QDialog& dialog) {
            auto* settings = qobject_cast<CDLGPERIOD*>(&dialog);
            if (!settings) return platform::kIdCancel;
            settings->SetControlText(CDLGPERIOD::IDC_PLAN_NAME, QStringLiteral("Demo"));
            platform::FindControlAs<QAbstractButton>(settings, CDLGPERIOD::IDC_FROM_DATABASE)->click();
            platform::FindControlAs<QPushButton>(settings, platform::kIdOk)->click();
            return settings->result();
        };
        app.OnFileNew();
        platform::Hooks().dialog = nullptr;
    }
    if (auto* plan = qobject_cast<CChildFrame*>(frame->ActiveChildFrame())) {
        CLeftView* tree = plan->GetLeftPane();
        tree->expandItem(tree->RootItem());
    }
#if TARNWICK_HAS_SOLVER
    if (solve && !SolveForScreenshot(*frame)) return 1;
#else
    if (solve) return 1;
#endif
    frame->resize(solve ? 1400 : 1180, solve ? 960 : 620);
#if TARNWICK_HAS_SOLVER
    if (solve) frame->resizeDocks({frame->Solver()->Dock()}, {420}, Qt::Vertical);
#endif
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return frame->grab().save(output) ? 0 : 1;
}

// Prints a command-line mistake as Qt's parser prints its own, and gives the status it gives.
int CommandLineError(const QString& message) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication qtApp(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(TARNWICK_VERSION));
    QApplication::setWindowIcon(ApplicationIcon());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tarnwick, an editor for production plans."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("plan"), QStringLiteral("A plan file (.tkw) to open."),
                                 QStringLiteral("[plan]"));
    const QCommandLineOption screenshotOption(
        QStringLiteral("screenshot"),
        QStringLiteral("Save a picture of the main window, with the plan (or a new demo plan), to <file> and "
                       "quit. Without a display, run with QT_QPA_PLATFORM=offscreen."),
        QStringLiteral("file"));
    const QCommandLineOption solveOption(QStringLiteral("solve"),
                                         QStringLiteral("With --screenshot: solve the plan first."));
    parser.addOption(screenshotOption);
    parser.addOption(solveOption);
    // Unknown options, --help and --version end the program here.
    parser.process(qtApp);

    const QStringList plans = parser.positionalArguments();
    if (plans.size() > 1) return CommandLineError(QStringLiteral("Only one plan file may be named."));
    const QString screenshot = parser.value(screenshotOption);
    if (parser.isSet(screenshotOption) && screenshot.isEmpty())
        return CommandLineError(QStringLiteral("--screenshot needs a file name."));
    const bool solve = parser.isSet(solveOption);
    if (solve && screenshot.isEmpty()) return CommandLineError(QStringLiteral("--solve works with --screenshot only."));

    CTarnwickApp app;
    if (!app.InitInstance(plans)) return 1;
    if (!screenshot.isEmpty()) return TakeScreenshot(app, screenshot, !plans.isEmpty(), solve);
    const int result = QApplication::exec();
    app.ExitInstance();
    return result;
}

// SPDX-License-Identifier: MIT
// Starts Tarnwick:   tarnwick [plan.tkw]
// With --screenshot OUT.png the program opens the named plan (or a new demo plan),
// saves a picture of its main window to OUT.png and ends; run it with
// QT_QPA_PLATFORM=offscreen to make the picture without a display. With --solve as
// well it solves the plan first, so the picture shows the solve result. With
// --export-pdf OUT.pdf it writes the plan's printout to OUT.pdf instead, or with
// --solve the solve result's printout. With --screenshot OUT.png --what-if ID it
// sweeps the material (or else production) ID in Plan > What-If over its preset
// range and saves a picture of the dialog.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>

#include "app/cmainframe.h"
#include "app/command_ids.h"
#include "app/ctarnwickapp.h"
#include "app/toolbar_images.h"
#include "dialogs/cdlgperiod.h"
#include "doc/ctarnwickdoc.h"
#include "platform/document.h"
#include "platform/modal.h"
#include "views/plan_print_commands.h"
#include "solve/cwhatifdialog.h"
#include "solve/plan_solve_session.h"
#include "solve/result_printout.h"
#include "solve/solve_controller.h"
#include "views/cchildframe.h"
#include "views/cleftview.h"

namespace {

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

// The plan named on the command line, or else a new demo plan.
void OpenDemoPlanUnlessGiven(CTarnwickApp& app, bool planGiven) {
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
}

int TakeScreenshot(CTarnwickApp& app, const QString& output, bool planGiven, bool solve) {
    CMainFrame* frame = app.MainFrame();
    OpenDemoPlanUnlessGiven(app, planGiven);
    if (auto* plan = qobject_cast<CChildFrame*>(frame->ActiveChildFrame())) {
        CLeftView* tree = plan->GetLeftPane();
        tree->expandItem(tree->RootItem());
    }
    if (solve && !SolveForScreenshot(*frame)) return 1;
    frame->resize(solve ? 1400 : 1180, solve ? 960 : 620);
    if (solve) frame->resizeDocks({frame->Solver()->Dock()}, {420}, Qt::Vertical);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return frame->grab().save(output) ? 0 : 1;
}

CTarnwickDoc* ActiveDocument(CTarnwickApp& app) {
    auto* frame = app.MainFrame()->ActiveChildFrame();
    return frame ? qobject_cast<CTarnwickDoc*>(frame->GetDocument()) : nullptr;
}

int ExportPdf(CTarnwickApp& app, const QString& output, bool planGiven, bool solve) {
    OpenDemoPlanUnlessGiven(app, planGiven);
    CTarnwickDoc* doc = ActiveDocument(app);
    if (!doc) return 1;
    if (!solve) return plan_print::WritePdf(doc->plan, output) > 0 ? 0 : 1;
    if (!SolveForScreenshot(*app.MainFrame())) return 1;
    return result_print::WritePdf(PlanSolveSession::For(*doc).Result(), output) > 0 ? 0 : 1;
}

int WhatIfScreenshot(CTarnwickApp& app, const QString& output, bool planGiven, const QString& id) {
    OpenDemoPlanUnlessGiven(app, planGiven);
    CTarnwickDoc* doc = ActiveDocument(app);
    if (!doc) return 1;
    CWhatIfDialog dialog(doc->plan, app.MainFrame());
    if (!dialog.Choose(CWhatIfDialog::Vary::Available, id) && !dialog.Choose(CWhatIfDialog::Vary::UnitProfit, id))
        return 1;
    dialog.resize(820, 560);
    dialog.show();
    if (!dialog.Run()) return 1;
    QElapsedTimer waited;
    waited.start();
    while (dialog.GetState() == CWhatIfDialog::State::Running && waited.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return dialog.GetState() == CWhatIfDialog::State::Done && dialog.grab().save(output) ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication qtApp(argc, argv);
    QApplication::setWindowIcon(ApplicationIcon());
    QStringList arguments = QApplication::arguments().mid(1);
    QString screenshot;
    const qsizetype at = arguments.indexOf(QStringLiteral("--screenshot"));
    if (at >= 0 && at + 1 < arguments.size()) {
        screenshot = arguments[at + 1];
        arguments.remove(at, 2);
    }
    const bool solve = arguments.removeAll(QStringLiteral("--solve")) > 0;
    QString pdf;
    const qsizetype pdfAt = arguments.indexOf(QStringLiteral("--export-pdf"));
    if (pdfAt >= 0 && pdfAt + 1 < arguments.size()) {
        pdf = arguments[pdfAt + 1];
        arguments.remove(pdfAt, 2);
    }

    QString whatIf;
    const qsizetype whatIfAt = arguments.indexOf(QStringLiteral("--what-if"));
    if (whatIfAt >= 0 && whatIfAt + 1 < arguments.size()) {
        whatIf = arguments[whatIfAt + 1];
        arguments.remove(whatIfAt, 2);
    }

    CTarnwickApp app;
    if (!app.InitInstance(arguments)) return 1;
    if (!screenshot.isEmpty() && !whatIf.isEmpty())
        return WhatIfScreenshot(app, screenshot, !arguments.isEmpty(), whatIf);
    if (!screenshot.isEmpty()) return TakeScreenshot(app, screenshot, !arguments.isEmpty(), solve);
    if (!pdf.isEmpty()) return ExportPdf(app, pdf, !arguments.isEmpty(), solve);
    const int result = QApplication::exec();
    app.ExitInstance();
    return result;
}

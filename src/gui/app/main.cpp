// SPDX-License-Identifier: MIT
// Starts Tarnwick:   tarnwick [plan.tkw]   (tarnwick --help lists the options)
// With --screenshot OUT.png the program opens the named plan (or a new demo plan),
// saves a picture of its main window to OUT.png and ends; run it with
// QT_QPA_PLATFORM=offscreen to make the picture without a display. With --solve as
// well it solves the plan first, so the picture shows the solve result. With
// --export-pdf OUT.pdf it writes the plan's printout to OUT.pdf instead, or with
// --solve the solve result's printout. With --screenshot OUT.png --what-if ID it
// sweeps the material (or else production) ID in Plan > What-If over its preset
// range and saves a picture of the dialog. None of these runs asks anything: a plan
// open in another Tarnwick opens read-only, unsaved edits left behind wait for the
// next interactive start, and messages go to standard error. The picture's format
// comes from its file name's extension; neither file is ever written over the plan
// file named, and neither is more readable than it.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageWriter>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <optional>
#include <utility>

#include "app/cmainframe.h"
#include "app/command_ids.h"
#include "app/ctarnwickapp.h"
#include "app/toolbar_images.h"
#include "dialogs/cdlgperiod.h"
#include "build_config.h"
#include "doc/ctarnwickdoc.h"
#include "platform/document.h"
#include "platform/modal.h"
#include "platform/plan_output.h"
#include "views/plan_print_commands.h"
#include "solve/cwhatifdialog.h"
#include "doc/plan_solve_session.h"
#include "solve/result_printout.h"
#include "solve/solve_controller.h"
#include "views/cchildframe.h"
#include "views/cleftview.h"

namespace {

// One line on standard error, after the program's name.
void Tell(const QString& text) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(text));
}

// The picture's format, as its name's extension says; empty when no writer knows it.
QByteArray PictureFormat(const QString& path) {
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    return QImageWriter::supportedImageFormats().contains(suffix) ? suffix : QByteArray();
}

// Writes the picture safely, no more readable than the plan file shown (see
// plan_output.h); what failed is told.
bool SavePicture(const QImage& picture, const QString& output, const QString& planPath) {
    QSaveFile file(output);
    QString error;
    if (file.open(QIODevice::WriteOnly)) {
        platform::NoWiderThanPlan(file, planPath);
        QImageWriter writer(&file, PictureFormat(output));
        if (writer.write(picture)) {
            if (file.commit()) return true;
            error = file.errorString();
        } else {
            error = writer.errorString();
            file.cancelWriting();
        }
    } else {
        error = file.errorString();
    }
    Tell(QStringLiteral("Writing %1 failed: %2.").arg(output, error));
    return false;
}

bool SolveForScreenshot(CMainFrame& frame) {
    auto* plan = qobject_cast<CChildFrame*>(frame.ActiveChildFrame());
    auto* document = plan ? qobject_cast<CTarnwickDoc*>(plan->GetDocument()) : nullptr;
    if (!document) return false;
    PlanSolveSession::Limits().timeLimitSeconds = 30;
    if (!frame.ExecuteCommand(ID_PLAN_SOLVE)) {
        Tell(QStringLiteral("The plan could not be solved."));
        return false;
    }
    PlanSolveSession& session = PlanSolveSession::For(*document);
    QElapsedTimer waited;
    waited.start();
    while (session.GetState() != PlanSolveSession::State::Solved && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (session.GetState() == PlanSolveSession::State::Solved) return true;
    Tell(QStringLiteral("The plan was not solved within 60 seconds."));
    return false;
}

// The plan named on the command line, or else a new demo plan.
void OpenDemoPlanUnlessGiven(CTarnwickApp& app, bool planGiven) {
    if (!planGiven) {
        const auto settingsAnswer = [](QDialog& dialog) {
            auto* settings = qobject_cast<CDLGPERIOD*>(&dialog);
            if (!settings) return platform::kIdCancel;
            settings->SetControlText(CDLGPERIOD::IDC_PLAN_NAME, QStringLiteral("Demo"));
            platform::FindControlAs<QAbstractButton>(settings, CDLGPERIOD::IDC_FROM_DATABASE)->click();
            platform::FindControlAs<QPushButton>(settings, platform::kIdOk)->click();
            return settings->result();
        };
        const auto answerForNobody = std::exchange(platform::Hooks().dialog, settingsAnswer);
        app.OnFileNew();
        platform::Hooks().dialog = answerForNobody;
    }
}

CTarnwickDoc* ActiveDocument(CTarnwickApp& app) {
    auto* frame = app.MainFrame()->ActiveChildFrame();
    auto* doc = frame ? qobject_cast<CTarnwickDoc*>(frame->GetDocument()) : nullptr;
    if (!doc) Tell(QStringLiteral("No plan is open."));
    return doc;
}

int TakeScreenshot(CTarnwickApp& app, const QString& output, bool planGiven, bool solve) {
    CMainFrame* frame = app.MainFrame();
    OpenDemoPlanUnlessGiven(app, planGiven);
    CTarnwickDoc* doc = ActiveDocument(app);
    if (!doc) return 1;
    if (auto* plan = qobject_cast<CChildFrame*>(frame->ActiveChildFrame())) {
        CLeftView* tree = plan->GetLeftPane();
        tree->expandItem(tree->RootItem());
    }
    if (solve && !SolveForScreenshot(*frame)) return 1;
    frame->resize(solve ? 1400 : 1180, solve ? 960 : 620);
    if (solve) frame->resizeDocks({frame->Solver()->Dock()}, {420}, Qt::Vertical);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return SavePicture(frame->grab().toImage(), output, doc->savePath) ? 0 : 1;
}

int ExportPdf(CTarnwickApp& app, const QString& output, bool planGiven, bool solve) {
    OpenDemoPlanUnlessGiven(app, planGiven);
    CTarnwickDoc* doc = ActiveDocument(app);
    if (!doc) return 1;
    QString error;
    if (solve && !SolveForScreenshot(*app.MainFrame())) return 1;
    const int pages = solve
                          ? result_print::WritePdf(PlanSolveSession::For(*doc).Result(), output, &error, doc->savePath)
                          : plan_print::WritePdf(doc->plan, output, &error, doc->savePath);
    if (pages > 0) return 0;
    Tell(QStringLiteral("Writing %1 failed: %2.").arg(output, error));
    return 1;
}

int WhatIfScreenshot(CTarnwickApp& app, const QString& output, bool planGiven, const QString& id) {
    OpenDemoPlanUnlessGiven(app, planGiven);
    CTarnwickDoc* doc = ActiveDocument(app);
    if (!doc) return 1;
    CWhatIfDialog dialog(doc->plan, app.MainFrame());
    if (!dialog.Choose(CWhatIfDialog::Vary::Available, id) && !dialog.Choose(CWhatIfDialog::Vary::UnitProfit, id)) {
        Tell(QStringLiteral("The plan has no material or production with the ID %1.").arg(id));
        return 1;
    }
    dialog.resize(1180, 600);
    dialog.show();
    if (!dialog.Run()) {
        Tell(QStringLiteral("What-If could not start."));
        return 1;
    }
    QElapsedTimer waited;
    waited.start();
    while (dialog.GetState() == CWhatIfDialog::State::Running && waited.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    if (dialog.GetState() != CWhatIfDialog::State::Done) {
        Tell(QStringLiteral("What-If did not finish: %1").arg(dialog.Status()->text()));
        return 1;
    }
    return SavePicture(dialog.grab().toImage(), output, doc->savePath) ? 0 : 1;
}

// A run that makes a picture or a printout has nobody to answer a dialog, which would
// wait unseen for ever: messages go to standard error, and every question gets the
// answer that changes nothing.
void AnswerForNobody() {
    platform::ModalHooks& hooks = platform::Hooks();
    hooks.messageBox = [](const platform::MessageBoxRequest& request) { Tell(request.text); };
    hooks.saveChanges = [](const QString&) { return platform::SaveChangesAnswer::Discard; };
    hooks.fileDialog = [](const platform::FileDialogRequest&) { return std::optional<QString>(); };
    hooks.dialog = [](QDialog&) { return platform::kIdCancel; };
    hooks.popupMenu = [](const platform::PopupMenuRequest&) { return 0; };
    hooks.yesNo = [](const QString&) { return false; };
    hooks.textInput = [](const platform::TextRequest&) { return std::optional<QString>(); };
    hooks.question = [](const platform::QuestionRequest& request) {
        const int answer = request.escapeButton;
        Tell(request.text + QStringLiteral(" (") + request.buttons.value(answer) + u')');
        return answer;
    };
    hooks.recovery = [](const QList<platform::RecoveryOffer>& offers) {
        return QList<platform::RecoveryChoice>(offers.size(), platform::RecoveryChoice::Later);
    };
}

// Prints a command-line mistake as Qt's parser prints its own, and gives the status it gives.
int CommandLineError(const QString& message) {
    Tell(message);
    return 1;
}

// An output that would replace the plan file named: refused before anything is read or
// written, with the status tarnwick-cli gives such a command line.
int OutputIsThePlan(const QString& option, const QString& output) {
    Tell(QStringLiteral("%1: %2 is the plan file being read; name another file to write.").arg(option, output));
    return 2;
}

struct StartRequest {
    QStringList plans;
    QString screenshot;
    bool solve = false;
    QString pdf;
    QString whatIf;
};

// Reads the command line before the window system is reached, so that --help, --version
// and mistakes are answered without a display. Returns the exit status for those, or -1
// to start. Nothing here calls exit(): the sanitizer build checks leaks at the end.
int ParseCommandLine(int argc, char* argv[], StartRequest& request) {
    QCoreApplication parsing(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(TARNWICK_VERSION));
    QCommandLineParser parser;
    // Qt's own options are single-dash words (-platform, -style ...).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("Tarnwick, an editor for production plans."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("plan"), QStringLiteral("A plan file (.tkw) to open."),
                                 QStringLiteral("[plan]"));
    const QCommandLineOption screenshotOption(
        QStringLiteral("screenshot"),
        QStringLiteral("Save a picture of the main window, with the plan (or a new demo plan), to <file> and "
                       "quit. Without a display, run with QT_QPA_PLATFORM=offscreen."),
        QStringLiteral("file"));
    const QCommandLineOption solveOption(QStringLiteral("solve"),
                                         QStringLiteral("With --screenshot: solve the plan first."));
    const QCommandLineOption pdfOption(
        QStringLiteral("export-pdf"),
        QStringLiteral("Write the plan's printout (with --solve, the solve result's) to <file> and quit."),
        QStringLiteral("file"));
    const QCommandLineOption whatIfOption(
        QStringLiteral("what-if"),
        QStringLiteral("With --screenshot: sweep the material (or else production) <id> in Plan > What-If "
                       "and save a picture of the dialog."),
        QStringLiteral("id"));
    parser.addOption(screenshotOption);
    parser.addOption(solveOption);
    parser.addOption(pdfOption);
    parser.addOption(whatIfOption);
    // The toolkit's options, which QApplication takes out later; known here so that they
    // are no mistake and their values are not taken for a plan file.
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                             "qwindowicon", "qwindowtitle", "display", "geometry", "style", "stylesheet", "session"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    if (!parser.parse(QCoreApplication::arguments())) return CommandLineError(parser.errorText());
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()), TARNWICK_VERSION);
        return 0;
    }

    request = {parser.positionalArguments(), parser.value(screenshotOption), parser.isSet(solveOption),
               parser.value(pdfOption), parser.value(whatIfOption)};
    if (request.plans.size() > 1) return CommandLineError(QStringLiteral("Only one plan file may be named."));
    if (parser.isSet(screenshotOption) && request.screenshot.isEmpty())
        return CommandLineError(QStringLiteral("--screenshot needs a file name."));
    if (parser.isSet(pdfOption) && request.pdf.isEmpty())
        return CommandLineError(QStringLiteral("--export-pdf needs a file name."));
    if (request.solve && request.screenshot.isEmpty() && request.pdf.isEmpty())
        return CommandLineError(QStringLiteral("--solve works with --screenshot or --export-pdf only."));
    if (!request.whatIf.isEmpty() && request.screenshot.isEmpty())
        return CommandLineError(QStringLiteral("--what-if works with --screenshot only."));
    const QString plan = request.plans.value(0);
    for (const auto& [option, output] : {std::pair(QStringLiteral("--screenshot"), request.screenshot),
                                         std::pair(QStringLiteral("--export-pdf"), request.pdf)})
        if (!output.isEmpty() && platform::IsPlanFile(output, plan)) return OutputIsThePlan(option, output);
    // Told before any file is touched: a name that says no picture format.
    if (!request.screenshot.isEmpty() && PictureFormat(request.screenshot).isEmpty()) {
        QStringList formats;
        for (const QByteArray& format : QImageWriter::supportedImageFormats()) formats << QString::fromLatin1(format);
        return CommandLineError(
            QStringLiteral("--screenshot: %1 does not name a picture: its extension must be one of %2.")
                .arg(request.screenshot, formats.join(QStringLiteral(", "))));
    }
    return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    StartRequest request;
    if (const int status = ParseCommandLine(argc, argv, request); status >= 0) return status;
    QApplication qtApp(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(TARNWICK_VERSION));
    QApplication::setWindowIcon(ApplicationIcon());

    CTarnwickApp app;
    const bool unattended = !request.screenshot.isEmpty() || !request.pdf.isEmpty();
    if (unattended) {
        AnswerForNobody();
        app.SetUnattended(true);
    }
    if (!app.InitInstance(request.plans)) return 1;
    const bool planGiven = !request.plans.isEmpty();
    if (!request.screenshot.isEmpty() && !request.whatIf.isEmpty())
        return WhatIfScreenshot(app, request.screenshot, planGiven, request.whatIf);
    if (!request.screenshot.isEmpty()) return TakeScreenshot(app, request.screenshot, planGiven, request.solve);
    if (!request.pdf.isEmpty()) return ExportPdf(app, request.pdf, planGiven, request.solve);
    const int result = QApplication::exec();
    app.ExitInstance();
    return result;
}

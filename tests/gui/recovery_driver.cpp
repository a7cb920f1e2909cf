// SPDX-License-Identifier: MIT
// The real application in a process of its own, for the tests that kill it and start
// it again. It is started like the application, with the settings folder given (the
// data folder comes from XDG_DATA_HOME, as the application's does), and makes the edits a user would through the plan tree's command; what it
// sees it prints on standard output, one line at a time.
//
//   recovery_driver SETTINGS edit [PLAN]
//       opens PLAN (or a new plan "Draft"), adds production KEPT1, waits for its
//       snapshot and prints "written 1"; then KEPT2 and "written 2"; runs until killed
//   recovery_driver SETTINGS hold PLAN
//       opens PLAN, prints "open" and runs until killed
//   recovery_driver SETTINGS recover CHOICE...
//       answers the recovery offer with one choice per offer (recover, discard,
//       later), prints each offer and each plan window, and ends
//   recovery_driver SETTINGS recover-save CHOICE...
//       the same, then saves each plan as File > Save does, printing the name a save
//       dialog would propose (and cancelling it) and where each plan stands after
#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/cmainframe.h"
#include "app/ctarnwickapp.h"
#include "dialogs/cdlgperiod.h"
#include "doc/ctarnwickdoc.h"
#include "doc/recovery_keeper.h"
#include "platform/document_template.h"
#include "platform/modal.h"
#include "platform/settings.h"
#include "platform/text_edge.h"
#include "views/cchildframe.h"
#include "views/cleftview.h"

namespace {

void Say(const QString& line) {
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

CTarnwickDoc* ActiveDoc(CTarnwickApp& app) {
    auto* frame = qobject_cast<CChildFrame*>(app.MainFrame()->ActiveChildFrame());
    return frame ? static_cast<CTarnwickDoc*>(frame->GetDocument()) : nullptr;
}

void AddProduction(CTarnwickDoc& doc, const QString& id) {
    auto production = std::make_unique<tarnwick::Production>();
    production->id = platform::ToText(id);
    production->name = platform::ToText(QStringLiteral("Kept ") + id);
    production->label = platform::ToText(id + QStringLiteral("[1,5]"));
    production->minimum = 1;
    production->maximum = 5;
    auto* ingredient = new tarnwick::Material;
    ingredient->id = u"M1";
    ingredient->name = u"Steel";
    ingredient->amountPerUnit = 2;
    ingredient->available = 100;
    production->ingredients.Add(ingredient);
    doc.treeView->AddProduction(std::move(production));
}

bool WaitForSnapshot(CTarnwickDoc& doc) {
    QEventLoop loop;
    bool written = false;
    QObject::connect(&doc.Recovery(), &RecoveryKeeper::snapshotWritten, &loop, [&] {
        written = true;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return written;
}

int Edit(CTarnwickApp& app, const QStringList& plan) {
    CTarnwickDoc* doc = nullptr;
    if (plan.isEmpty()) {
        platform::Hooks().dialog = [](QDialog& dialog) {
            auto* settings = qobject_cast<CDLGPERIOD*>(&dialog);
            if (!settings) return platform::kIdCancel;
            settings->SetControlText(CDLGPERIOD::IDC_PLAN_NAME, QStringLiteral("Draft"));
            settings->ControlAs<QDateEdit>(CDLGPERIOD::IDC_START_DATE)->setDate(QDate(2026, 12, 16));
            settings->ControlAs<QPushButton>(platform::kIdOk)->click();
            return settings->result();
        };
        app.OnFileNew();
    }
    QCoreApplication::processEvents();
    doc = ActiveDoc(app);
    if (!doc) return 3;
    for (int i = 1; i <= 2; ++i) {
        AddProduction(*doc, QStringLiteral("KEPT%1").arg(i));
        if (!WaitForSnapshot(*doc)) return 4;
        Say(QStringLiteral("written %1").arg(i));
    }
    return QApplication::exec();
}

void SayPlans(CTarnwickApp& app, const QString& what) {
    for (platform::Document* document : app.DocTemplate()->Documents()) {
        auto* doc = static_cast<CTarnwickDoc*>(document);
        QStringList ids;
        for (const tarnwick::Production* p = doc->plan.productions.head; p; p = p->next)
            ids << platform::ToQString(p->id);
        Say(QStringLiteral("%1|%2|%3|%4|%5")
                .arg(what, platform::ToQString(doc->plan.name), doc->savePath,
                     doc->IsModified() ? QStringLiteral("modified") : QStringLiteral("clean"), ids.join(u',')));
    }
}

int Recover(CTarnwickApp& app, bool save) {
    QCoreApplication::processEvents();
    SayPlans(app, QStringLiteral("plan"));
    if (!save) return 0;
    for (platform::Document* document : app.DocTemplate()->Documents())
        static_cast<CTarnwickDoc*>(document)->OnFileSave();
    SayPlans(app, QStringLiteral("saved"));
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication qtApp(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    if (args.size() < 2) return 2;
    platform::UseSettingsFolder(args[0]);
    const QString mode = args[1];
    const QStringList rest = args.mid(2);

    // Nothing may wait for a user: questions take their escape button, and the
    // recovery offer is answered from the command line.
    platform::Hooks().messageBox = [](const platform::MessageBoxRequest& request) { Say("message|" + request.text); };
    platform::Hooks().question = [](const platform::QuestionRequest& request) {
        Say("question|" + request.text.section(u'\n', 0, 0));
        return request.escapeButton;
    };
    platform::Hooks().saveChanges = [](const QString&) { return platform::SaveChangesAnswer::Discard; };
    platform::Hooks().fileDialog = [](const platform::FileDialogRequest& request) {
        Say("save as|" + request.initialName);
        return std::optional<QString>();
    };
    const bool recovering = mode == QStringLiteral("recover") || mode == QStringLiteral("recover-save");
    platform::Hooks().recovery = [recovering, rest](const QList<platform::RecoveryOffer>& offers) {
        QList<platform::RecoveryChoice> choices;
        for (qsizetype i = 0; i < offers.size(); ++i) {
            Say(QStringLiteral("offer|%1|%2").arg(offers[i].planName, offers[i].originalPath));
            const QString choice = recovering ? rest.value(i) : QString();
            choices.append(choice == QStringLiteral("recover")   ? platform::RecoveryChoice::Recover
                           : choice == QStringLiteral("discard") ? platform::RecoveryChoice::Discard
                                                                 : platform::RecoveryChoice::Later);
        }
        return choices;
    };

    CTarnwickApp app;
    const QStringList files = recovering ? QStringList() : rest;
    if (!app.InitInstance(files)) return 1;
    int result = 2;
    if (mode == QStringLiteral("edit")) result = Edit(app, files);
    else if (mode == QStringLiteral("hold")) {
        Say(QStringLiteral("open"));
        result = QApplication::exec();
    } else if (recovering) result = Recover(app, mode == QStringLiteral("recover-save"));
    app.ExitInstance();
    return result;
}

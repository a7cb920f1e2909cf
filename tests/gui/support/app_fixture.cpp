// SPDX-License-Identifier: MIT
#include "support/app_fixture.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QMdiArea>
#include <QPushButton>

#include "app/command_ids.h"
#include "dialogs/cdlgperiod.h"

// Runs a CTarnwickApp inside a test and lets the test reach and drive its windows. The constructor
// creates the application, passes it the arguments and pumps the event queue; the accessors then
// walk from the main frame to the active child frame and on to its document or panes. NewPlan and
// OpenPlan first put an answer into env, then run a menu command whose dialog collects that answer
// through the modal hooks. They recognise success by a plan window count that has grown.
AppFixture::AppFixture(const QStringList& arguments) {
    app = std::make_unique<CTarnwickApp>();
    started = app->InitInstance(arguments);
    Pump();
}

AppFixture::~AppFixture() {
    // Nothing may ask anything while the application goes away.
    env.saveChangesAnswer = platform::SaveChangesAnswer::Discard;
    // Released here rather than left to the member's own destruction, so that Pump can deliver the
    // remaining deletes while env and its hooks are still in place.
    app.reset();
    Pump();
}

bool AppFixture::Restart() {
    // The old application has to be gone before the next one is built. Assigning make_unique
    // directly would construct the new one first, and two would exist side by side.
    app.reset();
    Pump();
    app = std::make_unique<CTarnwickApp>();
    // No arguments are passed on, even if the constructor got some. The settings folder belongs to
    // env, which lives on across the restart, so the new application finds what the old one saved.
    started = app->InitInstance({});
    Pump();
    return started;
}

void AppFixture::Pump() {
    // Handling one event may post another, so three passes let short chains settle. A longer chain
    // is left for the next call.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        // processEvents does not deliver deferred deletes by itself, so objects released with
        // deleteLater would linger without this line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

CChildFrame* AppFixture::ActiveChildFrame() const {
    // Frame() dereferences the main frame pointer, so the check has to come first. ActiveDoc, Tree
    // and Matrix go through here and return null in the same case.
    if (!app->MainFrame()) return nullptr;
    return qobject_cast<CChildFrame*>(Frame().ActiveChildFrame());
}

CTarnwickDoc* AppFixture::ActiveDoc() const {
    CChildFrame* frame = ActiveChildFrame();
    return frame ? static_cast<CTarnwickDoc*>(frame->GetDocument()) : nullptr;
}

CLeftView* AppFixture::Tree() const {
    CChildFrame* frame = ActiveChildFrame();
    return frame ? frame->GetLeftPane() : nullptr;
}

CTarnwickView* AppFixture::Matrix() const {
    CChildFrame* frame = ActiveChildFrame();
    return frame ? frame->GetRightPane() : nullptr;
}

int AppFixture::PlanWindowCount() const {
    return app->MainFrame() ? static_cast<int>(Frame().MdiArea()->subWindowList().size()) : 0;
}

CTarnwickDoc* AppFixture::NewPlan(const NewPlanAnswer& answer) {
    // The hook holds its own copy of the answer and works the dialog from inside, as a user would:
    // fill the fields, then press a button.
    env.dialogAnswer = [answer](QDialog& dialog) {
        auto* settings = qobject_cast<CDLGPERIOD*>(&dialog);
        // A dialog of another type is cancelled instead of being filled in.
        if (!settings) return platform::kIdCancel;
        settings->SetControlText(CDLGPERIOD::IDC_PLAN_NAME, answer.name);
        settings->ControlAs<QDateEdit>(CDLGPERIOD::IDC_START_DATE)->setDate(answer.start);
        if (answer.fromDatabase) settings->ControlAs<QAbstractButton>(CDLGPERIOD::IDC_FROM_DATABASE)->click();
        // Clicking the button, rather than returning kIdOk, gives the dialog its chance to react;
        // result() then reports what it ended with.
        settings->ControlAs<QPushButton>(platform::kIdOk)->click();
        return settings->result();
    };
    const int before = PlanWindowCount();
    Command(ID_FILE_NEW);
    // Later dialogs fall back to the environment's default, Cancel.
    env.dialogAnswer = nullptr;
    Pump();
    // Without the comparison, a cancelled command would hand back the plan that was active before
    // it.
    return PlanWindowCount() > before ? ActiveDoc() : nullptr;
}

CTarnwickDoc* AppFixture::OpenPlan(const QString& path) {
    // The file dialog hook takes this name and clears it, so it serves one dialog.
    env.nextFileName = path;
    const int before = PlanWindowCount();
    Command(ID_FILE_OPEN);
    Pump();
    return PlanWindowCount() > before ? ActiveDoc() : nullptr;
}

bool AppFixture::Command(int id) { return Frame().ExecuteCommand(id); }

void WriteUtf16File(const QString& path, const QString& text) {
    QString crlf = text;
    // Expects bare LF in the input: a CR LF already there would become CR CR LF.
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write("\xFF\xFE", 2);
    // utf16() gives code units in the host's byte order, which agrees with the mark on a
    // little-endian machine. size() counts units, so the byte count is double: "a\n" becomes three
    // units, six bytes after the mark.
    file.write(reinterpret_cast<const char*>(crlf.utf16()), crlf.size() * 2);
}

// The values follow from the indexes, so a test can predict them. Material 1 has 101.00 available;
// production 2 is Prod2 with price 12.00 and range [1,2], and needs 2.50 of material 1. Line
// breaks are bare LF, as WriteUtf16File expects.
QString PlanFileText(int productions, int materials) {
    QString text = QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\" ?>\n<tarnwick name=\"x\">\n");
    text += QStringLiteral("<material_list count=\"%1\">\n").arg(materials);
    for (int j = 1; j <= materials; ++j)
        text += QStringLiteral("  <material id=\"R%1\">\n    <name>Res%1</name>\n    <price> 1.00</price>\n"
                               "    <amount>%2.00</amount>\n  </material>\n").arg(j).arg(100 + j);
    text += QStringLiteral("</material_list>\n<production_list count=\"%1\">\n").arg(productions);
    for (int k = 1; k <= productions; ++k) {
        text += QStringLiteral("  <production id=\"P%1\">\n    <name>Prod%1</name>\n    <price>%2.00</price>\n"
                               "    <cost>10.00</cost>\n    <number>[1,%1]</number>\n    <ingredients count=\"%3\">\n")
                    .arg(k).arg(10 + k).arg(materials);
        for (int j = 1; j <= materials; ++j)
            text += QStringLiteral("      <ingredient id=\"R%1\">\n\t<name>Res%1</name>\n        <amount>%2.50</amount>\n"
                                   "        <price> 0.00</price>\n      </ingredient>\n").arg(j).arg(j * k);
        text += QStringLiteral("    </ingredients>\n  </production>\n");
    }
    text += QStringLiteral("</production_list>\n</tarnwick>");
    return text;
}

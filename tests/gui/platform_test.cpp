// SPDX-License-Identifier: MIT
// The stand-in window framework: posted messages, dialog templates, menus, commands,
// recent files and the document template's New/Open/close cycle.
#include <QCheckBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <sys/stat.h>

#include "platform/command_target.h"
#include "platform/dialog_builder.h"
#include "platform/document.h"
#include "platform/document_template.h"
#include "platform/mdi_child_frame.h"
#include "platform/menu_template.h"
#include "platform/recent_file_list.h"
#include "platform/settings.h"
#include "platform/template_dialog.h"
#include "platform/view.h"
#include "platform/window_message.h"
#include "support/test_environment.h"

namespace {

// Checks the window framework by letting small subclasses write each call they receive into a
// string list, which the tests then compare as a whole, so a missing, extra or misplaced call
// fails. Tests that would need a user create a TestEnvironment first, which supplies the answers
// to dialogs, message boxes and file questions and keeps what was asked. Nothing runs an event
// loop for posted events, so tests deliver them by hand with sendPostedEvents.
class MessageLog : public QObject {
public:
    MessageLog(QString name, QStringList& log) : name_(std::move(name)), log_(log) {}

protected:
    // Qt passes events of type QEvent::User and above here. The cast is unchecked, so only window
    // messages may be posted to this object.
    void customEvent(QEvent* event) override {
        auto* message = static_cast<platform::WindowMessage*>(event);
        log_.append(QStringLiteral("%1:%2:%3").arg(name_).arg(message->message()).arg(message->wParam()));
    }

private:
    QString name_;
    // A reference, so that several receivers can write into one list and show their common order.
    // The list must outlive them.
    QStringList& log_;
};

// Each row gives id, kind, text, then x, y, width and height in dialog units, not pixels. The
// label and the group box share the id kStatic, so they cannot be told apart by id.
const platform::DialogTemplate kSample{
    900, QStringLiteral("Sample"), 200, 100,
    {
        {platform::kStatic, platform::ControlKind::Label, QStringLiteral("Name"), 10, 8, 40, 10},
        {1010, platform::ControlKind::Edit, QString(), 60, 6, 120, 14},
        {platform::kStatic, platform::ControlKind::GroupBox, QStringLiteral("Box"), 5, 25, 190, 40},
        {1018, platform::ControlKind::AutoCheckBox, QStringLiteral("Check"), 10, 35, 80, 12},
        {1034, platform::ControlKind::PushButton, QStringLiteral("Press"), 100, 35, 60, 14},
        {1005, platform::ControlKind::DatePicker, QString(), 10, 50, 80, 14},
        {1022, platform::ControlKind::ListView, QString(), 100, 50, 90, 12},
        {platform::kIdOk, platform::ControlKind::DefPushButton, QStringLiteral("OK"), 40, 80, 50, 14},
        {platform::kIdCancel, platform::ControlKind::PushButton, QStringLiteral("Cancel"), 110, 80, 50, 14},
    }};

// Records which handler each user action reaches. The OK and Cancel overrides do not call the base
// class, so the dialog closes only through their own EndDialog calls.
class SampleDialog : public platform::TemplateDialog {
public:
    SampleDialog() : TemplateDialog(kSample) {}
    QStringList calls;
    // When true, OnOK logs the call but skips EndDialog, as a dialog does that rejects its input.
    bool refuseOk = false;

protected:
    void OnInitDialog() override { calls << QStringLiteral("init"); }
    void OnCommand(int id) override { calls << QString::number(id); }
    void OnOK() override {
        calls << QStringLiteral("ok");
        if (!refuseOk) EndDialog(platform::kIdOk);
    }
    void OnCancel() override {
        calls << QStringLiteral("cancel");
        EndDialog(platform::kIdCancel);
    }
};

// Offers the three kinds of registration: a single command, a range, and an update handler alone.
// The lambdas copy name, because the parameter is gone once the constructor returns, but refer to
// log, which must outlive the target.
class Target : public platform::CommandTarget {
public:
    explicit Target(QStringList& log, QString name) {
        OnCommand(1, [&log, name] { log << name + QStringLiteral(":1"); });
        // The second lambda sets the state for the whole range: of 10, 11 and 12, only 11 is shown
        // checked.
        OnCommandRange(10, 12, [&log, name](int id) { log << name + QStringLiteral(":%1").arg(id); },
                       [](int id, platform::CommandState& s) { s.checked = id == 11; });
        // Command 20 has no handler to run it, so it can be updated but not executed.
        OnUpdateCommand(20, [](platform::CommandState& s) { s.enabled = false; });
    }
};

// A document/frame/view trio as small as the template allows.
class SampleDocument : public platform::Document {
public:
    // Set to false to act out a New that the user cancels: the base class has succeeded, yet
    // OnNewDocument reports failure.
    bool newResult = true;
    QStringList* log = nullptr;
    bool OnNewDocument() override {
        if (!platform::Document::OnNewDocument()) return false;
        if (log) log->append(QStringLiteral("new"));
        return newResult;
    }
    bool OnSaveDocument(const QString& path) override {
        if (log) log->append(QStringLiteral("save:") + path);
        return platform::Document::OnSaveDocument(path);
    }
};

// The QLabel half is the widget that a frame can hold, the View half gets the calls from the
// framework. A null log turns recording off.
class SampleView : public QLabel, public platform::View {
public:
    SampleView(platform::Document* doc, QStringList* log) : View(doc), log_(log) {}
    void OnInitialUpdate() override { if (log_) log_->append(QStringLiteral("initial update")); }

private:
    QStringList* log_;
};

class SampleFrame : public platform::MdiChildFrame {
public:
    SampleFrame(platform::Document& doc, QStringList* log) : MdiChildFrame(doc), log_(log) {}
    // The view must be a widget, since setWidget places it inside the frame.
    bool OnCreateClient() override {
        setWidget(new SampleView(GetDocument(), log_));
        return true;
    }

private:
    QStringList* log_;
};

}  // namespace

// QTest runs each private slot as one test, in the order declared. The class has no fields, so no
// test depends on what another left behind.
class PlatformTest : public QObject {
    Q_OBJECT
private slots:
    void windowMessagesArriveLaterInPostingOrder();
    void builderConvertsDialogUnitsWithTheFontMetrics();
    void builderMakesEachKindAndFindsControlsById();
    void templateDialogRoutesButtonsAndClosing();
    void doModalStartsFromTheTemplateEachTime();
    void messageBoxGoesThroughTheHook();
    void commandsRouteToTheFirstHandler();
    void menusCarryTheirCommands();
    void recentFileListKeepsFourNewestInSettings();
    void settingsAreThisUsersOnly();
    void templateMakesDocumentFrameAndViews();
    void cancelledNewLeavesNothing();
    void closingModifiedDocumentAsks();
};

void PlatformTest::windowMessagesArriveLaterInPostingOrder() {
    QStringList log;
    MessageLog tree(QStringLiteral("tree"), log), list(QStringLiteral("list"), log);
    platform::PostWindowMessage(&tree, WM_PLAN_TITLE_CHANGED);
    platform::PostWindowMessage(&list, WM_PLAN_LOADED);
    platform::PostWindowMessage(&tree, WM_PRODUCTION_ADDED, 7);
    // A null receiver must be ignored: no crash, and no entry in the log below.
    platform::PostWindowMessage(nullptr, WM_PRODUCTION_CHANGED);
    QVERIFY2(log.isEmpty(), "posted messages must not be handled before the event loop runs");
    // Delivers the posted events at once, without entering an event loop.
    QCoreApplication::sendPostedEvents();
    // Entries read name:message:wParam. The order is that of posting, not grouped by receiver, and
    // wParam is 0 where the post gave none.
    QCOMPARE(log, (QStringList{"tree:1129:0", "list:1124:0", "tree:1134:7"}));
    // The event type equals the message number. It has to stay at 1000 (QEvent::User) or above to
    // reach customEvent.
    QCOMPARE(int(platform::WindowMessageType(WM_PRODUCTION_CHANGED)), 1139);
}

void PlatformTest::builderConvertsDialogUnitsWithTheFontMetrics() {
    platform::DialogBuilder builder(kSample);
    const QFontMetrics metrics(builder.Font());
    QVERIFY(builder.AverageCharWidth() > 0);
    QCOMPARE(builder.CharHeight(), metrics.height());
    // x * averageCharWidth / 4 and y * charHeight / 8, rounded.
    QCOMPARE(builder.ToPixelsX(4), builder.AverageCharWidth());
    QCOMPARE(builder.ToPixelsY(8), builder.CharHeight());
    // With an average width of 7 pixels, for example, 200 units become 200 * 7 / 4 = 350 pixels.
    // With a height of 15, the 100 units below give 187.5, rounded to 188.
    QCOMPARE(builder.ToPixelsX(200), qRound(200.0 * builder.AverageCharWidth() / 4));
    QCOMPARE(builder.ToPixelsY(100), qRound(100.0 * builder.CharHeight() / 8));

    SampleDialog dialog;
    dialog.Create(nullptr);
    QCOMPARE(dialog.size(), QSize(builder.ToPixelsX(200), builder.ToPixelsY(100)));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Sample"));
    // The dialog must convert with the same font as the separate builder, otherwise position and
    // size would differ here.
    QCOMPARE(dialog.Control(1010)->geometry(), builder.ToPixels(60, 6, 120, 14));
}

void PlatformTest::builderMakesEachKindAndFindsControlsById() {
    SampleDialog dialog;
    dialog.Create(nullptr);
    QVERIFY(dialog.ControlAs<QLineEdit>(1010));
    QVERIFY(dialog.ControlAs<QCheckBox>(1018));
    QVERIFY(dialog.ControlAs<QPushButton>(1034));
    QVERIFY(!dialog.ControlAs<QPushButton>(1034)->isDefault());
    QVERIFY(dialog.ControlAs<QPushButton>(platform::kIdOk)->isDefault());
    // A date picker starts on today's date, not on Qt's own default.
    QCOMPARE(dialog.ControlAs<QDateEdit>(1005)->date(), QDate::currentDate());
    QVERIFY(dialog.ControlAs<QTreeWidget>(1022));
    QCOMPARE(platform::FindControl(&dialog, 1010), dialog.Control(1010));
    // Looking up kStatic finds nothing, although two controls carry it, because the id does not
    // name a single control.
    QVERIFY(!platform::FindControl(&dialog, platform::kStatic));
    QCOMPARE(dialog.findChildren<QLabel*>().size(), 1);
    QCOMPARE(dialog.findChildren<QGroupBox*>().size(), 1);
    dialog.SetControlText(1010, QStringLiteral("abc"));
    QCOMPARE(dialog.ControlText(1010), QStringLiteral("abc"));
}

void PlatformTest::templateDialogRoutesButtonsAndClosing() {
    SampleDialog dialog;
    dialog.Create(nullptr);
    dialog.show();
    dialog.ControlAs<QPushButton>(1034)->click();
    // The click both toggles the box and goes through OnCommand, which is why 1018 appears in the
    // calls.
    dialog.ControlAs<QCheckBox>(1018)->click();
    QVERIFY(dialog.IsChecked(1018));
    dialog.refuseOk = true;
    dialog.ControlAs<QPushButton>(platform::kIdOk)->click();
    QVERIFY2(dialog.isVisible(), "OnOK without EndDialog keeps the dialog open");
    // Escape and, further down, closing the window must both arrive at OnCancel, which gives the
    // two "cancel" entries at the end.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    dialog.show();
    dialog.close();
    // "init" appears once although the dialog is shown twice: initialising belongs to Create, not
    // to show.
    QCOMPARE(dialog.calls, (QStringList{"init", "1034", "1018", "ok", "cancel", "cancel"}));
}

void PlatformTest::doModalStartsFromTheTemplateEachTime() {
    TestEnvironment env;
    SampleDialog dialog;
    // Plays the user: types into the edit and clicks OK, so OnOK runs and EndDialog sets the
    // result that is handed back.
    env.dialogAnswer = [](QDialog& shown) {
        auto* edit = platform::FindControlAs<QLineEdit>(&shown, 1010);
        edit->setText(QStringLiteral("typed"));
        platform::FindControlAs<QPushButton>(&shown, platform::kIdOk)->click();
        return shown.result();
    };
    QCOMPARE(dialog.DoModal(), platform::kIdOk);
    // The typed text stays readable after DoModal returns, so a caller can fetch the input then.
    QCOMPARE(dialog.ControlText(1010), QStringLiteral("typed"));
    // Starts non-empty so that the check below also fails if the hook is never called.
    QString seen = QStringLiteral("unset");
    env.dialogAnswer = [&seen](QDialog& shown) {
        seen = platform::FindControlAs<QLineEdit>(&shown, 1010)->text();
        return platform::kIdCancel;
    };
    QCOMPARE(dialog.DoModal(), platform::kIdCancel);
    QVERIFY2(seen.isEmpty(), "a second run starts with the template's empty edit");
    // Each DoModal initialises anew, hence two "init". There is no "cancel", because the second
    // hook returned the id directly without pressing a button.
    QCOMPARE(dialog.calls, (QStringList{"init", "ok", "init"}));
}

void PlatformTest::messageBoxGoesThroughTheHook() {
    TestEnvironment env;
    platform::ShowMessage(platform::FormatMessage(QStringLiteral("Opening %s failed."), QStringLiteral("/x/a.tkw")));
    platform::ShowMessage(QStringLiteral("note"), platform::MessageIcon::Information);
    QCOMPARE(env.messages, (QStringList{"Opening /x/a.tkw failed.", "note"}));
    QCOMPARE(env.messageRequests[0].caption, QStringLiteral("Tarnwick"));
    // The first call named no icon, so this pins the default to Warning.
    QCOMPARE(env.messageRequests[0].icon, platform::MessageIcon::Warning);
    QCOMPARE(env.messageRequests[1].icon, platform::MessageIcon::Information);
}

void PlatformTest::commandsRouteToTheFirstHandler() {
    QStringList log;
    Target view(log, QStringLiteral("view")), frame(log, QStringLiteral("frame"));
    // The route is searched from front to back and may hold null entries, which are skipped. The
    // view stands before the frame, so it wins for each command both handle.
    const platform::CommandRoute route{nullptr, &view, &frame};
    QVERIFY(platform::RouteCommand(route, 1));
    QVERIFY(platform::RouteCommand(route, 12));
    // An update handler alone does not count as handling: 20 is refused just like the unknown 99.
    QVERIFY(!platform::RouteCommand(route, 20));
    QVERIFY(!platform::RouteCommand(route, 99));
    QCOMPARE(log, (QStringList{"view:1", "view:12"}));
    // Command 1 has no update handler, so having a command handler is enough to enable it.
    QVERIFY(platform::RouteUpdate(route, 1).enabled);
    QVERIFY(platform::RouteUpdate(route, 11).checked);
    QVERIFY(!platform::RouteUpdate(route, 20).enabled);
    QVERIFY2(!platform::RouteUpdate(route, 99).enabled, "a command nobody handles is disabled");
}

void PlatformTest::menusCarryTheirCommands() {
    // A default MenuItem stands for a separator, and an item with children opens a submenu. The 0
    // in those places is not a command.
    const platform::MenuItem popup{QStringLiteral("Edit"), 0,
                                   {{QStringLiteral("Cu&t\tCtrl+X"), 57635},
                                    platform::MenuItem{},
                                    {QStringLiteral("More"), 0, {{QStringLiteral("&Paste"), 57637}}}}};
    QMenu menu;
    platform::BuildPopupMenu(menu, popup);
    QCOMPARE(menu.title(), QStringLiteral("Edit"));
    QCOMPARE(menu.actions().size(), 3);
    QVERIFY(menu.actions()[1]->isSeparator());
    // The actions are gathered through submenus too, leaving out the separator and the "More"
    // entry, so two remain: 57635 and 57637.
    const auto actions = platform::CommandActions(menu);
    QCOMPARE(actions.size(), size_t{2});
    QCOMPARE(actions[0]->data().toInt(), 57635);
    QCOMPARE(actions[1]->data().toInt(), 57637);

    TestEnvironment env;
    // Stands in for the user's choice by picking the last command, Paste. TrackPopupMenu must
    // return that id.
    env.hooks->popupMenu = [](const platform::PopupMenuRequest& request) {
        return platform::CommandActions(*request.menu).back()->data().toInt();
    };
    QCOMPARE(platform::TrackPopupMenu(menu, QPoint(5, 5), nullptr), 57637);
}

void PlatformTest::recentFileListKeepsFourNewestInSettings() {
    TestEnvironment env;
    platform::RecentFileList list;
    for (const char* name : {"/p/a.tkw", "/p/b.tkw", "/p/c.tkw", "/p/d.tkw", "/p/e.tkw", "/p/c.tkw"})
        list.Add(QString::fromLatin1(name));
    // After the first five names the list is e, d, c, b, with a dropped as the oldest. Adding c
    // again moves it to the front instead of listing it twice: c, e, d, b.
    QCOMPARE(list.Entries(), (QStringList{"/p/c.tkw", "/p/e.tkw", "/p/d.tkw", "/p/b.tkw"}));
    list.WriteList();
    QCOMPARE(platform::GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1")),
             QStringLiteral("/p/c.tkw"));
    // The index counts from 0, so this removes e, while the stored keys count from File1.
    list.Remove(1);
    list.WriteList();
    platform::RecentFileList reread;
    reread.ReadList();
    QCOMPARE(reread.Entries(), (QStringList{"/p/c.tkw", "/p/d.tkw", "/p/b.tkw"}));
    // The first write filled File4 with b. With only three entries left that key must be emptied,
    // or the next ReadList would find b twice.
    QVERIFY(platform::GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File4")).isEmpty());
}

void PlatformTest::settingsAreThisUsersOnly() {
    // They hold database addresses and the plans last opened.
    TestEnvironment env;
    // With this mask a plain new file would get mode 0644, so a result of 0600 must come from the
    // settings code and not from the mask of whoever runs the test.
    const mode_t oldMask = ::umask(022);
    const QString file = platform::OpenSettings()->fileName();
    // Keeps the permission bits and drops the file type. A failed stat gives -1, which matches no
    // expected mode.
    const auto modeOf = [&file] {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    platform::WriteProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1"), QStringLiteral("/p/a.tkw"));
    QCOMPARE(modeOf(), 0600);
    // A file an older version left wider is narrowed at the next write.
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
    // Writes to another section, so narrowing must not depend on which key changes, and the entry
    // written before has to survive.
    platform::WriteProfileInt(QStringLiteral("Workspace"), QStringLiteral("ApplicationLook"), 216);
    QCOMPARE(modeOf(), 0600);
    QCOMPARE(platform::GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1")),
             QStringLiteral("/p/a.tkw"));
    ::umask(oldMask);
}

void PlatformTest::templateMakesDocumentFrameAndViews() {
    TestEnvironment env;
    QStringList log;
    QMdiArea area;
    platform::RecentFileList recent;
    platform::DocumentTemplate docTemplate(
        {QString(), "Sample", "Sample", "Sample files  (.smp)", ".smp", "Sample.Document", "Sample.Document"},
        [&log] {
            auto doc = std::make_unique<SampleDocument>();
            doc->log = &log;
            return doc;
        },
        [&log](platform::Document& doc) { return new SampleFrame(doc, &log); });
    docTemplate.SetMdiArea(&area);
    docTemplate.SetRecentFileList(&recent);

    // An empty path asks for a new document instead of opening a file.
    platform::Document* doc = docTemplate.OpenDocumentFile(QString());
    QVERIFY(doc);
    // The document is set up before its view gets the initial update, so a view can read it there.
    QCOMPARE(log, (QStringList{"new", "initial update"}));
    QCOMPARE(area.subWindowList().size(), 1);
    QCOMPARE(doc->Frames().size(), 1);

    const QString path = env.Path(QStringLiteral("plan.smp"));
    // An empty file is enough for the base Document to open, but it has to exist.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    platform::Document* opened = docTemplate.OpenDocumentFile(path);
    QVERIFY(opened && opened != doc);
    QCOMPARE(opened->GetTitle(), QStringLiteral("plan.smp"));
    QCOMPARE(opened->GetPathName(), path);
    // Only the file that was opened enters the recent list; the new document has no path to
    // remember.
    QCOMPARE(recent.Entries(), QStringList{path});
    // Opening the same path again returns the document already open, so the count below stays at
    // 2.
    QCOMPARE(docTemplate.OpenDocumentFile(path), opened);
    QCOMPARE(docTemplate.Documents().size(), 2);
    QCOMPARE(docTemplate.FileDialogFilter(), QStringLiteral("Sample files  (.smp) (*.smp)"));
}

void PlatformTest::cancelledNewLeavesNothing() {
    TestEnvironment env;
    QMdiArea area;
    platform::DocumentTemplate docTemplate(
        {}, [] {
            auto doc = std::make_unique<SampleDocument>();
            // Makes OnNewDocument return false. The template must then drop the document it had
            // already created and leave no window in the area.
            doc->newResult = false;
            return doc;
        },
        [](platform::Document& doc) { return new SampleFrame(doc, nullptr); });
    docTemplate.SetMdiArea(&area);
    QVERIFY(!docTemplate.OpenDocumentFile(QString()));
    QVERIFY(docTemplate.Documents().isEmpty());
    QVERIFY(area.subWindowList().isEmpty());
}

void PlatformTest::closingModifiedDocumentAsks() {
    TestEnvironment env;
    QStringList log;
    QMdiArea area;
    platform::DocumentTemplate docTemplate(
        {QString(), "Sample", "Sample", "Sample files  (.smp)", ".smp", {}, {}},
        [&log] {
            auto doc = std::make_unique<SampleDocument>();
            doc->log = &log;
            return doc;
        },
        [](platform::Document& doc) { return new SampleFrame(doc, nullptr); });
    docTemplate.SetMdiArea(&area);
    platform::Document* doc = docTemplate.OpenDocumentFile(QString());
    // The title is checked twice below: as the name in the save question and as the suggested file
    // name.
    doc->SetTitle(QStringLiteral("Week"));
    doc->SetModifiedFlag();

    // A second window on the document closes without a question.
    platform::MdiChildFrame* second = docTemplate.OpenNewWindow(*doc);
    QVERIFY(second->close());
    // Qt holds back deleteLater until an event loop runs, so the deletion is forced here and again
    // after the last close.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(env.saveChangesTitles.isEmpty());

    // Cancel must make close return false, leaving both the window and the document in place.
    env.saveChangesAnswer = platform::SaveChangesAnswer::Cancel;
    QVERIFY(!doc->Frames().constFirst()->close());
    QCOMPARE(env.saveChangesTitles, QStringList{"Week"});
    QCOMPARE(docTemplate.Documents().size(), 1);

    // Save with no path asks for a name; cancelling that keeps the window too.
    env.saveChangesAnswer = platform::SaveChangesAnswer::Save;
    // No file name has been prepared yet, so the file question counts as cancelled and the close
    // is refused.
    QVERIFY(!doc->Frames().constFirst()->close());
    QCOMPARE(env.fileRequests.size(), 1);
    QVERIFY(env.fileRequests[0].save && env.fileRequests[0].confirmOverwrite);
    QCOMPARE(env.fileRequests[0].initialName, QStringLiteral("Week"));
    // The template was given ".smp", but the file question takes the suffix without its dot.
    QCOMPARE(env.fileRequests[0].defaultSuffix, QStringLiteral("smp"));

    // The answer is still Save, so with a name available the same close now saves and goes
    // through.
    env.nextFileName = env.Path(QStringLiteral("week.smp"));
    QVERIFY(doc->Frames().constFirst()->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The save goes through the document's own OnSaveDocument override with the chosen path, and
    // nothing is logged after it.
    QCOMPARE(log.last(), QStringLiteral("save:") + env.Path(QStringLiteral("week.smp")));
    QVERIFY(docTemplate.Documents().isEmpty());
}

// Supplies main with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(PlatformTest)
#include "platform_test.moc"

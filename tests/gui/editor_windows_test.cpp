// SPDX-License-Identifier: MIT
// The feedback every desktop editor gives, on the real application: the modified
// mark in the captions and tabs, a plan opened read-only, the lock question's time,
// recent files that follow at once, the Window menu and the titles of save dialogs.
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>

#include "app/command_ids.h"
#include "doc/plan_file_guard.h"
#include "planfile/plan_lock.h"
#include "platform/text_edge.h"
#include "platform/window_caption.h"
#include "solve/result_csv.h"
#include "support/app_fixture.h"
#include "views/matrix_view_constants.h"

using platform::ShownCaption;

namespace {

// The first QTabBar found below the MDI area supplies the text. Without one the result is an empty
// string, so a comparison in a test fails instead of reading through a null pointer.
QString TabText(const AppFixture& fx, int index = 0) {
    const QTabBar* tabs = fx.Frame().MdiArea()->findChild<QTabBar*>();
    return tabs ? tabs->tabText(index) : QString();
}

// A file that cannot be opened gives an empty array, the same as an empty file. Compare the result
// with bytes known to be there, as the read-only test does with the bytes it took before opening.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lock another user on another machine holds on `plan` since now; a process
// elsewhere cannot be asked, so it counts as alive.
void HoldElsewhere(const QString& plan) {
    tarnwick::LockOwner owner;
    owner.user = "ann";
    owner.host = "far-away-host";
    owner.pid = 4242;
    // The stamp is written in UTC, and the question shows it in local time;
    // lockTimeReadsAsAPersonReadsIt checks that conversion with fixed times.
    owner.time = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    owner.bootId = "elsewhere";
    QFile lock(platform::ToQString(tarnwick::LockPathFor(platform::ToText(plan))));
    // A failed QVERIFY returns from this helper only. The test that called it is marked as failed
    // but runs on with its next line.
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::fromStdString(tarnwick::FormatOwner(owner)));
}

}  // namespace

class EditorWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void modifiedMarkFollowsTheUndoStack();
    void readOnlyPlanSaysSoAndSavesUnderANewName();
    // QTest pairs this slot with the test of the same name without "_data" and runs that test once
    // for each row added here. Renaming one without the other breaks the pair.
    void lockTimeReadsAsAPersonReadsIt_data();
    void lockTimeReadsAsAPersonReadsIt();
    void cancelAtTheLockQuestionKeepsTheApplication();
    void recentFilesFollowEveryOpenAndSave();
    void windowMenuArrangesListsAndClosesPlanWindows();
    void saveDialogsAreTitledAsWhatTheyDo();
};

void EditorWindowsTest::modifiedMarkFollowsTheUndoStack() {
    AppFixture fx;
    const QString path = fx.env.Path(QStringLiteral("plan.tkw"));
    WriteUtf16File(path, PlanFileText(2, 2));
    CTarnwickDoc* doc = fx.OpenPlan(path);
    QVERIFY(doc);
    // The three places are read afresh at each call: the plan window, its tab and the main window.
    // One comparison then shows whether they agree after a step.
    const auto marks = [&fx] {
        return QStringList{ShownCaption(*fx.ActiveChildFrame()), TabText(fx), ShownCaption(fx.Frame())};
    };
    // The star belongs to the plan's name, so in the main window it stands before the
    // application's name and not at the end of the caption.
    const QStringList clean{"plan", "plan", "plan - Tarnwick"};
    const QStringList modified{"plan*", "plan*", "plan* - Tarnwick"};
    QCOMPARE(marks(), clean);

    QVERIFY(fx.Matrix()->EditCell(1, 1, QStringLiteral("9")));
    QCOMPARE(marks(), modified);
    // Undo returns to the state that was opened, so the mark goes; redo leaves it again and the
    // mark returns. The save then makes the redone state the unmodified one.
    fx.Command(ID_EDIT_UNDO);
    QCOMPARE(marks(), clean);
    fx.Command(ID_EDIT_REDO);
    QCOMPARE(marks(), modified);
    fx.Command(ID_FILE_SAVE);
    QCOMPARE(marks(), clean);

    // A new plan is unsaved from the start.
    QVERIFY(fx.NewPlan());
    QCOMPARE(ShownCaption(*fx.ActiveChildFrame()), QStringLiteral("Week 6-10-2022*"));
    QCOMPARE(ShownCaption(fx.Frame()), QStringLiteral("Week 6-10-2022* - Tarnwick"));
    // A name with the placeholder's own characters stays as it is.
    fx.ActiveChildFrame()->SetCaption(QStringLiteral("odd [*] name"));
    // In a Qt window title "[*]" marks the place of the modified star. Passed on unescaped, this
    // name would show as "odd * name" once modified; here the brackets stay and the star follows
    // the name.
    QCOMPARE(ShownCaption(*fx.ActiveChildFrame()), QStringLiteral("odd [*] name*"));
}

void EditorWindowsTest::readOnlyPlanSaysSoAndSavesUnderANewName() {
    AppFixture fx;
    const QString path = fx.env.Path(QStringLiteral("held.tkw"));
    WriteUtf16File(path, PlanFileText(2, 2));
    // Taken before the plan is opened, so the comparison after the save shows that the held file
    // was not written to.
    const QByteArray original = Bytes(path);
    // A copy from before: the proposal does not take its name either.
    WriteUtf16File(fx.env.Path(QStringLiteral("held (copy).tkw")), PlanFileText(1, 1));
    // The lock has to be in place before OpenPlan, because the question is asked while the plan
    // opens. The answer below is set beforehand for the same reason.
    HoldElsewhere(path);
    fx.env.questionAnswers = {QStringLiteral("Open Read-Only")};
    CTarnwickDoc* doc = fx.OpenPlan(path);
    QVERIFY(doc);
    QCOMPARE(fx.env.questions.size(), 1);
    // The text is matched against a pattern since the clock time in it differs from run to run.
    // User, host and process number are those HoldElsewhere wrote.
    const QString asked = fx.env.questions.constFirst().text;
    // The time as a person reads it, not as the lock file keeps it.
    QVERIFY2(QRegularExpression(QStringLiteral("by ann on far-away-host \\(process 4242\\) since \\d\\d:\\d\\d today"))
                 .match(asked)
                 .hasMatch(),
             qPrintable(asked));
    QCOMPARE(ShownCaption(*fx.ActiveChildFrame()), QStringLiteral("held (read-only)"));
    QCOMPARE(TabText(fx), QStringLiteral("held (read-only)"));

    QVERIFY(fx.Matrix()->EditCell(1, 1, QStringLiteral("9")));
    QCOMPARE(ShownCaption(*fx.ActiveChildFrame()), QStringLiteral("held (read-only)*"));
    // "held (copy).tkw" exists already, so the next free name is the one with 2. The test answers
    // the dialog with the same name it expects to be proposed, and checks the proposal separately
    // through initialName.
    const QString proposed = fx.env.Path(QStringLiteral("held (copy 2).tkw"));
    fx.env.nextFileName = proposed;
    // Emptied so that the count of one below covers the Save command alone. Save on a read-only
    // plan asks for a file name instead of writing to the held file.
    fx.env.fileRequests.clear();
    fx.Command(ID_FILE_SAVE);
    AppFixture::Pump();
    QCOMPARE(fx.env.fileRequests.size(), 1);
    QCOMPARE(QFileInfo(fx.env.fileRequests.constFirst().initialName).absoluteFilePath(),
             QFileInfo(proposed).absoluteFilePath());
    QCOMPARE(Bytes(path), original);
    QVERIFY(QFileInfo::exists(proposed));
    // Saved under its own new name, the plan is no longer read-only: the caption loses both the
    // "(read-only)" part and the star.
    QVERIFY(!doc->FileGuard().ReadOnly());
    QCOMPARE(ShownCaption(*fx.ActiveChildFrame()), QStringLiteral("held (copy 2)"));
}

void EditorWindowsTest::lockTimeReadsAsAPersonReadsIt_data() {
    QTest::addColumn<QDateTime>("since");
    QTest::addColumn<QString>("expected");
    // This date must stay the same as that of "now" in the test below, which is 22:00 on 16 Dec
    // 2026; the words today and yesterday are worked out against it.
    const QDate today(2026, 12, 16);
    // Seconds are cut, not rounded: 21:49:59 reads 21:49 and not 21:50.
    QTest::newRow("today") << QDateTime(today, QTime(21, 49, 59)) << "since 21:49 today";
    QTest::newRow("just after midnight") << QDateTime(today, QTime(0, 5)) << "since 00:05 today";
    // The calendar day decides, not the hours passed. 23:10 the day before is less than 24 hours
    // before 22:00 and still reads yesterday.
    QTest::newRow("yesterday") << QDateTime(today.addDays(-1), QTime(23, 10)) << "since 23:10 yesterday";
    QTest::newRow("earlier") << QDateTime(QDate(2026, 12, 3), QTime(9, 5)) << "since 09:05 on 3 Dec 2026";
}

void EditorWindowsTest::lockTimeReadsAsAPersonReadsIt() {
    QFETCH(QDateTime, since);
    QFETCH(QString, expected);
    const QDateTime now(QDate(2026, 12, 16), QTime(22, 0));
    // The lock file gives UTC; the person reads local time.
    QCOMPARE(PlanFileGuard::SinceText(since.toUTC(), now), expected);
}

void EditorWindowsTest::cancelAtTheLockQuestionKeepsTheApplication() {
    // The plan and its lock must exist before the application starts, as AppFixture is given the
    // path at construction. A separate environment holds the files until then.
    TestEnvironment files;
    const QString path = files.Path(QStringLiteral("held.tkw"));
    WriteUtf16File(path, PlanFileText(2, 2));
    HoldElsewhere(path);
    // Named on the command line; the unanswered question is cancelled.
    AppFixture fx({path});
    QCOMPARE(fx.env.questions.size(), 1);
    QVERIFY2(fx.started, "a cancelled open leaves the application running");
    QCOMPARE(fx.PlanWindowCount(), 0);
    QVERIFY(fx.Frame().isVisible());
    // Cancelling is a choice and no failure, so no error message may follow the question.
    QVERIFY(fx.env.messages.isEmpty());
}

void EditorWindowsTest::recentFilesFollowEveryOpenAndSave() {
    AppFixture fx;
    const QString first = fx.env.Path(QStringLiteral("first.tkw"));
    WriteUtf16File(first, PlanFileText(1, 1));
    QVERIFY(fx.OpenPlan(first));
    // Keeps the File menu's items that start with an ampersand and a digit, which is the form of
    // the recent files. The menu is read at each call, so an entry that arrives late would show up
    // as a failure.
    const auto recent = [&fx] {
        QStringList entries;
        for (const QString& text : ItemTexts(Popup(fx.Frame().menuBar(), QStringLiteral("&File"))))
            if (text.startsWith(u'&') && text.at(1).isDigit()) entries << text;
        return entries;
    };
    QCOMPARE(recent(), QStringList{"&1 " + first});

    QVERIFY(fx.NewPlan());
    const QString second = fx.env.Path(QStringLiteral("second.tkw"));
    fx.env.nextFileName = second;
    fx.Command(ID_FILE_SAVE_AS);
    QCOMPARE(recent(), (QStringList{"&1 " + second, "&2 " + first}));

    // Saving the first again puts it back on top.
    fx.Frame().MdiArea()->setActiveSubWindow(fx.Frame().MdiArea()->subWindowList().constFirst());
    // subWindowList gives the windows in order of creation by default, so the one activated is
    // that of first.tkw. Pumping lets the activation take effect before the edit and the save go
    // to the active plan.
    AppFixture::Pump();
    fx.Matrix()->EditCell(1, 1, QStringLiteral("3"));
    fx.Command(ID_FILE_SAVE);
    QCOMPARE(recent(), (QStringList{"&1 " + first, "&2 " + second}));
}

void EditorWindowsTest::windowMenuArrangesListsAndClosesPlanWindows() {
    AppFixture fx;
    QVERIFY(fx.NewPlan({QStringLiteral("First")}));
    QVERIFY(fx.NewPlan({QStringLiteral("Second")}));
    QMenu* window = Popup(fx.Frame().menuBar(), QStringLiteral("&Window"));
    QVERIFY(window);
    // Sent by hand because the menu is not really opened here; QMenu sends this signal just before
    // it shows. It is sent again further down to see that the plan entries are replaced and not
    // added twice.
    emit window->aboutToShow();
    QCOMPARE(ItemTexts(window), (QStringList{"&New Window", "S&plit", "&Cascade", "&Tile", "Ta&bs", "Close A&ll",
                                             "&Windows...", "&1 First 6-10-2022*", "&2 Second 6-10-2022*"}));
    QList<QAction*> listed;
    for (QAction* action : window->actions())
        if (action->text().startsWith(QStringLiteral("&1")) || action->text().startsWith(QStringLiteral("&2")))
            listed << action;
    QCOMPARE(listed.size(), 2);
    // The check mark shows the active plan, which is the one created last. Triggering the other
    // entry makes that plan active.
    QVERIFY(!listed[0]->isChecked());
    QVERIFY(listed[1]->isChecked());
    listed[0]->trigger();
    AppFixture::Pump();
    QCOMPARE(platform::ToQString(fx.ActiveDoc()->plan.name), QStringLiteral("First 6-10-2022"));
    // Opened again, the list does not grow.
    emit window->aboutToShow();
    // Seven fixed entries and two plans make nine.
    QCOMPARE(ItemTexts(window).size(), 9);

    QMdiArea* area = fx.Frame().MdiArea();
    // The window pointers are taken once, before arranging, so the same two windows are compared
    // after Cascade and after Tile.
    const QList<QMdiSubWindow*> windows = area->subWindowList();
    QVERIFY(fx.Command(ID_WINDOW_CASCADE));
    QCOMPARE(area->viewMode(), QMdiArea::SubWindowView);
    QVERIFY(windows[0]->geometry().topLeft() != windows[1]->geometry().topLeft());
    QVERIFY(fx.Command(ID_WINDOW_TILE_HORZ));
    QVERIFY(!windows[0]->geometry().intersects(windows[1]->geometry()));
    QVERIFY(fx.Command(ID_WINDOW_TABS));
    QCOMPARE(area->viewMode(), QMdiArea::TabbedView);

    // Close All asks about each unsaved plan; Cancel keeps them all.
    fx.env.saveChangesAnswer = platform::SaveChangesAnswer::Cancel;
    QVERIFY(fx.Command(ID_WINDOW_CLOSE_ALL));
    // Two plans are unsaved but only one question is counted: Cancel at the first ends the whole
    // command, and both windows stay.
    QCOMPARE(fx.env.saveChangesTitles.size(), 1);
    QCOMPARE(fx.PlanWindowCount(), 2);
    fx.env.saveChangesAnswer = platform::SaveChangesAnswer::Discard;
    QVERIFY(fx.Command(ID_WINDOW_CLOSE_ALL));
    AppFixture::Pump();
    QCOMPARE(fx.PlanWindowCount(), 0);
    QVERIFY(fx.Frame().isVisible());

    // Ctrl+Q, the platform's Quit key, is Exit's.
    QVERIFY(fx.Frame().ActionFor(ID_APP_EXIT)->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Q)));
    fx.Frame().activateWindow();
    // A shortcut reaches its action only in an active window, so the test waits for activation
    // before it sends the key.
    QVERIFY(QTest::qWaitForWindowActive(&fx.Frame()));
    QTest::keyClick(&fx.Frame(), Qt::Key_Q, Qt::ControlModifier);
    AppFixture::Pump();
    QVERIFY(!fx.Frame().isVisible());
}

void EditorWindowsTest::saveDialogsAreTitledAsWhatTheyDo() {
    AppFixture fx;
    QVERIFY(fx.NewPlan());
    fx.Command(ID_FILE_EXPORT_PDF);
    QCOMPARE(fx.env.fileRequests.size(), 1);
    QCOMPARE(fx.env.fileRequests.constLast().caption, QStringLiteral("Export PDF"));
    // No file name has been prepared for the dialog, so the export reports false. The request is
    // recorded all the same, and its caption is what counts here.
    QVERIFY(!solve::SaveResultCsv(solve::Result{}, QStringLiteral("Week")));
    QCOMPARE(fx.env.fileRequests.size(), 2);
    QCOMPARE(fx.env.fileRequests.constLast().caption, QStringLiteral("Save as CSV"));
}

// QTEST_MAIN supplies main and runs the private slots. The class is declared in a .cpp file, so
// its moc output has to be included after it.
QTEST_MAIN(EditorWindowsTest)
#include "editor_windows_test.moc"

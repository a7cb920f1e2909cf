// SPDX-License-Identifier: MIT
// The application shell: start-up, menus and commands, toolbar and status bar, About,
// the command line, dropped files, recent files and the application look.
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>
#include <QSet>
#include <QStyle>
#include <QTest>
#include <QToolBar>
#include <QUrl>

#include "app/application_look.h"
#include "app/caboutdlg.h"
#include "app/command_ids.h"
#include "platform/settings.h"
#include "platform/windows_dialog.h"
#include "platform/text_edge.h"
#include "platform/window_caption.h"
#include "support/app_fixture.h"
#include "views/child_frame_constants.h"
#include "views/matrix_view_constants.h"

namespace {

// The titles keep their ampersand mnemonics, so expected lists must spell them too, as in "&File".
QStringList MenuTitles(const QMenuBar* bar) {
    QStringList titles;
    for (QAction* action : bar->actions()) titles << action->text();
    return titles;
}

// Reads the look from the stored settings rather than from the application object, so a test can
// tell that a choice was really written. With no entry it gives -1, which matches none of the look
// ids compared here.
int StoredLook() {
    return platform::GetProfileInt(kWorkspaceSection, kApplicationLookEntry, -1);
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and each builds its own
// AppFixture. A test steers the application through fx.env: dialogAnswer and saveChangesAnswer
// stand in for the user, while messages, fileRequests and saveChangesTitles record what the user
// would have been shown. An answer must therefore be set before the command that raises the
// question.
class AppTest : public QObject {
    Q_OBJECT
private slots:
    void startsWithNoPlanAndMenu128();
    void planMenuCommandsAndAccelerators();
    void aboutShowsTheAboutBox();
    void planNamedOnTheCommandLineOpensAtStart();
    void droppedFileOpens();
    void recentFilesAreCheckedBeforeOpening();
    void lookIsStoredAndRestored();
    void everyLookIsItsOwnStyleAndPalette();
    void closingTheMainWindowAsksAboutModifiedPlans();
    void windowsDialogListsActivatesAndCloses();
};

void AppTest::startsWithNoPlanAndMenu128() {
    AppFixture fx;
    int dialogs = 0;
    QVERIFY(fx.started);
    // The comma expression counts the dialog and then answers Cancel. It is installed once the
    // fixture exists, so the zero below covers dialogs raised from here on, while the pump runs
    // pending events.
    fx.env.dialogAnswer = [&dialogs](QDialog&) { return ++dialogs, platform::kIdCancel; };
    AppFixture::Pump();
    QCOMPARE(dialogs, 0);
    QCOMPARE(fx.PlanWindowCount(), 0);
    QCOMPARE(fx.Frame().windowTitle(), QStringLiteral("Tarnwick"));
    QCOMPARE(fx.Frame().CurrentMenuId(), 128);
    const QMenuBar* bar = fx.Frame().menuBar();
    QCOMPARE(MenuTitles(bar), (QStringList{"&File", "&View", "&Help"}));
    QCOMPARE(ItemTexts(Popup(bar, "&File")),
             (QStringList{"&New\tCtrl+N", "&Open...\tCtrl+O", "&Close", "Recent File", "E&xit"}));
    QCOMPARE(ItemTexts(Popup(bar, "&View")),
             (QStringList{"&Toolbars and Docking Windows", "&Status Bar", "&Application Look", "S&plit",
                          "Arrange &Icons", "Lin&e up Icons"}));
    QCOMPARE(ItemTexts(Popup(bar, "&Help")), (QStringList{"Tarnwick &Help\tF1", "&About Tarnwick..."}));

    QCOMPARE(fx.Frame().MessagePane()->text(), QStringLiteral("Ready"));
    QStringList indicators;
    for (QLabel* label : fx.Frame().Indicators()) indicators << label->text();
    QCOMPARE(indicators, (QStringList{"CAP", "NUM", "SCRL"}));

    QStringList buttons;
    // Each action becomes its command id and each separator a "|", so one comparison checks the
    // order, the grouping and the absence of extra buttons.
    for (QAction* action : fx.Frame().StandardToolBar()->actions())
        buttons << (action->isSeparator() ? QStringLiteral("|") : QString::number(action->data().toInt()));
    const QStringList expected{"57600", "57601", "57603", "|", "57635", "57634", "57637", "|",
                               "57607", "|",     "57664", "|",     QString::number(ID_PLAN_SOLVE)};
    QCOMPARE(buttons, expected);
    QCOMPARE(fx.Frame().StandardToolBar()->windowTitle(), QStringLiteral("Standard"));

    // Enabled and checked states are brought up to date here, before they are read.
    fx.Frame().UpdateCommandUi();
    for (int enabled : {ID_FILE_NEW, ID_FILE_OPEN, ID_APP_ABOUT, ID_APP_EXIT, ID_VIEW_STATUS_BAR})
        QVERIFY2(fx.Frame().ActionFor(enabled)->isEnabled(), qPrintable(QString::number(enabled)));
    // The toolbar's printer needs a plan.
    for (int disabled : {ID_FILE_SAVE, ID_FILE_CLOSE, ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE,
                         ID_FILE_PRINT, ID_VIEW_AUTOARRANGE, ID_VIEW_LINEUP, ID_VIEW_BYNAME, ID_FILE_MRU_FIRST})
        QVERIFY2(!fx.Frame().ActionFor(disabled)->isEnabled(), qPrintable(QString::number(disabled)));
    QVERIFY(fx.Frame().ActionFor(ID_VIEW_STATUS_BAR)->isChecked());
    // No UpdateCommandUi call follows, so the check mark must already have changed when Command
    // returns.
    fx.Command(ID_VIEW_STATUS_BAR);
    QVERIFY(!fx.Frame().ActionFor(ID_VIEW_STATUS_BAR)->isChecked());
}

// Follows the menu through a plan's life: 130 while a plan window is open, and back to 128 with
// the bare title once the last one closes.
void AppTest::planMenuCommandsAndAccelerators() {
    AppFixture fx;
    QVERIFY(fx.NewPlan());
    QCOMPARE(fx.Frame().CurrentMenuId(), 130);
    const QMenuBar* bar = fx.Frame().menuBar();
    QCOMPARE(MenuTitles(bar), (QStringList{"&File", "&Edit", "&Plan", "&View", "&Window", "&Help"}));
    QCOMPARE(ItemTexts(Popup(bar, "&Plan")), (QStringList{"&Materials...", "&Solve\tF5", "&What-If...",
                                                           "&Publish to Database...", "&Database Settings..."}));
    QCOMPARE(ItemTexts(Popup(bar, "&File")),
             (QStringList{"&New\tCtrl+N", "&Open...\tCtrl+O", "&Close", "&Save\tCtrl+S", "Save &As...",
                          "&Print...\tCtrl+P", "Print Pre&view", "&Export PDF...", "Recent File", "E&xit"}));
    QCOMPARE(ItemTexts(Popup(bar, "&Edit")),
             (QStringList{"&Undo\tCtrl+Z", "&Redo\tCtrl+Y", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V"}));
    QCOMPARE(ItemTexts(Popup(bar, "&Window")), (QStringList{"&New Window", "S&plit", "&Cascade", "&Tile", "Ta&bs",
                                                            "Close A&ll", "&Windows..."}));

    fx.Frame().UpdateCommandUi();
    // Cut, Copy and Paste work on the plan; nothing is done yet that Undo or Redo could take.
    for (int enabled : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_CLOSE, ID_WINDOW_NEW, ID_WINDOW_SPLIT, ID_FILE_PRINT,
                        ID_FILE_PRINT_PREVIEW, ID_FILE_EXPORT_PDF, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE})
        QVERIFY2(fx.Frame().ActionFor(enabled)->isEnabled(), qPrintable(QString::number(enabled)));
    // Publish waits for a solve.
    for (int disabled : {ID_EDIT_UNDO, ID_EDIT_REDO, ID_VIEW_AUTOARRANGE, ID_PLAN_PUBLISH})
        QVERIFY2(!fx.Frame().ActionFor(disabled)->isEnabled(), qPrintable(QString::number(disabled)));

    // shortcuts() returns a list whose first entry is the primary key, the one a menu shows. The
    // comparisons are exact, so an alternative such as Alt+Backspace must come second, and an
    // additional key would fail the test.
    const auto keys = [&fx](int command) { return fx.Frame().ActionFor(command)->shortcuts(); };
    QCOMPARE(keys(ID_FILE_NEW), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+N"))});
    QCOMPARE(keys(ID_FILE_SAVE), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+S"))});
    QCOMPARE(keys(ID_FILE_PRINT), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+P"))});
    QCOMPARE(keys(ID_EDIT_UNDO), (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Z")),
                                                      QKeySequence(QStringLiteral("Alt+Backspace"))}));
    QCOMPARE(keys(ID_EDIT_PASTE), (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+V")),
                                                       QKeySequence(QStringLiteral("Shift+Ins"))}));
    QCOMPARE(keys(ID_NEXT_PANE), QList<QKeySequence>{QKeySequence(QStringLiteral("F6"))});
    QCOMPARE(keys(ID_PREV_PANE), QList<QKeySequence>{QKeySequence(QStringLiteral("Shift+F6"))});

    // F6 moves between the tree and the matrix.
    fx.Tree()->setFocus();
    // The focus was put on the tree first, so the next pane has to be the matrix.
    fx.Command(ID_NEXT_PANE);
    QCOMPARE(fx.ActiveChildFrame()->GetActiveView(), static_cast<platform::View*>(fx.Matrix()));

    // Ctrl+S on a new plan asks for a file name.
    fx.Frame().activateWindow();
    // Qt matches a window's shortcuts only while that window is active, so the key press below
    // would be lost without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&fx.Frame()));
    QTest::keyClick(&fx.Frame(), Qt::Key_S, Qt::ControlModifier);
    // Exactly one request shows that Ctrl+S reached the command once and that the unnamed plan led
    // to a file name question.
    QCOMPARE(fx.env.fileRequests.size(), 1);

    // The new plan is still unsaved, so the answer has to be in place before the close command can
    // ask about it.
    fx.env.saveChangesAnswer = platform::SaveChangesAnswer::Discard;
    fx.Command(ID_FILE_CLOSE);
    AppFixture::Pump();
    QCOMPARE(fx.Frame().CurrentMenuId(), 128);
    QCOMPARE(fx.Frame().windowTitle(), QStringLiteral("Tarnwick"));
}

void AppTest::aboutShowsTheAboutBox() {
    AppFixture fx;
    QString caption;
    QStringList labels;
    // Copies the texts out while the dialog still exists, since only the copies can be checked
    // after the command returns. The lambda writes to the locals by reference, so they are
    // declared before it.
    fx.env.dialogAnswer = [&](QDialog& dialog) {
        caption = dialog.windowTitle();
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (!label->text().isEmpty()) labels << label->text();
        // The cast checks the dialog's type: a dialog of another class is answered with Cancel
        // instead of OK.
        return qobject_cast<CAboutDlg*>(&dialog) ? platform::kIdOk : platform::kIdCancel;
    };
    QVERIFY(fx.Command(ID_APP_ABOUT));
    // This also protects labels.first() below, which needs a non-empty list. Had no dialog
    // appeared, the caption would be empty and QCOMPARE would leave the test here.
    QCOMPARE(caption, QStringLiteral("About Tarnwick"));
    QVERIFY(labels.first().startsWith(QStringLiteral("Tarnwick, Version ")));
}

void AppTest::planNamedOnTheCommandLineOpensAtStart() {
    // An environment apart from the fixture's own, because the plan file must exist before
    // AppFixture is constructed with its path. It outlives both inner blocks, and each block ends
    // its application before the next one starts.
    TestEnvironment files;
    const QString path = files.Path(QStringLiteral("start.tkw"));
    WriteUtf16File(path, PlanFileText(2, 2));
    {
        AppFixture fx({path});
        QVERIFY(fx.started);
        QCOMPARE(fx.PlanWindowCount(), 1);
        // The plan takes its name from the file without folder or extension: start.tkw gives
        // "start", and the main window then shows "start - Tarnwick".
        QCOMPARE(platform::ToQString(fx.ActiveDoc()->plan.name), QStringLiteral("start"));
        QCOMPARE(platform::ShownCaption(fx.Frame()), QStringLiteral("start - Tarnwick"));
        QCOMPARE(fx.Frame().CurrentMenuId(), 130);
    }
    {
        const QString missing = files.Path(QStringLiteral("missing.tkw"));
        AppFixture fx({missing});
        QVERIFY2(!fx.started, "a plan on the command line that cannot be opened ends the start");
        // The whole list is compared, so the failure must be reported once and with the full path.
        QCOMPARE(fx.env.messages, QStringList{"Opening " + missing + " failed."});
    }
}

void AppTest::droppedFileOpens() {
    AppFixture fx;
    const QString path = fx.env.Path(QStringLiteral("dropped.tkw"));
    WriteUtf16File(path, PlanFileText(1, 1));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(200, 200);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Qt delivers a drop to the widget that accepted the drag before it, so the enter event has to
    // be sent, and accepted, ahead of the drop.
    QCoreApplication::sendEvent(&fx.Frame(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&fx.Frame(), &drop);
    AppFixture::Pump();
    QCOMPARE(fx.PlanWindowCount(), 1);
    QCOMPARE(platform::ToQString(fx.ActiveDoc()->plan.name), QStringLiteral("dropped"));
}

void AppTest::recentFilesAreCheckedBeforeOpening() {
    AppFixture fx;
    const QString first = fx.env.Path(QStringLiteral("first.tkw"));
    // The ampersand in the name is deliberate input for the menu text check further down.
    const QString second = fx.env.Path(QStringLiteral("second & more.tkw"));
    WriteUtf16File(first, PlanFileText(1, 1));
    WriteUtf16File(second, PlanFileText(1, 1));
    QVERIFY(fx.OpenPlan(first));
    QVERIFY(fx.OpenPlan(second));
    fx.Command(ID_FILE_CLOSE);
    fx.Command(ID_FILE_CLOSE);
    AppFixture::Pump();
    QCOMPARE(fx.PlanWindowCount(), 0);
    // The list runs from newest to oldest: first was opened before second, so it stands in second
    // place. The stored entries count from 1, which puts it under "File2".
    QCOMPARE(fx.app->RecentFiles().Entries(), (QStringList{second, first}));
    QCOMPARE(platform::GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File2")), first);
    const QStringList fileItems = ItemTexts(Popup(fx.Frame().menuBar(), "&File"));
    // A single ampersand in a menu text marks a mnemonic, so one in a path must be doubled:
    // "second & more.tkw" appears as "second && more.tkw". The ampersand before the number is a
    // real mnemonic. The QString copy is needed because replace() changes the string in place.
    QVERIFY(fileItems.contains("&1 " + QString(second).replace("&", "&&")));
    QVERIFY(fileItems.contains("&2 " + first));
    // The "Recent File" placeholder gives way as soon as there are real entries.
    QVERIFY(!fileItems.contains("Recent File"));

    // The newest entry was deleted from disk: it is dropped and reported.
    QVERIFY(QFile::remove(second));
    // The first recent-file command stands for a position, not a fixed file, so here it means
    // second, the newest entry.
    QVERIFY(!fx.Command(ID_FILE_MRU_FIRST));
    QCOMPARE(fx.env.messages, QStringList{"Opening " + second + " failed."});
    QCOMPARE(fx.app->RecentFiles().Entries(), QStringList{first});
    QCOMPARE(fx.PlanWindowCount(), 0);
    // With one entry left, the stored second slot must be emptied too, not just the list in
    // memory.
    QCOMPARE(platform::GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File2")), QString());

    // The remaining one opens.
    QVERIFY(fx.Command(ID_FILE_MRU_FIRST));
    AppFixture::Pump();
    QCOMPARE(fx.PlanWindowCount(), 1);
    // Still the one message from the failed attempt, so the successful opening reported nothing.
    QCOMPARE(fx.env.messages.size(), 1);
}

void AppTest::lookIsStoredAndRestored() {
    AppFixture fx;
    QCOMPARE(fx.app->m_nAppLook, 215);
    QCOMPARE(StoredLook(), 215);
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(LookFor(215).window));
    fx.Frame().UpdateCommandUi();
    QVERIFY(fx.Frame().ActionFor(215)->isChecked());

    // Stays null if no item has this text, and the check after the loop then ends the test before
    // the pointer is used.
    QMenu* looks = nullptr;
    for (QAction* action : Popup(fx.Frame().menuBar(), "&View")->actions())
        if (action->text() == QStringLiteral("&Application Look")) looks = action->menu();
    QVERIFY(looks);
    QCOMPARE(ItemTexts(looks), (QStringList{"Windows &2000", "Office &XP", "&Windows XP", "Office 200&3",
                                            "Visual Studio 200&5", "Visual Studio 200&8", "Office 200&7"}));

    QVERIFY(fx.Command(209));
    QCOMPARE(StoredLook(), 209);
    // The looks exclude each other: choosing 209 must also take the mark off 215.
    QVERIFY(fx.Frame().ActionFor(209)->isChecked());
    QVERIFY(!fx.Frame().ActionFor(215)->isChecked());
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(LookFor(209).window));

    // The next start comes up in the chosen look.
    fx.app.reset();
    // Puts a different look on screen without changing the stored 209. The checks below can then
    // pass only if the new start restores the look, not because the old palette was left over.
    ApplyApplicationLook(216);
    // The old application was reset beforehand because this assignment alone would construct the
    // new one while the old one still existed.
    fx.app = std::make_unique<CTarnwickApp>();
    QVERIFY(fx.app->InitInstance({}));
    QCOMPARE(fx.app->m_nAppLook, 209);
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(LookFor(209).window));
    // The comparison is case-sensitive and the style reports its name in lower case, so the
    // expected name is lowered to match.
    QCOMPARE(QApplication::style()->name(), LookFor(209).style.toLower());
}

void AppTest::everyLookIsItsOwnStyleAndPalette() {
    AppFixture fx;
    QSet<QString> seen;
    for (int id = ID_VIEW_APPLOOK_FIRST; id <= ID_VIEW_APPLOOK_LAST; ++id) {
        QVERIFY(fx.Command(id));
        QCOMPARE(StoredLook(), id);
        // Style name, window colour and highlight colour together form the key, so two looks may
        // share one or two of them but not all three.
        const QString look = QApplication::style()->name() + QApplication::palette().color(QPalette::Window).name() +
                             QApplication::palette().color(QPalette::Highlight).name();
        // These ids are stored like the others but bring no palette of their own. At 211 the
        // window colour returns to that of 215, the look in force at the start, although the loop
        // has not reached 215 yet. Recording them in the set would make repeats of one look count
        // as failures.
        if (id >= 211 && id <= 214) {
            QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(LookFor(215).window));
            continue;  // the current Office 2007 look again
        }
        QVERIFY2(!seen.contains(look), qPrintable(QString::number(id)));
        seen.insert(look);
    }
    // Shows that 212 follows the latest Office 2007 choice and not always 215: after 217 it must
    // keep the window colour of 217.
    QVERIFY(fx.Command(217));
    QVERIFY(fx.Command(212));
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(LookFor(217).window));
}

void AppTest::closingTheMainWindowAsksAboutModifiedPlans() {
    AppFixture fx;
    QVERIFY(fx.NewPlan());
    // Cancel is tried first because it must leave everything open: close() returns false, one
    // question has been asked and the plan window is still there. Discard then lets the same call
    // succeed.
    fx.env.saveChangesAnswer = platform::SaveChangesAnswer::Cancel;
    QVERIFY(!fx.Frame().close());
    QCOMPARE(fx.env.saveChangesTitles.size(), 1);
    QCOMPARE(fx.PlanWindowCount(), 1);
    fx.env.saveChangesAnswer = platform::SaveChangesAnswer::Discard;
    QVERIFY(fx.Frame().close());
    QCOMPARE(fx.PlanWindowCount(), 0);
}

void AppTest::windowsDialogListsActivatesAndCloses() {
    AppFixture fx;
    QVERIFY(fx.NewPlan({QStringLiteral("First"), QDate(2022, 6, 10), false}));
    QVERIFY(fx.NewPlan({QStringLiteral("Second"), QDate(2022, 6, 10), false}));
    // Both plans are unsaved, as the asterisks in their captions show, so closing one from the
    // dialog needs this answer ready.
    fx.env.saveChangesAnswer = platform::SaveChangesAnswer::Discard;
    QStringList listed;
    // Plays the user inside the open dialog: notes the rows, selects only the first, clicks the
    // close button, then appends the number of rows left. With two plans this gives both captions
    // followed by "1", which shows that the list is refreshed while the dialog is still open.
    fx.env.dialogAnswer = [&listed](QDialog& dialog) {
        auto* list = platform::FindControlAs<QTreeWidget>(&dialog, platform::WindowsDialog::IDC_WINDOW_LIST);
        listed.clear();
        for (int i = 0; i < list->topLevelItemCount(); ++i) listed << list->topLevelItem(i)->text(0);
        // Any selection the dialog started with is removed, so that the button closes the first
        // row's window and no other.
        list->clearSelection();
        list->topLevelItem(0)->setSelected(true);
        platform::FindControlAs<QPushButton>(&dialog, platform::WindowsDialog::IDC_CLOSE_WINDOWS)->click();
        listed << QString::number(list->topLevelItemCount());
        return platform::kIdOk;
    };
    QVERIFY(fx.Command(ID_WINDOW_MANAGER));
    AppFixture::Pump();
    QCOMPARE(listed, (QStringList{"First 6-10-2022*", "Second 6-10-2022*", "1"}));
    QCOMPARE(fx.PlanWindowCount(), 1);
    // The survivor must be Second, which proves that the selected row was matched to the right
    // window. Its caption joins name, date and modified mark: 10 June 2022 is written 6-10-2022.
    QCOMPARE(platform::ShownCaption(*fx.ActiveChildFrame()), QStringLiteral("Second 6-10-2022*"));
}

// Supplies main() with a single QApplication for all the tests, so style and palette are shared
// between them. The moc include after it is needed because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_MAIN(AppTest)
#include "app_test.moc"

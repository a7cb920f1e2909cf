// SPDX-License-Identifier: MIT
// The plan document from New and Open to Save, Save As and closing, driven through
// the real application's commands.
#include <QDir>
#include <QFile>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

#include "app/command_ids.h"
#include "platform/document_template.h"
#include "planfile/plan_file.h"
#include "platform/text_edge.h"
#include "platform/window_caption.h"
#include "second_user.h"
#include "support/app_fixture.h"
#include "support/message_recorder.h"

namespace {

// Drives new, open, save and close on plan documents and checks what each leaves behind: plan
// name, save path, modified flag, captions, tree, recorded messages and files on disk. A test
// builds an AppFixture, loads its env with the answers dialogs should give, runs a command, and
// then compares the document with what env recorded. The helpers here look at saved files
// directly, apart from the document that wrote them. The answers have to be set before the command
// that opens the dialog, because the command runs straight through it.
QString PlanName(const CTarnwickDoc* doc) { return platform::ToQString(doc->plan.name); }

// Looks only at raw bytes from the head of the file and never parses it, so a pass says nothing
// about the rest of the plan. The FF FE in front is the UTF-16 little-endian byte order mark. A
// file that can't be opened gives false, so a missing plan fails the check as well.
bool StartsLikeAPlanFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(12);
    return head.startsWith("\xFF\xFE<\0?\0x\0m\0l\0");
}

// Reads the file back through the plan reader into a fresh plan, so the count comes from disk and
// not from the open document. A failed read gives -1, which stays distinct from the 0 of a valid
// plan without productions.
int ProductionsInFile(const QString& path) {
    tarnwick::Plan plan;
    if (tarnwick::ReadPlanFile(plan, platform::ToText(path)) != tarnwick::ReadOutcome::Read) return -1;
    return plan.productions.count;
}

}  // namespace

// Qt Test runs the private slots in the order declared here. A slot with a twin ending in _data
// runs once per row of that twin, and the QFETCH names must match the column names. No state is
// kept in the class: each test makes its own AppFixture, so tests can be reordered or run singly.
class DocumentTest : public QObject {
    Q_OBJECT
private slots:
    void newPlanIsNamedFromTheSettings_data();
    void newPlanIsNamedFromTheSettings();
    void newPlanWithAndWithoutDemoData();
    void cancelledNewMakesNoWindow();
    void openingAValidPlan();
    void openingFailures_data();
    void openingFailures();
    void saveAsWritesBothFilesAndRenamesThePlan();
    void saveAsTakesTheLastFourCharactersOff_data();
    void saveAsTakesTheLastFourCharactersOff();
    void saveWritesToTheSavePathWithoutAsking();
    void theWorkbookOfAPrivatePlanIsPrivate();
    void theWorkbookIsNeverWrittenThroughAnotherUsersLink();
    void failedWritesAreReportedAndKeepThePlanModified();
    void aWorkbookIsOnlyWrittenBesideAWrittenPlanFile_data();
    void aWorkbookIsOnlyWrittenBesideAWrittenPlanFile();
    void closingAModifiedPlanAsksFirst();
    void frameworkSaveNeverPutsTheWorkbookOverThePlan();
};

void DocumentTest::newPlanIsNamedFromTheSettings_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("expected");
    // The name is the typed text, a blank, then month-day-year without leading zeros: June 10 2022
    // gives 6-10-2022.
    QTest::newRow("name and date") << "Week" << QDate(2022, 6, 10) << "Week 6-10-2022";
    // The blank is added even after an empty name, so the result starts with it.
    QTest::newRow("empty name keeps the blank") << "" << QDate(2022, 6, 10) << " 6-10-2022";
    // The slash in the typed name turns into a dash, so A/B gives A-B; the date has dashes
    // already.
    QTest::newRow("slashes become dashes") << "A/B" << QDate(2023, 1, 1) << "A-B 1-1-2023";
    // A date before 1970 is negative when counted in seconds from the Unix epoch, so this row
    // guards the date conversion.
    QTest::newRow("a date before 1970") << "Old" << QDate(1950, 3, 4) << "Old 3-4-1950";
}

void DocumentTest::newPlanIsNamedFromTheSettings() {
    QFETCH(QString, typed);
    QFETCH(QDate, start);
    QFETCH(QString, expected);
    AppFixture fx;
    MessageRecorder recorder;
    // The third setting asks for demo data; false keeps the plan empty, as the next test shows.
    CTarnwickDoc* doc = fx.NewPlan({typed, start, false});
    QVERIFY(doc);
    QCOMPARE(PlanName(doc), expected);
    QCOMPARE(doc->GetTitle(), expected);
    // An empty save path marks a plan that has no file yet; it is what makes a first Save ask for
    // a name.
    QVERIFY(doc->savePath.isEmpty());
    QVERIFY(doc->IsModified());
    // Exactly one message is expected for a new plan. Opening a file gives two, with the left
    // view's first.
    QCOMPARE(recorder.handled, QStringList{"CTarnwickView:1124"});
    // Unsaved from the start: the captions carry the modified mark.
    QCOMPARE(platform::ShownCaption(*fx.ActiveChildFrame()), expected + "*");
    // The tree shows the bare name: the modified mark belongs to the two window captions only.
    QCOMPARE(fx.Tree()->RootItem()->text(0), expected);
    QCOMPARE(platform::ShownCaption(fx.Frame()), expected + "* - Tarnwick");
}

void DocumentTest::newPlanWithAndWithoutDemoData() {
    AppFixture fx;
    CTarnwickDoc* empty = fx.NewPlan({QStringLiteral("Empty"), QDate(2022, 6, 10), false});
    QVERIFY(empty);
    // The demo counts further down, 10 productions and 15 materials, are what later tests build on
    // when they expect 10 productions in a saved file.
    QCOMPARE(empty->plan.productions.count, 0);
    QCOMPARE(empty->plan.materials.count, 0);
    QCOMPARE(fx.Tree()->RootItem()->childCount(), 0);

    CTarnwickDoc* demo = fx.NewPlan({QStringLiteral("Demo"), QDate(2022, 6, 10), true});
    QVERIFY(demo && demo != empty);
    QCOMPARE(demo->plan.productions.count, 10);
    QCOMPARE(demo->plan.materials.count, 15);
    // The second plan opens beside the first and does not replace it.
    QCOMPARE(fx.PlanWindowCount(), 2);
}

void DocumentTest::cancelledNewMakesNoWindow() {
    AppFixture fx;
    // Every dialog is answered with Cancel, so the New command ends at its settings dialog.
    fx.env.dialogAnswer = [](QDialog&) { return platform::kIdCancel; };
    fx.Command(ID_FILE_NEW);
    AppFixture::Pump();
    QCOMPARE(fx.PlanWindowCount(), 0);
    // Counting windows alone would miss a document left behind without one, so the template's list
    // is checked too.
    QVERIFY(fx.app->DocTemplate()->Documents().isEmpty());
    // The frame shows menu 128 while no plan is open and 130 once one is, as the opening test
    // checks.
    QCOMPARE(fx.Frame().CurrentMenuId(), 128);
}

void DocumentTest::openingAValidPlan() {
    AppFixture fx;
    const QString path = fx.env.Path(QStringLiteral("Plan One.tkw"));
    // The two numbers are productions and materials; the 3 comes back below as the root item's
    // child count.
    WriteUtf16File(path, PlanFileText(3, 2));
    MessageRecorder recorder;
    CTarnwickDoc* doc = fx.OpenPlan(path);
    QVERIFY(doc);
    QCOMPARE(PlanName(doc), QStringLiteral("Plan One"));
    // The save path is taken from the opened file, so a later Save writes back there without a
    // dialog.
    QCOMPARE(doc->savePath, path);
    QVERIFY(!doc->IsModified());
    QVERIFY(fx.env.messages.isEmpty());
    // Order matters in this comparison: the left view handles its message before the plan view
    // handles its own.
    QCOMPARE(recorder.handled, (QStringList{"CLeftView:1129", "CTarnwickView:1124"}));
    QCOMPARE(fx.Tree()->RootItem()->text(0), QStringLiteral("Plan One"));
    QCOMPARE(fx.Tree()->RootItem()->childCount(), 3);
    QCOMPARE(platform::ShownCaption(*fx.ActiveChildFrame()), QStringLiteral("Plan One"));
    QCOMPARE(platform::ShownCaption(fx.Frame()), QStringLiteral("Plan One - Tarnwick"));
    QCOMPARE(fx.app->RecentFiles().Entries(), QStringList{path});
    QCOMPARE(fx.Frame().CurrentMenuId(), 130);
    // The open dialog offers the template's filter.
    QCOMPARE(fx.env.fileRequests.last().filters.first(), QStringLiteral("Tarnwick files  (.tkw) (*.tkw)"));
}

void DocumentTest::openingFailures_data() {
    QTest::addColumn<QString>("fileName");
    // The test writes a file only when this column is not empty.
    QTest::addColumn<QString>("content");  // empty: no file at all
    QTest::addColumn<QString>("message");
    // The %1 is filled with the full path when the row runs, since the path depends on the
    // fixture.
    QTest::newRow("missing file") << "gone.tkw" << QString() << "Opening %1 failed.";
    // Two materials follow a list that now claims 0. The replaced text must match what
    // PlanFileText writes exactly, or the file stays valid and the row fails.
    QTest::newRow("material count off")
        << "count.tkw" << PlanFileText(1, 2).replace("<material_list count=\"2\">", "<material_list count=\"0\">")
        << "Parsing %1 failed.";
    // The content is valid here and only the name differs, so the extension is matched by case on
    // opening.
    QTest::newRow("extension in capitals") << "caps.TKW" << PlanFileText(1, 1) << "Parsing %1 failed.";
    // Dropping the last 20 characters cuts the end of the document off, which must fail as a whole
    // and not load the part before it.
    QTest::newRow("cut short") << "short.tkw" << PlanFileText(2, 2).chopped(20) << "Parsing %1 failed.";
}

void DocumentTest::openingFailures() {
    QFETCH(QString, fileName);
    QFETCH(QString, content);
    QFETCH(QString, message);
    AppFixture fx;
    const QString path = fx.env.Path(fileName);
    if (!content.isEmpty()) WriteUtf16File(path, content);
    MessageRecorder recorder;
    QVERIFY(!fx.OpenPlan(path));
    // Comparing the whole list proves that one message appears, not a second one from the
    // framework.
    QCOMPARE(fx.env.messages, QStringList{message.arg(path)});
    QCOMPARE(fx.env.messageRequests.first().caption, QStringLiteral("Tarnwick"));
    QCOMPARE(fx.PlanWindowCount(), 0);
    QVERIFY(fx.app->DocTemplate()->Documents().isEmpty());
    // A failed open must leave no trace: no window, no document, no view message and no recent
    // file entry.
    QVERIFY(recorder.handled.isEmpty());
    QVERIFY(fx.app->RecentFiles().Entries().isEmpty());
}

void DocumentTest::saveAsWritesBothFilesAndRenamesThePlan() {
    AppFixture fx;
    CTarnwickDoc* doc = fx.NewPlan({QStringLiteral("Week"), QDate(2022, 6, 10), true});
    const QString path = fx.env.Path(QStringLiteral("Plan A.tkw"));
    fx.env.nextFileName = path;
    // Created after the new plan, so it records only what Save As sends.
    MessageRecorder recorder;
    fx.Command(ID_FILE_SAVE_AS);
    AppFixture::Pump();
    const platform::FileDialogRequest& request = fx.env.fileRequests.last();
    QVERIFY(request.save && request.confirmOverwrite);
    // The dialog proposes the plan's current name, without an extension.
    QCOMPARE(request.initialName, QStringLiteral("Week 6-10-2022"));
    QCOMPARE(request.filters, QStringList{"Tarnwick  (*.tkw)"});
    QCOMPARE(request.defaultSuffix, QStringLiteral("tkw"));

    QVERIFY(fx.env.messages.isEmpty());
    QCOMPARE(ProductionsInFile(path), 10);
    QVERIFY(QFile::exists(fx.env.Path(QStringLiteral("Plan A.xml"))));
    // From here the plan goes by the chosen file's name, and the date from the settings is gone
    // from title, tree and captions.
    QCOMPARE(PlanName(doc), QStringLiteral("Plan A"));
    QCOMPARE(doc->GetTitle(), QStringLiteral("Plan A"));
    QCOMPARE(doc->savePath, path);
    QVERIFY(!doc->IsModified());
    QCOMPARE(recorder.handled, QStringList{"CLeftView:1129"});
    QCOMPARE(fx.Tree()->RootItem()->text(0), QStringLiteral("Plan A"));
    QCOMPARE(platform::ShownCaption(*fx.ActiveChildFrame()), QStringLiteral("Plan A"));
    QCOMPARE(platform::ShownCaption(fx.Frame()), QStringLiteral("Plan A - Tarnwick"));

    // Cancel in the dialog changes nothing.
    fx.Command(ID_FILE_SAVE_AS);
    QCOMPARE(PlanName(doc), QStringLiteral("Plan A"));
    QCOMPARE(doc->savePath, path);
}

// Two separate rules meet in these rows. The plan name is the file name less its last four
// characters, whatever they are: plan.abc gives plan. The workbook name swaps .tkw for .xml, and
// where no lowercase .tkw is found it appends .xml: Big.TKW gives Big.TKW.xml. Appending keeps the
// two paths apart.
void DocumentTest::saveAsTakesTheLastFourCharactersOff_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("planName");
    QTest::addColumn<QString>("workbookName");
    QTest::newRow("usual") << "a.tkw" << "a" << "a.xml";
    QTest::newRow("other extension") << "plan.abc" << "plan" << "plan.abc.xml";
    QTest::newRow("capitals") << "Big.TKW" << "Big" << "Big.TKW.xml";
    // Three characters are fewer than the four to take off, so the plan name ends up empty and the
    // save still succeeds.
    QTest::newRow("short name") << ".tk" << "" << ".tk.xml";
}

void DocumentTest::saveAsTakesTheLastFourCharactersOff() {
    QFETCH(QString, fileName);
    QFETCH(QString, planName);
    QFETCH(QString, workbookName);
    AppFixture fx;
    CTarnwickDoc* doc = fx.NewPlan({QStringLiteral("P"), QDate(2022, 6, 10), true});
    fx.env.nextFileName = fx.env.Path(fileName);
    fx.Command(ID_FILE_SAVE_AS);
    QCOMPARE(PlanName(doc), planName);
    QVERIFY2(StartsLikeAPlanFile(fx.env.Path(fileName)), "the plan file is never replaced by the workbook");
    QVERIFY(QFile::exists(fx.env.Path(workbookName)));
    QVERIFY(fx.env.messages.isEmpty());
}

void DocumentTest::saveWritesToTheSavePathWithoutAsking() {
    AppFixture fx;
    CTarnwickDoc* doc = fx.NewPlan({QStringLiteral("Week"), QDate(2022, 6, 10), true});
    // A first Save on a new plan asks for the name, as Save As does.
    const QString path = fx.env.Path(QStringLiteral("week.tkw"));
    fx.env.nextFileName = path;
    fx.Command(ID_FILE_SAVE);
    QCOMPARE(fx.env.fileRequests.size(), 1);
    QCOMPARE(ProductionsInFile(path), 10);

    auto* extra = new tarnwick::Production;
    extra->id = u"X1";
    extra->name = u"Extra";
    doc->plan.productions.Add(extra);
    // The production was added straight to the plan, past any command, so the flag is set by hand.
    // Without it the check below that Save clears the flag would prove nothing.
    doc->SetModifiedFlag(true);
    fx.Command(ID_FILE_SAVE);
    // Still 1 from the first Save: the second one used the save path. The file now holds the 10
    // demo productions and the extra one.
    QCOMPARE(fx.env.fileRequests.size(), 1);
    QVERIFY(fx.env.messages.isEmpty());
    QCOMPARE(ProductionsInFile(path), 11);
    QVERIFY(!doc->IsModified());
    QCOMPARE(PlanName(doc), QStringLiteral("week"));

    // A plan opened from a file saves back to it.
    AppFixture second;
    // This fixture has its own env, so its list of file requests starts empty; the path still
    // points into the first fixture's folder.
    CTarnwickDoc* opened = second.OpenPlan(path);
    QVERIFY(opened);
    opened->plan.productions.Add(new tarnwick::Production);
    opened->SetModifiedFlag(true);
    second.Command(ID_FILE_SAVE);
    QVERIFY(second.env.fileRequests.size() == 1);  // only the open dialog
    QCOMPARE(ProductionsInFile(path), 12);
}

// The workbook carries the same content as the plan, so its access must follow the plan file's.
// The first save gives it the usual mode; after the plan is narrowed to its owner, the next save
// has to narrow the existing workbook as well.
void DocumentTest::theWorkbookOfAPrivatePlanIsPrivate() {
    AppFixture fx;
    // A fixed mask makes the expected mode independent of the caller's: 0666 without 022 is 0644.
    // The mask holds for the whole process, hence the saved old value.
    const mode_t oldMask = ::umask(022);
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        // Only the nine permission bits are kept; -1 means the file could not be examined, which
        // no real mode equals.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    const QString plan = fx.env.Path(QStringLiteral("private.tkw"));
    const QString workbook = fx.env.Path(QStringLiteral("private.xml"));
    CTarnwickDoc* doc = fx.NewPlan({QStringLiteral("Week"), QDate(2022, 6, 10), true});
    fx.env.nextFileName = plan;
    fx.Command(ID_FILE_SAVE);
    QCOMPARE(modeOf(workbook), 0644);
    QVERIFY(::chmod(QFile::encodeName(plan).constData(), 0600) == 0);
    doc->SetModifiedFlag(true);
    fx.Command(ID_FILE_SAVE);
    QVERIFY(!doc->IsModified());
    QCOMPARE(modeOf(plan), 0600);
    // The workbook existed with 0644 before this save, so keeping the old file's mode would fail
    // here.
    QCOMPARE(modeOf(workbook), 0600);
    ::umask(oldMask);
}

void DocumentTest::theWorkbookIsNeverWrittenThroughAnotherUsersLink() {
    // In a folder others may write, another user linked the workbook's name to a file
    // of yours elsewhere.
    AppFixture fx;
    QVERIFY(QDir(fx.env.Path(QString())).mkdir(QStringLiteral("shared")));
    const QString plan = fx.env.Path(QStringLiteral("shared/plan.tkw"));
    const QString workbook = fx.env.Path(QStringLiteral("shared/plan.xml"));
    const QString yours = fx.env.Path(QStringLiteral("yours"));
    QFile file(yours);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("yours") == 5);
    file.close();
    CTarnwickDoc* doc = fx.NewPlan({QStringLiteral("Week"), QDate(2022, 6, 10), true});
    fx.env.nextFileName = plan;
    // This save makes a genuine workbook and sets the save path; the link then takes the
    // workbook's place before the second save.
    fx.Command(ID_FILE_SAVE);
    QVERIFY(QFile::remove(workbook) && QFile::link(yours, workbook));
    // An empty result means the link changed hands; otherwise the text says what was lacking and
    // the test stops with it.
    const std::string missing = tarnwick::testing::GiveToSecondUser(QFile::encodeName(workbook).toStdString());
    QVERIFY2(missing.empty(), missing.c_str());
    doc->SetModifiedFlag(true);
    fx.Command(ID_FILE_SAVE);
    // The save is expected to succeed, with the link replaced by a regular file, and not to be
    // refused.
    QVERIFY(fx.env.messages.isEmpty());
    QVERIFY(!doc->IsModified());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("yours"));
    QVERIFY(!QFileInfo(workbook).isSymLink());
    // The linked file held 5 bytes, so a size over 1000 shows a full workbook was written in its
    // place.
    QVERIFY(QFileInfo(workbook).size() > 1000);
}

void DocumentTest::failedWritesAreReportedAndKeepThePlanModified() {
    AppFixture fx;
    CTarnwickDoc* doc = fx.NewPlan({QStringLiteral("Week"), QDate(2022, 6, 10), true});
    // A folder whose name holds ".tkw" changes in the workbook's path as well.
    QVERIFY(QDir(fx.env.Path(QString())).mkdir(QStringLiteral("dir.tkw")));
    const QString path = fx.env.Path(QStringLiteral("dir.tkw/p.tkw"));
    fx.env.nextFileName = path;
    fx.Command(ID_FILE_SAVE_AS);
    // Both .tkw parts of the path are swapped, giving dir.xml/p.xml. The folder dir.xml does not
    // exist, so the workbook fails while the plan file beside it is written.
    const QString workbook = fx.env.Path(QStringLiteral("dir.xml/p.xml"));
    QCOMPARE(fx.env.messages, QStringList{"Failed to save file as " + workbook +
                                          ". Maiby it is opened in another application.\n\n"
                                          "No such file or directory."});
    QCOMPARE(ProductionsInFile(path), 10);
    QCOMPARE(PlanName(doc), QStringLiteral("p"));
    // The plan file is complete, yet the plan counts as saved only when both files are written.
    QVERIFY(doc->IsModified());

    // A plan file that cannot be written is reported with its own path, once.
    fx.env.messages.clear();
    const QString nowhere = fx.env.Path(QStringLiteral("missing/q.tkw"));
    fx.env.nextFileName = nowhere;
    fx.Command(ID_FILE_SAVE_AS);
    // The folder is missing for both files, but one message is expected: after the plan file
    // fails, the workbook is not tried.
    QCOMPARE(fx.env.messages, QStringList{"Failed to save file as " + nowhere +
                                          ". Maiby it is opened in another application.\n\n"
                                          "No such file or directory."});
    // The plan takes the new name even though nothing was written.
    QCOMPARE(PlanName(doc), QStringLiteral("q"));
    QVERIFY(doc->IsModified());
}

void DocumentTest::aWorkbookIsOnlyWrittenBesideAWrittenPlanFile_data() {
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("reason");
    // Each reason is the system's text for the error the obstacle causes, with a full stop added,
    // and it ends the message shown to the user.
    QTest::newRow("a directory in the way") << "directory" << "Is a directory.";
    QTest::newRow("a full disk") << "full" << "No space left on device.";
    QTest::newRow("a read-only folder") << "read-only" << "Permission denied.";
}

void DocumentTest::aWorkbookIsOnlyWrittenBesideAWrittenPlanFile() {
    QFETCH(QString, obstacle);
    QFETCH(QString, reason);
    // Permission bits do not stop root, so the write would succeed and the row could not fail as
    // planned.
    if (obstacle == QStringLiteral("read-only") && ::geteuid() == 0) QSKIP("root may write into any folder");
    AppFixture fx;
    QVERIFY(QDir(fx.env.Path(QString())).mkdir(QStringLiteral("plans")));
    const QString path = fx.env.Path(QStringLiteral("plans/week.tkw"));
    const QString workbook = fx.env.Path(QStringLiteral("plans/week.xml"));
    QFile earlier(workbook);
    // Known text stands in for an older workbook, so any write to it shows up in the comparison at
    // the end.
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("the workbook of the last save") > 0);
    earlier.close();
    const QFileDevice::Permissions folderModes = QFile::permissions(fx.env.Path(QStringLiteral("plans")));
    if (obstacle == QStringLiteral("directory")) QVERIFY(QDir().mkdir(path));
    // On Linux, writing to /dev/full fails with "no space left", so the link makes the disk look
    // full for the plan file alone.
    if (obstacle == QStringLiteral("full")) QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
    // Read and search rights let the folder be entered but no file be created in it. The old
    // workbook stays writable itself, so it would be overwritten if the save went on after the
    // plan file failed.
    if (obstacle == QStringLiteral("read-only"))
        QVERIFY(QFile::setPermissions(fx.env.Path(QStringLiteral("plans")),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    CTarnwickDoc* doc = fx.NewPlan({QStringLiteral("Week"), QDate(2022, 6, 10), true});
    fx.env.nextFileName = path;
    fx.Command(ID_FILE_SAVE_AS);
    // Restored before the first check, because a failing QCOMPARE returns at once and would leave
    // the folder read-only.
    QFile::setPermissions(fx.env.Path(QStringLiteral("plans")), folderModes);

    QCOMPARE(fx.env.messages, QStringList{"Failed to save file as " + path +
                                          ". Maiby it is opened in another application.\n\n" + reason});
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("the workbook of the last save"));
    QVERIFY(doc->IsModified());
}

void DocumentTest::closingAModifiedPlanAsksFirst() {
    AppFixture fx;
    CTarnwickDoc* doc = fx.NewPlan({QStringLiteral("Week"), QDate(2022, 6, 10), true});
    QVERIFY(doc);
    fx.env.saveChangesAnswer = platform::SaveChangesAnswer::Cancel;
    fx.Command(ID_FILE_CLOSE);
    AppFixture::Pump();
    // The question names the plan by its title, without the modified mark, and Cancel leaves the
    // window open.
    QCOMPARE(fx.env.saveChangesTitles, QStringList{"Week 6-10-2022"});
    QCOMPARE(fx.PlanWindowCount(), 1);

    // Yes on a plan never saved asks for a name with the framework's dialog.
    fx.env.saveChangesAnswer = platform::SaveChangesAnswer::Save;
    const QString path = fx.env.Path(QStringLiteral("closing.tkw"));
    fx.env.nextFileName = path;
    fx.Command(ID_FILE_CLOSE);
    AppFixture::Pump();
    // This is the template's filter, also seen in the open dialog; Save As shows a different one.
    // It tells which of the two dialogs came up.
    QCOMPARE(fx.env.fileRequests.last().filters, QStringList{"Tarnwick files  (.tkw) (*.tkw)"});
    QCOMPARE(fx.PlanWindowCount(), 0);
    QCOMPARE(ProductionsInFile(path), 10);
    // Saving on close writes the workbook too, just like the Save command.
    QVERIFY(QFile::exists(fx.env.Path(QStringLiteral("closing.xml"))));

    // A plan saved before goes back to its save path without a dialog.
    CTarnwickDoc* again = fx.OpenPlan(path);
    QVERIFY(again);
    again->plan.productions.Add(new tarnwick::Production);
    // An unmodified plan closes without a question, so without the flag nothing would be saved
    // here.
    again->SetModifiedFlag(true);
    // Taken after the plan was opened, since the open dialog adds a request of its own.
    const qsizetype asked = fx.env.fileRequests.size();
    fx.Command(ID_FILE_CLOSE);
    AppFixture::Pump();
    QCOMPARE(fx.env.fileRequests.size(), asked);
    QCOMPARE(ProductionsInFile(path), 11);

    // No keeps nothing and writes nothing; an unmodified plan closes without a question.
    fx.env.saveChangesAnswer = platform::SaveChangesAnswer::Discard;
    QVERIFY(fx.NewPlan());
    fx.Command(ID_FILE_CLOSE);
    AppFixture::Pump();
    QCOMPARE(fx.PlanWindowCount(), 0);
    QVERIFY(fx.OpenPlan(path));
    // The list still holds the questions from the closes above, so the check compares its length
    // before and after.
    const qsizetype questions = fx.env.saveChangesTitles.size();
    fx.Command(ID_FILE_CLOSE);
    AppFixture::Pump();
    QCOMPARE(fx.env.saveChangesTitles.size(), questions);
    QCOMPARE(fx.PlanWindowCount(), 0);
}

void DocumentTest::frameworkSaveNeverPutsTheWorkbookOverThePlan() {
    AppFixture fx;
    CTarnwickDoc* doc = fx.NewPlan({QStringLiteral("Week"), QDate(2022, 6, 10), true});
    const QString planPath = fx.env.Path(QStringLiteral("plan.xml"));
    QVERIFY(doc->OnSaveDocument(planPath));
    QVERIFY(StartsLikeAPlanFile(planPath));
    QVERIFY(QFile::exists(planPath + ".xml"));
    QVERIFY(!doc->IsModified());

    // The same call with the usual extension swaps it and appends nothing, giving usual.xml.
    const QString usual = fx.env.Path(QStringLiteral("usual.tkw"));
    QVERIFY(doc->OnSaveDocument(usual));
    QCOMPARE(ProductionsInFile(usual), 10);
    QVERIFY(QFile::exists(fx.env.Path(QStringLiteral("usual.xml"))));
}

// Supplies main with the application object that widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(DocumentTest)
#include "document_test.moc"

// SPDX-License-Identifier: MIT
// Never losing an edit: unsaved edits kept in the recovery folder and offered after a
// run that was killed (the application runs as a process of its own and is killed
// with SIGKILL), snapshots cut short as by a power loss, the lock beside an open plan
// file between two processes, and a plan file changed on disk by another program.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "app/command_ids.h"
#include "doc/plan_file_guard.h"
#include "doc/recovery_keeper.h"
#include "doc/recovery_store.h"
#include "planfile/plan_file.h"
#include "planfile/plan_lock.h"
#include "platform/settings.h"
#include "platform/text_edge.h"
#include "second_user.h"
#include "support/app_fixture.h"

using platform::ToQString;
using platform::ToText;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file. The tests take the
// bytes before and after a step and compare the two. For a lock that is a pipe they look with
// lstat instead, as reading a pipe waits for a writer.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Follows the list from its head, so a joined result such as "N1,P1,P2" checks the order of the
// productions as well as which ones are there. An empty plan gives an empty list.
QStringList Ids(const tarnwick::Plan& plan) {
    QStringList ids;
    for (const tarnwick::Production* p = plan.productions.head; p; p = p->next) ids << ToQString(p->id);
    return ids;
}

// Goes through the tree view's command as the driver's own edits do, so the document counts as
// modified and a snapshot becomes due. The production is handed over with the move and must not be
// touched afterwards. The expected lists show it ahead of the file's productions: N1 added to
// P1,P2 gives N1,P1,P2.
void AddProduction(CTarnwickDoc& doc, const QString& id) {
    auto production = std::make_unique<tarnwick::Production>();
    production->id = ToText(id);
    production->name = ToText(QStringLiteral("Name ") + id);
    production->label = ToText(id + QStringLiteral("[0,1]"));
    production->maximum = 1;
    auto* ingredient = new tarnwick::Material;
    ingredient->id = u"R1";
    ingredient->name = u"Res1";
    ingredient->amountPerUnit = 1;
    production->ingredients.Add(ingredient);
    doc.treeView->AddProduction(std::move(production));
}

// The application in a process of its own (see recovery_driver.cpp), with the data
// folder under `xdgDataHome`, started in `folder` when one is given.
class Driver {
public:
    // Working folder and environment must be set before start(), which takes them for the child
    // and returns without waiting for it to get going. The variables reach the child alone, so
    // this test's own data folder stays where it was. Standard error is passed through to the
    // test's, which keeps Qt's warnings out of the lines the tests compare.
    Driver(const QString& settings, const QString& xdgDataHome, const QStringList& args, const QString& folder = {}) {
        if (!folder.isEmpty()) process_.setWorkingDirectory(folder);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), xdgDataHome);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(TARNWICK_RECOVERY_DRIVER), QStringList{settings} + args);
    }
    // A failed check leaves a test function at once, and the edit and hold modes run until they
    // are killed. Ending the process here keeps it from outliving such a test and from holding its
    // lock any longer.
    ~Driver() {
        if (process_.state() != QProcess::NotRunning) Kill();
    }
    // Waits for `line` on its output; true when it came.
    bool WaitFor(const QString& line) {
        // With no output each round lasts 100 ms, so 300 rounds give about 30 seconds; a round
        // that gets output ends sooner. Lines already collected count, so a line that came during
        // an earlier wait is found without waiting. A process that has ended without more output
        // breaks the loop, since nothing more can come.
        for (int waited = 0; waited < 300 && !lines_.contains(line); ++waited) {
            if (!process_.waitForReadyRead(100) && process_.state() == QProcess::NotRunning) break;
            Collect();
        }
        // Output that arrived together with the end of the process may still be in the buffer when
        // the loop breaks, so it is collected once more before the answer.
        Collect();
        return lines_.contains(line);
    }
    // Waits for the end; its whole output.
    QStringList Finish() {
        // The result of the wait is not looked at: after 30 seconds the lines so far are returned,
        // the caller's comparison decides, and the destructor ends a process that still runs.
        process_.waitForFinished(30000);
        Collect();
        return lines_;
    }
    // SIGKILL cannot be caught, so the application gets no chance to run ExitInstance or delete a
    // file, which is the state the next start has to cope with. The wait afterwards matters: a
    // killed child keeps its process number until its parent has waited for it, and the lock it
    // left names that number.
    void Kill() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
        process_.waitForFinished(10000);
    }
    // QProcess gives 0 once the process has ended, so ask while it runs.
    qint64 Pid() const { return process_.processId(); }

private:
    // Takes whole lines only. A line that arrived in part stays in the buffer until its end comes,
    // so a half-read "written 2" is not stored as something else. Trimming removes the line end.
    void Collect() {
        while (process_.canReadLine()) lines_ << QString::fromUtf8(process_.readLine()).trimmed();
    }
    QProcess process_;
    // All output since the start, kept across calls, so Finish also returns what WaitFor has
    // already seen.
    QStringList lines_;
};

}  // namespace

// Qt Test calls init() before each test function and again before each row of its _data function,
// so no row sees the files of another. Recovery copies live in two places: those of Driver
// processes under Xdg(), reached through RecoveryFolder(), and those of an application run inside
// this process through AppFixture, reached through recovery_store::Folder(). Looking in the wrong
// one finds nothing.
class RecoveryTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void killedRunLeavesItsEditsForTheNextStart_data();
    void killedRunLeavesItsEditsForTheNextStart();
    void powerLossLeavesTheOlderSnapshotOrNone_data();
    void powerLossLeavesTheOlderSnapshotOrNone();
    void recoveryFilesAreThisUsersOnly();
    void aWidenedRecoveryFolderIsNarrowedAtStart();
    void aRecoveredPlanSavesOnlyToItsOwnFile_data();
    void aRecoveredPlanSavesOnlyToItsOwnFile();
    void laterKeepsTheEditsAndDiscardDeletesThem();
    void snapshotsFollowTheModifiedFlag();
    void aPlanOpenInAnotherProcess_data();
    void aPlanOpenInAnotherProcess();
    void aLockThatIsNoFileIsAskedAbout_data();
    void aLockThatIsNoFileIsAskedAbout();
    void aLockThatCannotBeTakenIsAskedAbout_data();
    void aLockThatCannotBeTakenIsAskedAbout();
    void aPlanChangedOnDisk_data();
    void aPlanChangedOnDisk();
    void aPlanCutShortOnDiskIsNotReloaded();

private:
    QString Settings() const { return folder_->filePath(QStringLiteral("settings")); }
    QString Xdg() const { return folder_->filePath(QStringLiteral("xdg")); }
    // Spelled out here because the data folder of the driver process is not that of this one. It
    // has to match the path the application builds below XDG_DATA_HOME; otherwise Indexes() would
    // be empty even with snapshots written.
    QString RecoveryFolder() const {
        return Xdg() + QStringLiteral("/Local AppWizard-Generated Applications/Tarnwick/recovery");
    }
    QString Plan() const { return folder_->filePath(QStringLiteral("week.tkw")); }
    // One index belongs to each plan with kept edits, whatever the number of its snapshots. The
    // result holds bare file names with their extension, and is empty when the folder does not
    // exist yet.
    QStringList Indexes() const { return QDir(RecoveryFolder()).entryList({QStringLiteral("*.json")}, QDir::Files); }
    // Runs an editing process until its two snapshots are written, then kills it.
    void KillAfterTwoSnapshots(bool withPlan);

    // Replaced in init(), which deletes the folder of the test before with all it holds. The paths
    // above are built from it, so they are valid only once init() has run.
    std::unique_ptr<QTemporaryDir> folder_;
};

// The order matters: the interval is written to whichever settings folder is in use, and the
// driver is later given this same folder. With one second between a change and its snapshot the
// driver's two edits are kept quickly. The plan file written last holds the productions P1 and P2.
void RecoveryTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    platform::UseSettingsFolder(Settings());
    platform::WriteProfileInt(QStringLiteral("Recovery"), QStringLiteral("IntervalSeconds"), 1);
    WriteUtf16File(Plan(), PlanFileText(2, 3));
}

// A failed check in here returns from this helper alone, not from the test that called it. Callers
// therefore ask QTest::currentTestFailed() right after it and stop, instead of going on with files
// that are not there.
void RecoveryTest::KillAfterTwoSnapshots(bool withPlan) {
    Driver editing(Settings(), Xdg(), withPlan ? QStringList{"edit", Plan()} : QStringList{"edit"});
    QVERIFY(editing.WaitFor(QStringLiteral("written 2")));
    // Two snapshots of one plan share one index, so a second index would mean that the second edit
    // was filed as another plan.
    QCOMPARE(Indexes().size(), 1);
    editing.Kill();
}

void RecoveryTest::killedRunLeavesItsEditsForTheNextStart_data() {
    QTest::addColumn<bool>("withPlan");
    QTest::newRow("a plan opened from its file") << true;
    QTest::newRow("a new plan never saved") << false;
}

void RecoveryTest::killedRunLeavesItsEditsForTheNextStart() {
    QFETCH(bool, withPlan);
    const QByteArray original = Bytes(Plan());
    KillAfterTwoSnapshots(withPlan);
    if (QTest::currentTestFailed()) return;
    // The killed run left its lock; the next run takes it over without asking.
    QCOMPARE(QFileInfo::exists(QFileInfo(Plan()).dir().filePath(".~lock.week.tkw#")), withPlan);

    // The first "recover" is the driver's mode, the second its answer to the first offer. A
    // further offer would find no answer and be left for later.
    Driver recovering(Settings(), Xdg(), {"recover", "recover"});
    const QStringList seen = recovering.Finish();
    // A plan from a file is offered under the file's name, so week.tkw gives "week". The new plan
    // has no file, and its name joins what the driver typed into the dialog, "Draft", with the
    // start date it set, 16 December 2026, to "Draft 12-16-2026"; its path field stays empty.
    const QString name = withPlan ? QStringLiteral("week") : QStringLiteral("Draft 12-16-2026");
    const QString path = withPlan ? Plan() : QString();
    const QString ids = withPlan ? QStringLiteral("KEPT1,KEPT2,P1,P2") : QStringLiteral("KEPT1,KEPT2");
    // The whole output is compared, not just searched. The driver also prints a line for each
    // question and each message box, so this shows as well that the stale lock and the recovery
    // raised neither.
    QCOMPARE(seen, (QStringList{"offer|" + name + "|" + path, "plan|" + name + "|" + path + "|modified|" + ids}));
    // Never written over the original without a save; closed without error, the
    // edits and the lock are gone.
    QCOMPARE(Bytes(Plan()), original);
    QCOMPARE(Indexes(), QStringList());
    QVERIFY(!QFileInfo::exists(QFileInfo(Plan()).dir().filePath(".~lock.week.tkw#")));
}

void RecoveryTest::powerLossLeavesTheOlderSnapshotOrNone_data() {
    // What befalls the files: "current", "previous" or "index" cut short, the index
    // grown past its limit, or the keeper's record no longer naming a live Tarnwick.
    QTest::addColumn<QStringList>("damage");
    QTest::addColumn<QString>("offered");    // the plan's name in the offer; none when empty
    QTest::addColumn<QString>("recovered");  // the recovered plan's productions
    const QString lost = QStringLiteral("Recovered plan");
    const QString all = QStringLiteral("KEPT1,KEPT2,P1,P2");
    // The driver's first snapshot was taken after KEPT1 and its second after KEPT2. With the
    // second cut short the first is used, so just KEPT2 is missing from the result.
    QTest::newRow("the newest snapshot cut short") << QStringList{"current"} << "week" << "KEPT1,P1,P2";
    QTest::newRow("both cut short") << QStringList{"current", "previous"} << "" << "";
    // The snapshots are whole, so no production is lost. What the index alone knew is lost: the
    // plan gets a general name in place of "week", and no path.
    QTest::newRow("the index cut short") << QStringList{"index"} << lost << all;
    QTest::newRow("the index too large") << QStringList{"large index"} << lost << all;
    QTest::newRow("the index and the newest snapshot cut short") << QStringList{"index", "current"} << lost
                                                                   << "KEPT1,P1,P2";
    QTest::newRow("the host renamed since") << QStringList{"host renamed"} << "week" << all;
    QTest::newRow("the host renamed and restarted since") << QStringList{"host renamed", "restarted"} << "week"
                                                          << all;
    QTest::newRow("the keeper's number now another program's") << QStringList{"number reused"} << "week" << all;
}

void RecoveryTest::powerLossLeavesTheOlderSnapshotOrNone() {
    QFETCH(QStringList, damage);
    QFETCH(QString, offered);
    QFETCH(QString, recovered);
    KillAfterTwoSnapshots(true);
    if (QTest::currentTestFailed()) return;
    // Removes the five characters of ".json". What is left is the key, with which the plan's
    // snapshot files begin too.
    const QString key = Indexes().constFirst().chopped(5);
    QFile indexFile(RecoveryFolder() + u'/' + key + QStringLiteral(".json"));
    QVERIFY(indexFile.open(QIODevice::ReadOnly));
    // Kept in memory before anything is damaged, because later steps need it when the file is
    // already broken. In the row with "index" and "current", the index is halved first, and the
    // name of the newest snapshot then comes from this object.
    QJsonObject index = QJsonDocument::fromJson(indexFile.readAll()).object();
    indexFile.close();
    const auto rewriteIndex = [&](const QByteArray& bytes) {
        QVERIFY(indexFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        indexFile.write(bytes);
        indexFile.close();
    };
    for (const QString& which : damage) {
        if (which == QStringLiteral("large index")) {
            // Spaces after the closing brace are still valid JSON, so the text would parse as
            // before. The added 1,048,576 bytes are all that is different, which makes the size
            // the reason for not using it.
            rewriteIndex(QJsonDocument(index).toJson() + QByteArray(1 << 20, ' '));
        } else if (which == QStringLiteral("host renamed") || which == QStringLiteral("restarted") ||
                   which == QStringLiteral("number reused")) {
            // A process gone under an older host name of this machine, or before its
            // restart, or one whose number the system has since handed to a live
            // program that is no Tarnwick.
            tarnwick::LockOwner keeper = *tarnwick::ParseOwner(index.value("keeper").toString().toStdString());
            if (which == QStringLiteral("host renamed")) keeper.host += "-renamed";
            else if (which == QStringLiteral("restarted")) keeper.bootId = "an earlier boot";
            else keeper.pid = QCoreApplication::applicationPid();
            // Put back into the object, not just into the file, so that damages add up. With "host
            // renamed" and "restarted" the second pass reads the already renamed owner and changes
            // its boot as well.
            index.insert("keeper", QString::fromStdString(tarnwick::FormatOwner(keeper)));
            rewriteIndex(QJsonDocument(index).toJson());
        } else {
            // The words "current" and "previous" are also the names of the index's entries for the
            // two snapshots, so the damage's own name looks up the file to cut.
            QFile cut(which == QStringLiteral("index")
                          ? indexFile.fileName()
                          : RecoveryFolder() + u'/' + index.value(which).toObject().value("file").toString());
            QVERIFY(cut.resize(cut.size() / 2));
        }
    }
    // And a write that never got to its rename.
    QFile temporary(RecoveryFolder() + u'/' + u'.' + key + QStringLiteral("-a.tkw.tmp123"));
    QVERIFY(temporary.open(QIODevice::WriteOnly));
    // The length is given because the text contains zero bytes, at the first of which a plain C
    // string would end.
    temporary.write("\xFF\xFE<\0?\0", 6);
    temporary.close();

    Driver recovering(Settings(), Xdg(), {"recover", "recover"});
    const QStringList seen = recovering.Finish();
    if (offered.isEmpty()) {
        QCOMPARE(seen, QStringList());
    } else {
        // Which file the plan was is lost with its index: it is saved under a new name.
        const QString path = offered == QStringLiteral("week") ? Plan() : QString();
        QCOMPARE(seen, (QStringList{"offer|" + offered + "|" + path,
                                    "plan|" + offered + "|" + path + "|modified|" + recovered}));
    }
    // Holds for the row without an offer too: an index whose snapshots are both unreadable is
    // cleared away and does not come back at each start.
    QCOMPARE(Indexes(), QStringList());
}

void RecoveryTest::recoveryFilesAreThisUsersOnly() {
    TestEnvironment env;  // a data folder not made yet
    // With this common mask a file made without care would be readable by others, as 0644, and a
    // folder would be 0755. Setting it here means that the modes 0600 and 0700 below must come
    // from the application and not from a strict mask of whoever runs the test.
    const mode_t oldMask = ::umask(022);
    const auto modeOf = [](const QString& path) {
        // lstat looks at the name itself, so a link is not mistaken for the file it points to. The
        // mask drops the file type and keeps the permission bits. A missing file gives -1, which
        // equals no mode a test expects.
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    tarnwick::Plan plan;
    RecoveryEntry entry;
    // The snapshots of an entry take turns between two names. With this key the first write goes
    // to k-a.tkw, the second to k-b.tkw and the third to k-a.tkw again, which is why the link and
    // the pipe below are put exactly there. The same entry must be passed each time, as it carries
    // the state from one write to the next.
    entry.key = QStringLiteral("k");
    const QString folder = recovery_store::Folder();
    const QStringList files = {"k.json", "k-a.tkw"};
    QVERIFY(recovery_store::WriteSnapshot(entry, plan));
    QCOMPARE(modeOf(folder), 0700);
    QCOMPARE(modeOf(platform::DataFolder()), 0700);
    for (const QString& name : files) QCOMPARE(modeOf(folder + u'/' + name), 0600);

    // Made wider since, and a link where the next snapshot goes, to another's file.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    const QString victim = env.Path(QStringLiteral("victim"));
    WriteUtf16File(victim, PlanFileText(1, 1));
    const QByteArray theirs = Bytes(victim);
    QVERIFY(QFile::link(victim, folder + QStringLiteral("/k-b.tkw")));
    QVERIFY(recovery_store::WriteSnapshot(entry, plan));
    QCOMPARE(entry.current->name, QStringLiteral("k-b.tkw"));
    QCOMPARE(modeOf(folder), 0700);
    // The link has given way to a file of its own, and the bytes of its target are compared below:
    // a write that followed the link would have replaced them.
    QVERIFY(!QFileInfo(folder + QStringLiteral("/k-b.tkw")).isSymLink());
    QCOMPARE(modeOf(folder + QStringLiteral("/k-b.tkw")), 0600);
    QCOMPARE(Bytes(victim), theirs);
    // A pipe there is replaced as well, not written into.
    QVERIFY(QFile::remove(folder + QStringLiteral("/k-a.tkw")));
    // The old snapshot had to be removed first, as mkfifo fails on a name in use. Opening a pipe
    // for writing waits until somebody reads it, so a snapshot written into it would hang here.
    QVERIFY(::mkfifo(QFile::encodeName(folder + QStringLiteral("/k-a.tkw")).constData(), 0600) == 0);
    QVERIFY(recovery_store::WriteSnapshot(entry, plan));
    QCOMPARE(modeOf(folder + QStringLiteral("/k-a.tkw")), 0600);
    // The pipe was made with mode 0600 as well, so the mode alone does not tell the two apart.
    // That the entry's readable snapshot is now this path does.
    QCOMPARE(recovery_store::ReadableSnapshot(entry).value_or(QString()), folder + QStringLiteral("/k-a.tkw"));
    ::umask(oldMask);
}

void RecoveryTest::aWidenedRecoveryFolderIsNarrowedAtStart() {
    // Left wider by an older version, or widened by hand since: narrowed at the next
    // start, before any copy is written, all but a link to another's file.
    AppFixture fx;
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    tarnwick::Plan plan;
    RecoveryEntry entry;
    entry.key = QStringLiteral("k");
    QVERIFY(recovery_store::WriteSnapshot(entry, plan));
    const QString folder = recovery_store::Folder();
    const QString victim = fx.env.Path(QStringLiteral("victim"));
    WriteUtf16File(victim, PlanFileText(1, 1));
    QVERIFY(::chmod(QFile::encodeName(victim).constData(), 0644) == 0);
    // chmod follows links. Narrowing each name in the folder without a look at its type would turn
    // the mode of the victim from 0644 into 0600, which the last check would notice.
    QVERIFY(QFile::link(victim, folder + QStringLiteral("/link.tkw")));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    const QStringList files = {"k.json", "k-a.tkw"};
    for (const QString& name : files) QVERIFY(::chmod(QFile::encodeName(folder + u'/' + name).constData(), 0644) == 0);

    // No snapshot is written between widening the modes and this start, so the start alone can
    // have narrowed them.
    QVERIFY(fx.Restart());
    QCOMPARE(modeOf(folder), 0700);
    for (const QString& name : files) QCOMPARE(modeOf(folder + u'/' + name), 0600);
    QCOMPARE(modeOf(victim), 0644);
}

void RecoveryTest::aRecoveredPlanSavesOnlyToItsOwnFile_data() {
    QTest::addColumn<QString>("original");
    QTest::newRow("the original still there") << "there";
    QTest::newRow("the original gone") << "gone";
    QTest::newRow("an older version's index, with the path as given") << "relative";
}

void RecoveryTest::aRecoveredPlanSavesOnlyToItsOwnFile() {
    // Opened by a relative name in one folder, killed, and recovered from another that
    // holds an unrelated file of that name: Save writes the original, keeping its mode,
    // or asks for a name when the original is gone or not known for sure.
    QFETCH(QString, original);
    // Both folders get a q7.tkw with different contents. The name "q7.tkw" thus means the plan in
    // A and the unrelated file in B, and a path resolved against the wrong folder shows up as a
    // changed file.
    const QString first = folder_->filePath(QStringLiteral("A")), second = folder_->filePath(QStringLiteral("B"));
    QVERIFY(QDir().mkdir(first) && QDir().mkdir(second));
    const QString plan = first + QStringLiteral("/q7.tkw"), unrelated = second + QStringLiteral("/q7.tkw");
    WriteUtf16File(plan, PlanFileText(2, 3));
    // Stricter than a usual new file, so a save that made the file anew without carrying its mode
    // over would be seen.
    QVERIFY(::chmod(QFile::encodeName(plan).constData(), 0600) == 0);
    WriteUtf16File(unrelated, PlanFileText(1, 1));
    const QByteArray theirs = Bytes(unrelated);
    {
        Driver editing(Settings(), Xdg(), {"edit", "q7.tkw"}, first);
        QVERIFY(editing.WaitFor(QStringLiteral("written 2")));
        editing.Kill();
    }
    // The path the offer is expected to show. It is the full one although the driver was given
    // just "q7.tkw"; the last row puts the short name back into the index.
    QString stored = plan;
    if (original == QStringLiteral("gone")) QVERIFY(QFile::remove(plan));
    if (original == QStringLiteral("relative")) {
        QFile indexFile(RecoveryFolder() + u'/' + Indexes().value(0));
        QVERIFY(indexFile.open(QIODevice::ReadWrite));
        QJsonObject index = QJsonDocument::fromJson(indexFile.readAll()).object();
        // Checks that the index holds the full path before it is replaced, so the row really tests
        // a different index from the one written today.
        QCOMPARE(index.value("path").toString(), plan);
        stored = QStringLiteral("q7.tkw");
        index.insert("path", stored);
        QVERIFY(indexFile.resize(0) && indexFile.write(QJsonDocument(index).toJson()) > 0);
    }

    Driver recovering(Settings(), Xdg(), {"recover-save", "recover"}, second);
    const QStringList seen = recovering.Finish();
    const QString ids = QStringLiteral("KEPT1,KEPT2,P1,P2");
    if (original == QStringLiteral("there")) {
        QCOMPARE(seen, (QStringList{"offer|q7|" + plan, "plan|q7|" + plan + "|modified|" + ids,
                                    "saved|q7|" + plan + "|clean|" + ids}));
        tarnwick::Plan saved;
        QCOMPARE(tarnwick::ReadPlanFile(saved, ToText(plan)), tarnwick::ReadOutcome::Read);
        QCOMPARE(Ids(saved).join(u','), ids);
        // Saving also writes q7.xml beside the plan. It holds the same plan's data, so it must be
        // no more readable than the plan itself.
        for (const QString& file : {plan, first + QStringLiteral("/q7.xml")})
            QCOMPARE(QFile::permissions(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadUser | QFileDevice::WriteUser);
    } else {
        // The offer still shows the stored path, but the recovered plan has none, so Save has to
        // ask for a name. It proposes "q7", the driver cancels, and the plan stays modified with
        // no path.
        QCOMPARE(seen, (QStringList{"offer|q7|" + stored, "plan|q7||modified|" + ids, "save as|q7",
                                    "saved|q7||modified|" + ids}));
    }
    QCOMPARE(Bytes(unrelated), theirs);
    // An XML file in B would mean that a save had gone to the unrelated plan's folder.
    QVERIFY(!QFileInfo::exists(second + QStringLiteral("/q7.xml")));
}

// The three runs build on one another and must keep this order. The first leaves the edits for
// later, so the second is offered them again and discards them, and the third then finds nothing
// to offer.
void RecoveryTest::laterKeepsTheEditsAndDiscardDeletesThem() {
    KillAfterTwoSnapshots(false);
    if (QTest::currentTestFailed()) return;
    const QString offer = QStringLiteral("offer|Draft 12-16-2026|");
    Driver later(Settings(), Xdg(), {"recover", "later"});
    QCOMPARE(later.Finish(), QStringList{offer});
    Driver discard(Settings(), Xdg(), {"recover", "discard"});
    QCOMPARE(discard.Finish(), QStringList{offer});
    // Hidden files are listed too, because unfinished writes have names that begin with a dot.
    QCOMPARE(QDir(RecoveryFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    Driver none(Settings(), Xdg(), {"recover"});
    QCOMPARE(none.Finish(), QStringList());
}

void RecoveryTest::snapshotsFollowTheModifiedFlag() {
    AppFixture fx;
    platform::UseSettingsFolder(Settings());  // one second between a change and its snapshot
    CTarnwickDoc* doc = fx.OpenPlan(Plan());
    QVERIFY(doc);
    const QString index = recovery_store::IndexPath(doc->Recovery().Key());
    // Made before the edit, so that no signal can come unnoticed. Each wait() below returns for a
    // signal sent after it began, so the second one is not satisfied by the first snapshot.
    QSignalSpy written(&doc->Recovery(), &RecoveryKeeper::snapshotWritten);

    AddProduction(*doc, QStringLiteral("N1"));
    QVERIFY(written.wait(5000));
    QVERIFY(QFileInfo::exists(index));
    // This run keeps it: another starting now does not offer it.
    QVERIFY(recovery_store::LeftBehind().isEmpty());
    QVERIFY(fx.Command(ID_FILE_SAVE));
    QVERIFY(!QFileInfo::exists(index));

    AddProduction(*doc, QStringLiteral("N2"));
    QVERIFY(written.wait(5000));
    QVERIFY(QFileInfo::exists(index));
    fx.env.saveChangesAnswer = platform::SaveChangesAnswer::Discard;
    fx.ActiveChildFrame()->close();
    AppFixture::Pump();
    QCOMPARE(fx.PlanWindowCount(), 0);
    QVERIFY(!QFileInfo::exists(index));

    // 0 turns it off.
    platform::WriteProfileInt(QStringLiteral("Recovery"), QStringLiteral("IntervalSeconds"), 0);
    CTarnwickDoc* off = fx.OpenPlan(Plan());
    QVERIFY(off);
    QSignalSpy none(&off->Recovery(), &RecoveryKeeper::snapshotWritten);
    AddProduction(*off, QStringLiteral("N3"));
    // The wait is longer than the one second used so far, so a snapshot would have come by now if
    // the interval of 0 were taken as "at once" or ignored.
    QVERIFY(!none.wait(1500));
    QCOMPARE(QDir(recovery_store::Folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void RecoveryTest::aPlanOpenInAnotherProcess_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("read-only") << "Open Read-Only";
    QTest::newRow("anyway") << "Open Anyway";
    QTest::newRow("cancel") << "Cancel";
}

void RecoveryTest::aPlanOpenInAnotherProcess() {
    QFETCH(QString, answer);
    const QByteArray original = Bytes(Plan());
    // Held by pointer so that the process can be killed in the middle of the test, while the
    // variables around it live on.
    auto holder = std::make_unique<Driver>(Settings(), Xdg(), QStringList{"hold", Plan()});
    QVERIFY(holder->WaitFor(QStringLiteral("open")));
    const QString lockFile = QFileInfo(Plan()).dir().filePath(".~lock.week.tkw#");
    const QByteArray holderLock = Bytes(lockFile);

    AppFixture fx;
    fx.env.questionAnswers = {answer};
    CTarnwickDoc* doc = fx.OpenPlan(Plan());
    QCOMPARE(fx.env.questions.size(), 1);
    const platform::QuestionRequest asked = fx.env.questions.takeFirst();
    QVERIFY2(asked.text.contains(QStringLiteral("(process %1)").arg(holder->Pid())), qPrintable(asked.text));
    QCOMPARE(asked.buttons, (QStringList{"Open Read-Only", "Open Anyway", "Cancel"}));
    if (answer == QStringLiteral("Cancel")) {
        QVERIFY(!doc);
        QCOMPARE(fx.PlanWindowCount(), 0);
    } else {
        QVERIFY(doc);
        QCOMPARE(doc->FileGuard().ReadOnly(), answer == QStringLiteral("Open Read-Only"));
        AddProduction(*doc, QStringLiteral("N1"));
        fx.env.fileRequests.clear();
        QVERIFY(fx.Command(ID_FILE_SAVE));  // no name given, and no to saving over
        // The two ways of opening meet Save differently. A read-only plan goes straight to the
        // file dialog for another name. One opened anyway keeps its file, so no dialog comes, but
        // the user must agree to write while the other process has it open.
        if (doc->FileGuard().ReadOnly()) {
            QCOMPARE(fx.env.fileRequests.size(), 1);
            QVERIFY(fx.env.questions.isEmpty());
        } else {
            QVERIFY(fx.env.fileRequests.isEmpty());
            QCOMPARE(fx.env.questions.size(), 1);
            QCOMPARE(fx.env.questions.constFirst().buttons, (QStringList{"Save Anyway", "Cancel"}));
        }
        QCOMPARE(Bytes(Plan()), original);
        fx.env.saveChangesAnswer = platform::SaveChangesAnswer::Discard;
        fx.ActiveChildFrame()->close();
        AppFixture::Pump();
    }
    // Neither opening nor closing may touch a lock that another process holds. If closing removed
    // it, a third process could open the plan unasked.
    QCOMPARE(Bytes(lockFile), holderLock);

    // Killed, the holder leaves a stale lock, which the next Open takes over unasked
    // and Close gives up.
    holder.reset();
    fx.env.questions.clear();
    QVERIFY(fx.OpenPlan(Plan()));
    QVERIFY(fx.env.questions.isEmpty());
    QCOMPARE(tarnwick::CheckPlanLock(ToText(Plan())).state, tarnwick::LockState::Ours);
    fx.ActiveChildFrame()->close();
    AppFixture::Pump();
    QVERIFY(!QFileInfo::exists(lockFile));
}

void RecoveryTest::aLockThatIsNoFileIsAskedAbout_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a pipe") << "pipe";
    QTest::newRow("a link to a stale lock") << "link";
}

void RecoveryTest::aLockThatIsNoFileIsAskedAbout() {
    // Whoever put it there, it is not taken over unasked, not waited on and not
    // written through.
    QFETCH(QString, kind);
    const QString lockFile = QFileInfo(Plan()).dir().filePath(".~lock.week.tkw#");
    const QString victim = folder_->filePath(QStringLiteral("victim"));
    tarnwick::LockOwner gone = tarnwick::ThisProcessOwner();
    // Above the largest process number Linux gives out, so no live process can have it. With this
    // process's own host and boot it makes a well-formed stale lock, the kind that is otherwise
    // taken over unasked. The link row depends on that: following the link would lead to no
    // question.
    gone.pid = 999999999;
    QFile victimFile(victim);
    QVERIFY(victimFile.open(QIODevice::WriteOnly));
    victimFile.write(QByteArray::fromStdString(tarnwick::FormatOwner(gone)));
    victimFile.close();
    const QByteArray before = Bytes(victim);
    if (kind == QStringLiteral("pipe")) QVERIFY(::mkfifo(QFile::encodeName(lockFile).constData(), 0600) == 0);
    else QVERIFY(QFile::link(victim, lockFile));

    AppFixture fx;
    fx.env.questionAnswers = {"Open Anyway"};
    QVERIFY(fx.OpenPlan(Plan()));
    QCOMPARE(fx.env.questions.size(), 1);
    // The owner is unknown because what is behind the pipe or link is not used, though the victim
    // names a user in full.
    QVERIFY2(fx.env.questions.constFirst().text.contains(QStringLiteral("by an unknown user")),
             qPrintable(fx.env.questions.constFirst().text));
    fx.ActiveChildFrame()->close();
    AppFixture::Pump();
    QCOMPARE(Bytes(victim), before);
    struct stat st {};
    QVERIFY(::lstat(QFile::encodeName(lockFile).constData(), &st) == 0);
    QVERIFY(kind == QStringLiteral("pipe") ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
}

void RecoveryTest::aLockThatCannotBeTakenIsAskedAbout_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("read-only") << "Open Read-Only";
    QTest::newRow("anyway") << "Open Anyway";
    QTest::newRow("cancel") << "Cancel";
}

void RecoveryTest::aLockThatCannotBeTakenIsAskedAbout() {
    // A crashed colleague's editor left its lock in a shared sticky folder, where only
    // they may remove it: the plan cannot be locked, which is said as for a held lock.
    // Run as root, the test opens the plan as a second user; otherwise the folder is
    // one it may not write, where no lock can be removed either.
    QFETCH(QString, answer);
    const QString shared = folder_->filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(shared));
    const QString plan = shared + QStringLiteral("/week.tkw");
    WriteUtf16File(plan, PlanFileText(2, 3));
    const QString lockFile = shared + QStringLiteral("/.~lock.week.tkw#");
    tarnwick::LockOwner gone = tarnwick::ThisProcessOwner();
    gone.user = "colleague";
    gone.pid = 999999999;
    QFile lock(lockFile);
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::fromStdString(tarnwick::FormatOwner(gone)));
    lock.close();
    const QByteArray left = Bytes(lockFile);
    // Root may write to a folder whatever its mode, so taking away the write permission would not
    // keep the lock from being replaced. The sticky folder and a second user are needed then.
    const bool root = ::geteuid() == 0;
    // QTemporaryDir makes its folder for the owner alone, and the second user has to pass through
    // it to reach the shared one.
    QVERIFY(::chmod(QFile::encodeName(folder_->path()).constData(), 0755) == 0);
    // 01777 lets everybody add files but remove just their own; 01555 lets nobody but root add or
    // remove any. The mode is set back after the plan is opened, as the folder's contents could
    // not be deleted otherwise.
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), root ? 01777 : 01555) == 0);

    AppFixture fx;
    fx.env.questionAnswers = {answer};
    CTarnwickDoc* doc = nullptr;
    {
        tarnwick::testing::AsSecondUser other;
        if (root) QVERIFY2(other.missing.empty(), other.missing.c_str());
        doc = fx.OpenPlan(plan);
    }
    ::chmod(QFile::encodeName(shared).constData(), 0755);
    QCOMPARE(fx.env.questions.size(), 1);
    const platform::QuestionRequest asked = fx.env.questions.takeFirst();
    // The text is compared up to "on ", since the host name that follows differs between machines.
    QVERIFY2(asked.text.startsWith(plan + QStringLiteral(" could not be locked (the stale lock of colleague on ")),
             qPrintable(asked.text));
    QCOMPARE(asked.buttons, (QStringList{"Open Read-Only", "Open Anyway", "Cancel"}));
    QCOMPARE(doc != nullptr, answer != QStringLiteral("Cancel"));
    if (doc) {
        QCOMPARE(doc->FileGuard().ReadOnly(), answer == QStringLiteral("Open Read-Only"));
        fx.ActiveChildFrame()->close();
        AppFixture::Pump();
    }
    QCOMPARE(Bytes(lockFile), left);
}

void RecoveryTest::aPlanChangedOnDisk_data() {
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("planAfter");
    QTest::newRow("reload") << false << QStringList{"Reload"} << 1 << "P1,P2,P3";
    // An edited plan needs two answers: the first to the news that the file changed, the second to
    // losing the edits. Cancelling the second keeps the plan as it was, N1 included.
    QTest::newRow("reload an edited plan") << true << QStringList{"Reload", "Reload"} << 2 << "P1,P2,P3";
    QTest::newRow("reload an edited plan, then cancel") << true << QStringList{"Reload", "Cancel"} << 2
                                                        << "N1,P1,P2";
    QTest::newRow("keep editing") << true << QStringList{"Keep Editing"} << 1 << "N1,P1,P2";
}

void RecoveryTest::aPlanChangedOnDisk() {
    QFETCH(bool, edited);
    QFETCH(QStringList, answers);
    QFETCH(int, questions);
    QFETCH(QString, planAfter);
    AppFixture fx({Plan()});
    CTarnwickDoc* doc = fx.ActiveDoc();
    QVERIFY(doc);
    if (edited) AddProduction(*doc, QStringLiteral("N1"));
    // Stands for the user coming back to the window, the moment at which the file on disk is
    // looked at. The test sends the event itself and so does not depend on a window system.
    const auto activate = [&fx] {
        QEvent activation(QEvent::WindowActivate);
        QCoreApplication::sendEvent(fx.ActiveChildFrame(), &activation);
        AppFixture::Pump();
    };
    // With the file unchanged there must be no question, not even for an edited plan: it is the
    // file that is compared, not the plan in memory.
    activate();
    QVERIFY(fx.env.questions.isEmpty());

    // Another program saves the file: a new file renamed into place, as safe writers do.
    const QString elsewhere = folder_->filePath(QStringLiteral("other.tkw"));
    WriteUtf16File(elsewhere, PlanFileText(3, 3));
    // QFile::rename does not replace an existing file, so the old one is removed first.
    QVERIFY(QFile::remove(Plan()) && QFile::rename(elsewhere, Plan()));
    const QByteArray theirs = Bytes(Plan());

    fx.env.questionAnswers = answers;
    activate();
    QCOMPARE(fx.env.questions.size(), questions);
    QVERIFY(fx.env.questions.constFirst().text.startsWith(Plan() + QStringLiteral(" was changed by another program")));
    QCOMPARE(fx.PlanWindowCount(), 1);
    // Fetched again because a reload may have put another document in the window, which would
    // leave the old pointer dangling.
    doc = fx.ActiveDoc();
    QCOMPARE(Ids(doc->plan).join(u','), planAfter);
    // Asked once per change.
    fx.env.questions.clear();
    activate();
    QVERIFY(fx.env.questions.isEmpty());

    if (planAfter.contains(QStringLiteral("N1"))) {
        // Kept: Save asks before writing over their file.
        fx.env.questionAnswers = {"Cancel"};
        // The command counts as carried out even when the user cancels, so the outcome is read
        // from the file's bytes and the modified flag.
        QVERIFY(fx.Command(ID_FILE_SAVE));
        QCOMPARE(fx.env.questions.size(), 1);
        QCOMPARE(fx.env.questions.constFirst().buttons, (QStringList{"Overwrite", "Cancel"}));
        QCOMPARE(Bytes(Plan()), theirs);
        QVERIFY(doc->IsModified());
        fx.env.questionAnswers = {"Overwrite"};
        QVERIFY(fx.Command(ID_FILE_SAVE));
        tarnwick::Plan saved;
        QCOMPARE(tarnwick::ReadPlanFile(saved, ToText(Plan())), tarnwick::ReadOutcome::Read);
        QCOMPARE(Ids(saved).join(u','), planAfter);
        QVERIFY(!doc->IsModified());
    } else {
        QVERIFY(!doc->IsModified());
        // The reloaded plan keeps the file's lock, and gives it up when it closes.
        QCOMPARE(tarnwick::CheckPlanLock(ToText(Plan())).state, tarnwick::LockState::Ours);
        fx.ActiveChildFrame()->close();
        AppFixture::Pump();
        QVERIFY(!QFileInfo::exists(ToQString(tarnwick::LockPathFor(ToText(Plan())))));
    }
}

void RecoveryTest::aPlanCutShortOnDiskIsNotReloaded() {
    AppFixture fx;
    CTarnwickDoc* doc = fx.OpenPlan(Plan());
    QVERIFY(doc);
    AddProduction(*doc, QStringLiteral("N1"));
    // Writes the snapshot now instead of after the interval. The writing may still be going on
    // when the call returns, so the next line waits for it before the index is looked for.
    doc->Recovery().WriteNow();
    QVERIFY(doc->Recovery().WaitForWrite());
    const QString index = recovery_store::IndexPath(doc->Recovery().Key());
    QVERIFY(QFileInfo::exists(index));

    // Another program's write stopped halfway.
    QFile file(Plan());
    QVERIFY(file.resize(file.size() / 2));
    // Both questions are answered in favour of reloading, so nothing but the failed parse can be
    // the reason why the plan stays.
    fx.env.questionAnswers = {"Reload", "Reload"};
    QEvent activation(QEvent::WindowActivate);
    QCoreApplication::sendEvent(fx.ActiveChildFrame(), &activation);
    AppFixture::Pump();
    QCOMPARE(fx.env.questions.size(), 2);
    QCOMPARE(fx.env.messages, QStringList{"Parsing " + Plan() + " failed.\n\nThe plan stays open as it was."});

    QCOMPARE(fx.PlanWindowCount(), 1);
    // The same document is still open, not a new one with equal contents. The checks below follow
    // from that: a reload that fails must give up neither the edits, nor their snapshot, nor the
    // lock.
    QCOMPARE(fx.ActiveDoc(), doc);
    QCOMPARE(Ids(doc->plan).join(u','), QStringLiteral("N1,P1,P2"));
    QVERIFY(doc->IsModified());
    QVERIFY(QFileInfo::exists(index));
    QCOMPARE(tarnwick::CheckPlanLock(ToText(Plan())).state, tarnwick::LockState::Ours);
}

// Supplies main() with an application object and runs the slots. The include after it brings in
// the code moc makes for a Q_OBJECT class that is declared in a .cpp file.
QTEST_MAIN(RecoveryTest)
#include "recovery_test.moc"

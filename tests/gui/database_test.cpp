// SPDX-License-Identifier: MIT
// The application's database features on the real widgets, against an SQLite file
// that "Create with demo data" makes: the Database Settings dialog and the stored
// choice, New with the line picker, Add Production from the database, the History
// Data dialog, Plan > Publish to Database, and work that stays off the window's
// thread (a server that never answers).
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <libpq-fe.h>

#include "app/command_ids.h"
#include "data/plant_database.h"
#include "database/database_choice.h"
#include "database/database_progress.h"
#include "database/plant_access.h"
#include "dialogs/cdlg_historydata.h"
#include "database/cdlgdatabasesettings.h"
#include "dialogs/cdlgperiod.h"
#include "database/cdlgpublish.h"
#include "platform/settings.h"
#include "platform/text_edge.h"
#include "doc/plan_solve_session.h"
#include "support/app_fixture.h"
#include "views/tree_view_constants.h"

using platform::ToQString;

namespace {

// Upper limit for one piece of database work, in milliseconds. A wait ends as soon as its
// condition holds, so a large value costs time only when something has gone wrong.
constexpr int kWorkTimeoutMs = 30000;

// click() runs the slots connected to the button before it returns and does nothing on a disabled
// button. The id must belong to a button of the dialog, because the result of the lookup is used
// unchecked. On a check box a press toggles the state, it does not set it.
void Press(const QWidget& dialog, int id) { platform::FindControlAs<QAbstractButton>(&dialog, id)->click(); }
// setText replaces whatever the entry held, so a test can type into the same field twice without
// clearing it first.
void Type(const QWidget& dialog, int id, const QString& text) {
    platform::FindControlAs<QLineEdit>(&dialog, id)->setText(text);
}

// Waits inside a dialog hook, where QTRY_ cannot return a value.
bool WaitFor(const std::function<bool()>& condition, int ms = kWorkTimeoutMs) {
    // qWaitFor goes on handling events between its checks, so results posted from a worker thread
    // can reach the dialog. A loop that only slept here would hold them back. It returns false on
    // a timeout, which the callers turn into a cancelled dialog or a failed check.
    return QTest::qWaitFor(condition, ms);
}

// Also true at once when no work was started, so it can follow a press that the dialog answers
// without going to the database.
bool WaitForWork(DatabaseTask& task) { return WaitFor([&task] { return !task.IsRunning(); }); }

QString StatusOf(const DatabaseProgressLine* line) { return line->Text()->text(); }

// A demo database made as "Create with demo data" makes it, chosen in the settings.
QString MakeDemoDatabase(const TestEnvironment& env, const QString& name = QStringLiteral("plant.sqlite")) {
    // The file is made on the calling thread and is finished when this returns. A failure is only
    // logged and the choice is stored all the same, so it shows up in the caller's own checks. The
    // third field of the stored choice, the PostgreSQL URI, stays empty.
    const QString file = env.Path(name);
    DatabaseCancel cancel;
    const ConnectionReport made = plant::CreateDemoDatabase(file, cancel);
    if (!made.Ok()) qWarning() << "demo database:" << made.failure;
    StoreDatabaseChoice({DatabaseChoice::Kind::SQLite, file, {}});
    return file;
}

// The lines listed in the plan settings dialog, with their check state.
QStringList Lines(const CDLGPERIOD& dialog, bool checkedOnly = false) {
    QStringList ids;
    for (int row = 0; row < dialog.Lines()->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = dialog.Lines()->topLevelItem(row);
        // The LineId column carries both the check box and the production's ID, so one column
        // answers both questions.
        if (!checkedOnly || item->checkState(CDLGPERIOD::LineId) == Qt::Checked) ids << item->text(CDLGPERIOD::LineId);
    }
    return ids;
}

// An application whose settings already point at a filled demo database. The base class is built
// first, so its environment exists when the constructor makes the file. The destructor body runs
// before the base class is torn down, so it can wait for database work that would otherwise
// outlive the environment it uses.
struct Fixture : AppFixture {
    QString database;

    Fixture() { database = MakeDemoDatabase(env); }
    ~Fixture() { DatabaseTask::WaitForAllWork(kWorkTimeoutMs); }

    CDLGAddProduction& AddDialog() const { return Tree()->AddDialog(); }
    // Needs an open plan window, since the active document is used without a check. The reference
    // follows the active document, so fetch it again after opening another plan.
    tarnwick::Plan& Plan() const { return ActiveDoc()->plan; }

    // File New from the database for `date`, leaving out the lines `unchecked`.
    CTarnwickDoc* NewFromDatabase(QDate date, const QStringList& unchecked = {}, QStringList* listed = nullptr) {
        // The hook plays the user while the dialog is open and returns the dialog's result. It
        // captures this function's locals by reference, so it must be cleared before the function
        // returns.
        env.dialogAnswer = [&](QDialog& shown) {
            auto* d = qobject_cast<CDLGPERIOD*>(&shown);
            if (!d) return platform::kIdCancel;
            d->SetControlText(CDLGPERIOD::IDC_PLAN_NAME, QStringLiteral("Week"));
            d->ControlAs<QDateEdit>(CDLGPERIOD::IDC_START_DATE)->setDate(date);
            Press(*d, CDLGPERIOD::IDC_FROM_DATABASE);
            // Being idle is not enough: a load that failed is idle too, with an empty list.
            // Waiting for rows as well means such a load runs into the timeout, the dialog is
            // cancelled and the caller gets a null document.
            if (!WaitFor([d] { return !d->Task().IsRunning() && d->Lines()->topLevelItemCount() > 0; }))
                return platform::kIdCancel;
            // Taken before any line is unchecked, so it shows what the dialog offered and not what
            // the test left of it.
            if (listed) *listed = Lines(*d);
            for (int row = 0; row < d->Lines()->topLevelItemCount(); ++row) {
                QTreeWidgetItem* item = d->Lines()->topLevelItem(row);
                if (unchecked.contains(item->text(CDLGPERIOD::LineId))) item->setCheckState(CDLGPERIOD::LineId, Qt::Unchecked);
            }
            Press(*d, platform::kIdOk);
            // OK may start work of its own before the dialog closes, so the result is read only
            // once the dialog is hidden.
            WaitFor([d] { return !d->isVisible(); });
            return d->result();
        };
        // Comparing the number of windows tells a new plan from an old one that is still active.
        // Without it, a cancelled dialog would hand back the previous document as if it had just
        // been made.
        const int before = PlanWindowCount();
        Command(ID_FILE_NEW);
        env.dialogAnswer = nullptr;
        Pump();
        return PlanWindowCount() > before ? ActiveDoc() : nullptr;
    }

    void OpenAddDialog() {
        // The hook stands in for the popup menu: it returns the chosen command without showing
        // anything. It is set back to 0 afterwards, so a later right click picks nothing.
        env.hooks->popupMenu = [](const platform::PopupMenuRequest&) { return ID_ADD_PRODUCTION; };
        const QRect where = Tree()->visualItemRect(Tree()->RootItem());
        // visualItemRect gives viewport coordinates, so the click has to go to the viewport and
        // not to the tree widget itself.
        QTest::mouseClick(Tree()->viewport(), Qt::RightButton, {}, where.center());
        env.hooks->popupMenu = [](const platform::PopupMenuRequest&) { return 0; };
    }

    // Add Production from the database: ID, name, minimum, maximum typed, box checked.
    void AddFromDatabase(const QString& id, const QString& name, const QString& minimum = QStringLiteral("0"),
                         const QString& maximum = QStringLiteral("0")) {
        OpenAddDialog();
        CDLGAddProduction& dialog = AddDialog();
        Type(dialog, 1010, id);
        Type(dialog, 1015, name);
        Type(dialog, 1011, minimum);
        Type(dialog, 1012, maximum);
        Press(dialog, 1018);
        Press(dialog, platform::kIdOk);
        // The lookup runs in the background after OK, so the plan and the messages may be looked
        // at only after this wait. A failing QVERIFY leaves just this helper: the test is marked
        // as failed, but the calling function carries on with its next line.
        QVERIFY(WaitForWork(dialog.Task()));
        Pump();
    }

    // The enabled state is brought up to date by UpdateCommandUi, not by the change itself.
    // Reading the action without that call could return the state from before a solve or an edit.
    bool PublishEnabled() {
        Pump();
        Frame().UpdateCommandUi();
        return Frame().ActionFor(ID_PLAN_PUBLISH)->isEnabled();
    }

    // Publishes through the dialog as shown; the dialog's period is left as it comes.
    void Publish(QString* periodShown = nullptr) {
        // The pointer is captured by value and may be null, which means the caller does not need
        // the period. The period is read before OK is pressed, so it is the one the dialog
        // proposed.
        env.dialogAnswer = [periodShown](QDialog& shown) {
            auto* d = qobject_cast<CDLGPublish*>(&shown);
            if (!d) return platform::kIdCancel;
            if (periodShown)
                *periodShown = d->ControlAs<QDateEdit>(CDLGPublish::IDC_PERIOD)->date().toString(Qt::ISODate);
            Press(*d, platform::kIdOk);
            // Publishing goes on after the press, and the dialog hides when it is done. Reading
            // the result earlier could catch it still undecided.
            WaitFor([d] { return !d->isVisible(); });
            return d->result();
        };
        Command(ID_PLAN_PUBLISH);
        env.dialogAnswer = nullptr;
    }
};

// The socket folder of the PostgreSQL server that the ctest fixture started.
QString PostgresFolder() {
    // With the variable unset the file name is empty, the open fails and the result is an empty
    // string. The caller treats that as a missing server. The text is trimmed so that a line end
    // in the record does not become part of the folder name.
    QFile record(qEnvironmentVariable("TARNWICK_TEST_PG_RECORD"));
    if (!record.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(record.readAll()).trimmed();
}

// Any week the demo data offers: the latest period that holds the date asked for.
QDate DemoWeek() { return QDate::currentDate(); }

}  // namespace

class DatabaseTest : public QObject {
    Q_OBJECT
private slots:
    void choiceIsStoredWithoutAnyPassword_data();
    void choiceIsStoredWithoutAnyPassword();
    void settingsDialogCreatesTestsAndKeepsTheChoice();
    void newPlanLoadsTheCheckedLinesOfThePeriod();
    void newPlanWithoutADatabaseGetsDemoDataAndSaysWhere();
    void addProductionTakesItsDataFromTheDatabase();
    void historyDataShowsTableAndChartAndCopies();
    void publishFollowsTheSolveAndSaysWhatWasWritten();
    void aServerThatNeverAnswersLeavesTheWindowFree();
    void aPasswordIsAskedForAndKeptForTheRunOnly();
    void settingsRefuseWhatLibpqCannotReadAndKeepTheTimeLimit();
    void aServerThatStopsAnsweringIsGivenUpAfterTheSetLimit();
    void theProgressLineShowsHowFarTheWorkHasCome();
};

void DatabaseTest::choiceIsStoredWithoutAnyPassword_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("password");  // null: none was typed
    // As libpq reads them: a "?" in the password, a key percent-encoded.
    QTest::newRow("question mark") << "postgresql://planner2:Qu?ery-77@127.0.0.1:55437/plant"
                                   << "postgresql://planner2@127.0.0.1:55437/plant" << "Qu?ery-77";
    QTest::newRow("encoded key") << "postgresql://planner@db/plant?%70assword=Se%63ret&sslmode=require"
                                 << "postgresql://planner@db/plant?sslmode=require" << "Secret";
    QTest::newRow("encoded key later") << "postgresql://planner@db/plant?sslmode=require&pass%77ord=s3cret"
                                       << "postgresql://planner@db/plant?sslmode=require" << "s3cret";
    QTest::newRow("user and password") << "postgresql://planner:s%40cret@db:5433/plant"
                                       << "postgresql://planner@db:5433/plant" << "s@cret";
    QTest::newRow("no host") << "postgres://planner:pw@/plant?host=/run/pg" << "postgres://planner@/plant?host=/run/pg"
                             << "pw";
    QTest::newRow("parameter") << "postgresql:///plant?sslmode=require&password=pw&host=/s"
                               << "postgresql:///plant?sslmode=require&host=/s" << "pw";
    QTest::newRow("keyword form") << "host=db password='a b' dbname=plant" << "host=db dbname=plant" << "a b";
    // What libpq cannot read is not kept at all: any of it may be the password.
    QTest::newRow("not readable") << "postgresql://planner:Secret77@[::1/plant" << "" << QString();
    QTest::newRow("none") << "postgresql:///?service=plant" << "postgresql:///?service=plant" << QString();
}

void DatabaseTest::choiceIsStoredWithoutAnyPassword() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, password);
    TestEnvironment env;
    std::optional<QString> taken;
    QCOMPARE(UriWithoutPassword(typed, &taken), stored);
    QCOMPARE(taken.has_value(), !password.isNull());
    if (taken) QCOMPARE(*taken, password);
    StoreDatabaseChoice({DatabaseChoice::Kind::PostgreSQL, QStringLiteral("/kept.sqlite"), typed});
    const DatabaseChoice back = StoredDatabaseChoice();
    QCOMPARE(back.kind, DatabaseChoice::Kind::PostgreSQL);
    QCOMPARE(back.postgresUri, stored);
    QCOMPARE(back.sqliteFile, QStringLiteral("/kept.sqlite"));
    // Nothing of the password is in the settings file.
    QFile settings(platform::OpenSettings()->fileName());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    QVERIFY(text.contains("kept.sqlite"));
    if (!password.isNull()) QVERIFY(!text.contains(password.toUtf8()));
    QVERIFY(!text.contains("cret"));
}

void DatabaseTest::settingsDialogCreatesTestsAndKeepsTheChoice() {
    TestEnvironment env;
    const QString file = env.Path(QStringLiteral("made here.sqlite"));
    QStringList statuses;
    env.dialogAnswer = [&](QDialog& shown) {
        auto& d = static_cast<CDLGDatabaseSettings&>(shown);
        // Nothing chosen yet: no database, the file and URI entries off.
        statuses << QString::number(d.IsChecked(CDLGDatabaseSettings::IDC_NO_DATABASE))
                 << QString::number(d.Control(CDLGDatabaseSettings::IDC_SQLITE_FILE)->isEnabled());
        Press(d, CDLGDatabaseSettings::IDC_SQLITE);
        // Set before the press, because the button asks for a file name and the environment
        // answers with this one.
        env.nextFileName = file;
        Press(d, CDLGDatabaseSettings::IDC_CREATE_DEMO);
        if (!WaitForWork(d.Task())) return platform::kIdCancel;
        statuses << StatusOf(d.ProgressLine()) << d.ControlText(CDLGDatabaseSettings::IDC_SQLITE_FILE);
        // Test Connection on a file that is not there names it.
        Type(d, CDLGDatabaseSettings::IDC_SQLITE_FILE, env.Path(QStringLiteral("missing.sqlite")));
        Press(d, CDLGDatabaseSettings::IDC_TEST_CONNECTION);
        if (!WaitForWork(d.Task())) return platform::kIdCancel;
        statuses << StatusOf(d.ProgressLine());
        Type(d, CDLGDatabaseSettings::IDC_SQLITE_FILE, file);
        Press(d, CDLGDatabaseSettings::IDC_TEST_CONNECTION);
        if (!WaitForWork(d.Task())) return platform::kIdCancel;
        statuses << StatusOf(d.ProgressLine());
        Press(d, platform::kIdOk);
        return d.result();
    };
    CDLGDatabaseSettings dialog;
    QCOMPARE(dialog.DoModal(), platform::kIdOk);
    // Checked before any entry is used by position. The list holds two states of the untouched
    // dialog, the status and file name after creation, the status for the missing file, and the
    // status for the good one. A wait that timed out would have left it shorter.
    QCOMPARE(statuses.size(), 6);
    QCOMPARE(statuses[0], QStringLiteral("1"));
    QCOMPARE(statuses[1], QStringLiteral("0"));
    QVERIFY(QFileInfo::exists(file));
    QCOMPARE(statuses[3], file);
    // What was found: the tables, the periods and the demo plan's 10 productions.
    for (int at : {2, 5}) {
        QVERIFY2(statuses[at].contains(QStringLiteral("10 productions")), qPrintable(statuses[at]));
        QVERIFY2(statuses[at].contains(QStringLiteral("period")), qPrintable(statuses[at]));
    }
    QVERIFY2(statuses[4].contains(QStringLiteral("missing.sqlite")), qPrintable(statuses[4]));
    QVERIFY(env.messages.isEmpty());
    // The extra parentheses are needed: the preprocessor would otherwise take the commas inside
    // the braces as separators between macro arguments.
    QCOMPARE(StoredDatabaseChoice(), (DatabaseChoice{DatabaseChoice::Kind::SQLite, file, {}}));

    // A second creation on the same file changes nothing and says so.
    env.dialogAnswer = [&](QDialog& shown) {
        auto& d = static_cast<CDLGDatabaseSettings&>(shown);
        statuses.clear();
        // The same dialog object is shown a second time. The SQLite button has to be on, which
        // shows that opening the dialog reads the stored choice again.
        statuses << QString::number(d.IsChecked(CDLGDatabaseSettings::IDC_SQLITE));
        env.nextFileName = file;
        Press(d, CDLGDatabaseSettings::IDC_CREATE_DEMO);
        if (!WaitForWork(d.Task())) return platform::kIdCancel;
        statuses << StatusOf(d.ProgressLine());
        // A URI typed with its password: kept without it, the password for this run.
        Press(d, CDLGDatabaseSettings::IDC_POSTGRESQL);
        Type(d, CDLGDatabaseSettings::IDC_POSTGRESQL_URI, QStringLiteral("postgresql://planner:pw@localhost/plant"));
        Press(d, platform::kIdOk);
        return d.result();
    };
    QCOMPARE(dialog.DoModal(), platform::kIdOk);
    QCOMPARE(statuses[0], QStringLiteral("1"));
    QVERIFY2(statuses[1].contains(QStringLiteral("already")), qPrintable(statuses[1]));
    QCOMPARE(StoredDatabaseChoice().postgresUri, QStringLiteral("postgresql://planner@localhost/plant"));
    // The password is looked up by the URI without it, which is the text the settings hold.
    QCOMPARE(SessionPassword(QStringLiteral("postgresql://planner@localhost/plant")), std::optional<QString>("pw"));
    QCOMPARE(env.messages, QStringList{CDLGDatabaseSettings::kPasswordTakenOut});
    // The password belongs to the running process and not to the dialog or the environment, so it
    // would still be there for the tests that follow.
    ForgetSessionPassword(QStringLiteral("postgresql://planner@localhost/plant"));

    // Cancel keeps nothing.
    env.dialogAnswer = [&](QDialog& shown) {
        // A different kind is picked and then cancelled. The stored kind must still be PostgreSQL
        // from the step before, so pressing the button alone stores nothing.
        Press(shown, CDLGDatabaseSettings::IDC_NO_DATABASE);
        Press(shown, platform::kIdCancel);
        return static_cast<QDialog&>(shown).result();
    };
    QCOMPARE(dialog.DoModal(), platform::kIdCancel);
    QCOMPARE(StoredDatabaseChoice().kind, DatabaseChoice::Kind::PostgreSQL);
}

void DatabaseTest::newPlanLoadsTheCheckedLinesOfThePeriod() {
    Fixture fx;
    QStringList listed;
    CTarnwickDoc* doc = fx.NewFromDatabase(DemoWeek(), {QStringLiteral("1002"), QStringLiteral("1007")}, &listed);
    QVERIFY(doc);
    // Every production of the period was offered, checked; the plan holds the checked ones.
    QCOMPARE(listed.size(), 10);
    // Ten lines are offered and two are unchecked, which leaves eight productions. The tree must
    // show the same eight below its root.
    QCOMPARE(doc->plan.productions.count, 8);
    QVERIFY(!doc->plan.productions.FindById(u"1002"));
    QVERIFY(doc->plan.productions.FindById(u"1001"));
    QCOMPARE(doc->plan.productions.FindById(u"1001")->ingredients.count, 15);
    QCOMPARE(doc->plan.materials.count, 15);
    QVERIFY(doc->databasePeriod.isValid());
    QVERIFY(doc->databasePeriod <= DemoWeek());
    // The period has to start on the day asked for or at most six days earlier. If the day asked
    // for is the 10th, a start from the 4th to the 10th passes and the 3rd does not.
    QVERIFY(doc->databasePeriod > DemoWeek().addDays(-7));
    // Named as every new plan is.
    const QDate today = DemoWeek();
    // The name typed in the dialog is followed by the date asked for, as month, day and year
    // without leading zeros: the fifth of March gives "Week 3-5-" and then the year.
    QCOMPARE(ToQString(doc->plan.name),
             QStringLiteral("Week %1-%2-%3").arg(today.month()).arg(today.day()).arg(today.year()));
    QCOMPARE(fx.Tree()->RootItem()->childCount(), 8);
    QVERIFY(fx.env.messages.isEmpty());

    // A date long before any period: the dialog says so and makes no plan.
    QStringList statuses;
    fx.env.dialogAnswer = [&](QDialog& shown) {
        auto* d = qobject_cast<CDLGPERIOD*>(&shown);
        d->ControlAs<QDateEdit>(CDLGPERIOD::IDC_START_DATE)->setDate(QDate(1990, 1, 1));
        Press(*d, CDLGPERIOD::IDC_FROM_DATABASE);
        WaitForWork(d->Task());
        statuses << StatusOf(d->ProgressLine()) << QString::number(d->Lines()->topLevelItemCount());
        // OK reads the period again rather than making a plan of nothing.
        Press(*d, platform::kIdOk);
        WaitForWork(d->Task());
        // The dialog must still be open after OK, so this is expected to be 1. The Cancel below is
        // what lets the command return.
        statuses << QString::number(d->isVisible());
        Press(*d, platform::kIdCancel);
        return d->result();
    };
    const int windows = fx.PlanWindowCount();
    fx.Command(ID_FILE_NEW);
    AppFixture::Pump();
    QCOMPARE(fx.PlanWindowCount(), windows);
    QCOMPARE(statuses.size(), 3);
    QVERIFY2(statuses[0].contains(QStringLiteral("1990-01-01")) || statuses[0].contains(QStringLiteral("period")),
             qPrintable(statuses[0]));
    QCOMPARE(statuses[1], QStringLiteral("0"));
    QCOMPARE(statuses[2], QStringLiteral("1"));
}

void DatabaseTest::newPlanWithoutADatabaseGetsDemoDataAndSaysWhere() {
    // The plain fixture stores no database choice, which is the case under test.
    AppFixture fx;
    QString notice;
    // Starts as true so that the check below fails if the hook never ran.
    bool linesShown = true;
    fx.env.dialogAnswer = [&](QDialog& shown) {
        auto* d = qobject_cast<CDLGPERIOD*>(&shown);
        Press(*d, CDLGPERIOD::IDC_FROM_DATABASE);
        // Read straight after the press, with no wait: with no database there is no work to wait
        // for, and the notice must already be there.
        notice = StatusOf(d->ProgressLine());
        linesShown = d->Lines()->isEnabled();
        Press(*d, platform::kIdOk);
        return d->result();
    };
    fx.Command(ID_FILE_NEW);
    AppFixture::Pump();
    QVERIFY(fx.ActiveDoc());
    QCOMPARE(notice, CDLGPERIOD::kNoDatabaseNotice);
    QVERIFY(notice.contains(QStringLiteral("Plan > Database Settings...")));
    QVERIFY(!linesShown);
    QCOMPARE(fx.ActiveDoc()->plan.productions.count, 10);
    QCOMPARE(fx.ActiveDoc()->plan.materials.count, 15);
    // An invalid period marks a plan that did not come from a database.
    QVERIFY(!fx.ActiveDoc()->databasePeriod.isValid());
}

void DatabaseTest::addProductionTakesItsDataFromTheDatabase() {
    Fixture fx;
    // Production 1003 is left out of the new plan so that it can be added afterwards without
    // counting as a duplicate.
    QVERIFY(fx.NewFromDatabase(DemoWeek(), {QStringLiteral("1003")}));
    // As the database has it for the plan's period, whatever was typed for the bounds.
    tarnwick::Production expected;
    {
        DatabaseCancel cancel;
        // Reads the same production directly, past the dialogs, for the period the plan was loaded
        // from. The expected values therefore follow the demo data and need no fixed numbers here.
        const RetrievedProduction straight =
            plant::RetrieveProduction(plant::CurrentTarget(), QStringLiteral("1003"), fx.ActiveDoc()->databasePeriod, cancel);
        QVERIFY(straight.found && straight.hasLimits);
        expected.price = straight.production->price;
        expected.cost = straight.production->cost;
        expected.minimum = straight.production->minimum;
        expected.maximum = straight.production->maximum;
    }
    fx.AddFromDatabase(QStringLiteral("1003"), QStringLiteral("Back again"), QStringLiteral("0"), QStringLiteral("0"));
    QVERIFY2(fx.env.messages.isEmpty(), qPrintable(fx.env.messages.join('\n')));
    const tarnwick::Production* added = fx.Plan().productions.FindById(u"1003");
    QVERIFY(added);
    QCOMPARE(ToQString(added->name), QStringLiteral("Back again"));
    QCOMPARE(added->price, expected.price);
    QCOMPARE(added->cost, expected.cost);
    QCOMPARE(added->minimum, expected.minimum);
    QCOMPARE(added->maximum, expected.maximum);
    QCOMPARE(added->ingredients.count, 15);
    // The label is built from the typed name and the bounds from the database, not the zeros that
    // were typed: with bounds 5 and 20 it would read "Back again[5,20]".
    QCOMPARE(ToQString(added->label), QStringLiteral("Back again[%1,%2]").arg(expected.minimum).arg(expected.maximum));
    QVERIFY(!fx.AddDialog().isVisible());

    // An ID the database lacks, with quotes and SQL in it: a clear message, nothing added.
    const int productions = fx.Plan().productions.count;
    const QString odd = QStringLiteral("X'; DROP TABLE productions;--");
    fx.AddFromDatabase(odd, QStringLiteral("Nothing"));
    QCOMPARE(fx.env.messages, QStringList{platform::FormatMessage(CDLGAddProduction::kNotInDatabase, odd)});
    QCOMPARE(fx.Plan().productions.count, productions);
    // After a failed lookup the dialog stays open, whereas the successful one above closed it.
    QVERIFY(fx.AddDialog().isVisible());
    // The tables are still there: the ID was data.
    fx.AddFromDatabase(QStringLiteral("1003"), QStringLiteral("Twice"));
    QCOMPARE(fx.env.messages.size(), 2);
    QCOMPARE(fx.env.messages[1], QStringLiteral("This production is already in the plan."));
}

void DatabaseTest::historyDataShowsTableAndChartAndCopies() {
    Fixture fx;
    QVERIFY(fx.NewPlan());
    fx.OpenAddDialog();
    // The spaces around the ID are deliberate: the history dialog must show it trimmed, as checked
    // below.
    Type(fx.AddDialog(), 1010, QStringLiteral(" 1001 "));
    QStringList seen;
    QString copied;
    int rows = 0, points = 0;
    fx.env.dialogAnswer = [&](QDialog& shown) {
        auto* d = qobject_cast<CDLG_HISTORYDATA*>(&shown);
        // No button is pressed before this wait, as opening the dialog already starts the first
        // read.
        if (!d || !WaitForWork(d->Task())) return platform::kIdCancel;
        const auto* list = d->ControlAs<QTreeWidget>(CDLG_HISTORYDATA::IDC_HISTORY_LIST);
        seen << d->ControlText(CDLG_HISTORYDATA::IDC_PRODUCTION_ID)
             << d->ControlAs<QDateEdit>(CDLG_HISTORYDATA::IDC_FROM_DATE)->date().toString(Qt::ISODate)
             << d->ControlAs<QDateEdit>(CDLG_HISTORYDATA::IDC_TO_DATE)->date().toString(Qt::ISODate);
        rows = list->topLevelItemCount();
        points = static_cast<int>(d->MadeSeries()->count());
        if (rows > 0) {
            const QTreeWidgetItem* first = list->topLevelItem(0);
            for (int column = 0; column < 5; ++column) seen << first->text(column);
        }
        // Copied before the range is changed, so the clipboard holds the rows counted above.
        Press(*d, CDLG_HISTORYDATA::IDC_COPY);
        copied = QGuiApplication::clipboard()->text();
        // Another range: none of it is in the history.
        d->ControlAs<QDateEdit>(CDLG_HISTORYDATA::IDC_FROM_DATE)->setDate(QDate(1990, 1, 1));
        d->ControlAs<QDateEdit>(CDLG_HISTORYDATA::IDC_TO_DATE)->setDate(QDate(1990, 12, 31));
        Press(*d, CDLG_HISTORYDATA::IDC_SHOW);
        WaitForWork(d->Task());
        seen << QString::number(list->topLevelItemCount()) << StatusOf(d->ProgressLine());
        Press(*d, platform::kIdOk);
        return d->result();
    };
    Press(fx.AddDialog(), 1035);
    // Three header values, five columns of the first row, then the row count and status of the
    // second range make ten. With no rows in the first range there would be only five entries, and
    // the positions used below would be wrong.
    QVERIFY(seen.size() >= 10);
    QCOMPARE(seen[0], QStringLiteral("1001"));
    QCOMPARE(seen[1], QDate::currentDate().addDays(-364).toString(Qt::ISODate));
    QCOMPARE(seen[2], QDate::currentDate().toString(Qt::ISODate));

    // The rows are the database's, in date order; the chart has a point for each.
    DatabaseCancel cancel;
    const History straight = plant::ReadHistory(plant::CurrentTarget(), QStringLiteral("1001"),
                                                QDate::currentDate().addDays(-364), QDate::currentDate(), cancel);
    QVERIFY(straight.Ok());
    // The range spans 364 days, or 52 weeks, so one period a week gives at least 50 rows. The
    // limit also keeps the comparisons below from passing on two empty lists.
    QVERIFY(straight.rows.size() >= 50);
    QCOMPARE(rows, static_cast<int>(straight.rows.size()));
    QCOMPARE(points, rows);
    const HistoryRow& first = straight.rows.front();
    // The last column is worked out and not stored: a price of 12.50 and a cost of 8.25 show as
    // 4.25. Each number has two decimals.
    QCOMPARE(seen.mid(3, 5), (QStringList{first.periodStart.toString(Qt::ISODate), QString::number(first.made, 'f', 2),
                                          QString::number(first.price, 'f', 2), QString::number(first.cost, 'f', 2),
                                          QString::number(first.price - first.cost, 'f', 2)}));
    const QStringList lines = copied.split(u'\n', Qt::SkipEmptyParts);
    // One line for the headings and one for each row. Empty parts are skipped in the split, so a
    // line end after the last row does not count as another line.
    QCOMPARE(lines.size(), rows + 1);
    QCOMPARE(lines[0], QStringLiteral("Period\tMade\tPrice\tCost\tUnit Profit"));
    QCOMPARE(lines[1], seen.mid(3, 5).join(u'\t'));
    QCOMPARE(seen[8], QStringLiteral("0"));
    QVERIFY2(seen[9].contains(QStringLiteral("no history")), qPrintable(seen[9]));
    // Nothing reached the plan or the production being added.
    QCOMPARE(fx.Plan().productions.count, 0);
    QVERIFY(fx.AddDialog().isVisible());
}

void DatabaseTest::publishFollowsTheSolveAndSaysWhatWasWritten() {
    Fixture fx;
    CTarnwickDoc* doc = fx.NewFromDatabase(DemoWeek());
    QVERIFY(doc);
    QVERIFY(!fx.PublishEnabled());
    QVERIFY(fx.Command(ID_PLAN_SOLVE));
    // The solve runs on after the command returns, so its state is polled while events are
    // handled.
    QTRY_VERIFY_WITH_TIMEOUT(PlanSolveSession::Find(*doc)->GetState() == PlanSolveSession::State::Solved, 60000);
    // Being solved and having a plan are separate facts, and only a result with a plan gives
    // something to publish.
    QVERIFY(PlanSolveSession::Find(*doc)->Result().hasPlan);
    QVERIFY(fx.PublishEnabled());

    QString period;
    fx.Publish(&period);
    // The dialog proposes the period the plan was loaded from.
    QCOMPARE(period, doc->databasePeriod.toString(Qt::ISODate));
    QCOMPARE(fx.env.messages.size(), 1);
    const QString written = fx.env.messages[0];
    QVERIFY2(written.startsWith(QStringLiteral("Published 10 productions of plan \"%1\" for the period starting %2")
                                    .arg(ToQString(doc->plan.name), period)),
             qPrintable(written));
    QCOMPARE(fx.env.messageRequests[0].icon, platform::MessageIcon::Information);
    // Publishing again replaces the rows the first one wrote.
    fx.Publish();
    QCOMPARE(fx.env.messages.size(), 2);
    // The ten rows are those written by the first publication, so the count shows that they were
    // replaced and not added to.
    QVERIFY2(fx.env.messages[1].contains(QStringLiteral("10 earlier rows")), qPrintable(fx.env.messages[1]));

    // A change to the plan puts the result out of date: nothing to publish until it is solved again.
    doc->plan.productions.head->maximum += 1;
    // The maximum is changed directly in the plan, which tells nobody. Setting the flag is what
    // announces the change and makes the earlier result out of date.
    doc->SetModifiedFlag(true);
    QVERIFY(!fx.PublishEnabled());
}

void DatabaseTest::aServerThatNeverAnswersLeavesTheWindowFree() {
    TestEnvironment env;
    // Takes the connection and never says a word.
    QTcpServer silent;
    // No port is given, so the system picks a free one. The URI below has to be built after this
    // call to name it.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    // The accepted sockets are children of the server and stay open as long as it does. The client
    // sees neither an answer nor a closed connection, so only its own time limit can end the
    // attempt.
    connect(&silent, &QTcpServer::newConnection, &silent, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection()) held << socket;
    });
    const QString uri = QStringLiteral("postgresql://planner@127.0.0.1:%1/plant").arg(silent.serverPort());
    StoreDatabaseChoice({DatabaseChoice::Kind::PostgreSQL, {}, uri});

    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, &ticker, [&] { ++ticks; });
    // In the 500 ms wait below a 20 ms timer can fire about 25 times. Asking for more than 10
    // leaves room for a slow machine.
    ticker.start(20);
    QStringList seen;
    qint64 gaveUpAfterMs = 0;
    env.dialogAnswer = [&](QDialog& shown) {
        auto& d = static_cast<CDLGDatabaseSettings&>(shown);
        Press(d, CDLGDatabaseSettings::IDC_TEST_CONNECTION);
        // The work runs while the window goes on: its timers fire, Cancel is there.
        QTest::qWait(500);
        seen << QString::number(d.Task().IsRunning()) << QString::number(ticks > 10)
             << QString::number(d.ProgressLine()->Bar()->isVisible())
             << QString::number(d.ProgressLine()->CancelButton()->isVisible());
        d.ProgressLine()->CancelButton()->click();
        // Read right after the click, with no wait: cancelling has to show at once, even though
        // the server is still silent.
        seen << QString::number(d.Task().IsRunning()) << StatusOf(d.ProgressLine());
        // Left alone, it gives up after 10 s with a message.
        QElapsedTimer clock;
        clock.start();
        Press(d, CDLGDatabaseSettings::IDC_TEST_CONNECTION);
        // The limit lies well above the expected 10 s, so an attempt that runs on too long is
        // measured and reported by the check on the elapsed time.
        WaitFor([&] { return !d.Task().IsRunning(); }, 20000);
        gaveUpAfterMs = clock.elapsed();
        seen << StatusOf(d.ProgressLine());
        Press(d, platform::kIdCancel);
        return d.result();
    };
    CDLGDatabaseSettings dialog;
    dialog.DoModal();
    QCOMPARE(seen.mid(0, 6), (QStringList{"1", "1", "1", "1", "0", "Cancelled."}));
    QVERIFY2(gaveUpAfterMs >= 9000 && gaveUpAfterMs < 15000, qPrintable(QString::number(gaveUpAfterMs)));
    QVERIFY2(!seen[6].isEmpty() && seen[6] != QStringLiteral("Cancelled."), qPrintable(seen[6]));
    // A cancelled task already reads as not running, so its state says nothing about work still
    // ending in the background. This waits for that work before the server and the environment go
    // away.
    QVERIFY(DatabaseTask::WaitForAllWork(15000));
}

void DatabaseTest::aPasswordIsAskedForAndKeptForTheRunOnly() {
    const QString folder = PostgresFolder();
    QVERIFY2(!folder.isEmpty(), "No PostgreSQL test server: run the test through ctest, whose fixture starts one "
                                "(the package postgresql, which scripts/install-deps.sh installs).");
    TestEnvironment env;
    // The server's one user that signs in with a password.
    const QString uri = QStringLiteral("postgresql://tarnwick_password@/postgres?host=%1").arg(folder);
    StoreDatabaseChoice({DatabaseChoice::Kind::PostgreSQL, {}, uri});
    // Answers for the password prompts, used in order. Three connection tests follow but only two
    // answers are given: the first is refused, the second is accepted, and the third test must get
    // by without asking.
    env.textAnswers = {QStringLiteral("wrong-password"), QStringLiteral("right-password")};
    QStringList statuses;
    env.dialogAnswer = [&](QDialog& shown) {
        auto& d = static_cast<CDLGDatabaseSettings&>(shown);
        for (int i = 0; i < 3; ++i) {
            Press(d, CDLGDatabaseSettings::IDC_TEST_CONNECTION);
            if (!WaitFor([&d] { return !d.Task().IsRunning(); })) return platform::kIdCancel;
            statuses << StatusOf(d.ProgressLine());
        }
        Press(d, platform::kIdOk);
        return d.result();
    };
    CDLGDatabaseSettings dialog;
    QCOMPARE(dialog.DoModal(), platform::kIdOk);
    // Asked twice: the wrong password was not kept, the right one was.
    QCOMPARE(env.textLabels.size(), 2);
    QVERIFY(env.textLabels[0].contains(uri));
    QCOMPARE(statuses.size(), 3);
    QVERIFY2(statuses[0].contains(QStringLiteral("password")), qPrintable(statuses[0]));
    // An empty database: exactly what it lacks.
    for (int at : {1, 2}) QVERIFY2(statuses[at].contains(QStringLiteral("productions")), qPrintable(statuses[at]));
    QCOMPARE(SessionPassword(uri), std::optional<QString>(QStringLiteral("right-password")));
    QFile settings(platform::OpenSettings()->fileName());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    // This is the user name, not a password. Finding it shows that the URI was saved and that the
    // right file is being read.
    QVERIFY(settings.readAll().contains("tarnwick_password@"));
    // The first readAll left the position at the end of the file. Without going back, the next
    // read would return nothing and the check for the password would pass whatever the file holds.
    settings.seek(0);
    QVERIFY(!settings.readAll().contains("right-password"));
    ForgetSessionPassword(uri);
}

void DatabaseTest::settingsRefuseWhatLibpqCannotReadAndKeepTheTimeLimit() {
    TestEnvironment env;
    QStringList shown;
    env.dialogAnswer = [&](QDialog& dialog) {
        auto& d = static_cast<CDLGDatabaseSettings&>(dialog);
        Press(d, CDLGDatabaseSettings::IDC_POSTGRESQL);
        shown << d.ControlText(CDLGDatabaseSettings::IDC_TIMEOUT);
        for (const auto& [uri, timeout] : std::vector<std::pair<QString, QString>>{
                 {QStringLiteral("postgresql://planner:Secret77@[::1/plant"), QStringLiteral("60")},
                 {QStringLiteral("plant.sqlite"), QStringLiteral("60")},
                 {QStringLiteral("postgresql://planner@db/plant"), QStringLiteral("0")},
                 {QStringLiteral("postgresql://planner@db/plant"), QStringLiteral("a minute")}}) {
            Type(d, CDLGDatabaseSettings::IDC_POSTGRESQL_URI, uri);
            Type(d, CDLGDatabaseSettings::IDC_TIMEOUT, timeout);
            Press(d, platform::kIdOk);
        }
        shown << QString::number(d.isVisible());
        Type(d, CDLGDatabaseSettings::IDC_POSTGRESQL_URI, QStringLiteral("host=db dbname=plant password=Qu?ery-77"));
        Type(d, CDLGDatabaseSettings::IDC_TIMEOUT, QStringLiteral(" 5 "));
        Press(d, platform::kIdOk);
        return d.result();
    };
    CDLGDatabaseSettings dialog;
    QCOMPARE(dialog.DoModal(), platform::kIdOk);
    QCOMPARE(shown, (QStringList{QStringLiteral("60"), QStringLiteral("1")}));
    QCOMPARE(env.messages.size(), 5);
    QCOMPARE(env.messages[0], QStringLiteral("The PostgreSQL address is not valid: end of string reached when looking "
                                             "for matching \"]\" in IPv6 host address in URI: \"...\"."));
    QVERIFY2(env.messages[1].startsWith(QStringLiteral("This is not a PostgreSQL address")), qPrintable(env.messages[1]));
    QCOMPARE(env.messages[2], CDLGDatabaseSettings::kBadTimeout);
    QCOMPARE(env.messages[3], CDLGDatabaseSettings::kBadTimeout);
    QCOMPARE(env.messages[4], CDLGDatabaseSettings::kPasswordTakenOut);
    const DatabaseChoice stored = StoredDatabaseChoice();
    QCOMPARE(stored.postgresUri, QStringLiteral("host=db dbname=plant"));
    QCOMPARE(stored.timeoutSeconds, 5);
    QCOMPARE(plant::CurrentTarget().timeoutSeconds, 5);
    QCOMPARE(SessionPassword(stored.postgresUri), std::optional<QString>(QStringLiteral("Qu?ery-77")));
    ForgetSessionPassword(stored.postgresUri);
}

void DatabaseTest::aServerThatStopsAnsweringIsGivenUpAfterTheSetLimit() {
    const QString folder = PostgresFolder();
    QVERIFY2(!folder.isEmpty(), "No PostgreSQL test server: run the test through ctest, whose fixture starts one "
                                "(the package postgresql, which scripts/install-deps.sh installs).");
    TestEnvironment env;
    // The tables in a schema of their own, one of them held by another session: the
    // server answers nothing about it while the hold lasts.
    const std::string schema = "gui_" + std::to_string(QCoreApplication::applicationPid());
    const std::string server = "host=" + folder.toStdString() + " user=postgres dbname=tarnwick_tests";
    auto run = [](PGconn* conn, const std::string& sql) {
        PGresult* result = PQexec(conn, sql.c_str());
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        return ok;
    };
    PGconn* admin = PQconnectdb(server.c_str());
    QVERIFY(run(admin, "DROP SCHEMA IF EXISTS " + schema + " CASCADE; CREATE SCHEMA " + schema));
    const QString uri = QStringLiteral("postgresql://postgres@/tarnwick_tests?host=%1&options=-csearch_path%3D%2")
                            .arg(folder, QString::fromStdString(schema));
    {
        tarnwick::data::PlantDatabase db;
        QVERIFY(db.Open(uri.toStdString()) && db.Init(false));
    }
    PGconn* holder = PQconnectdb((server + " options=-csearch_path=" + schema).c_str());
    QVERIFY(run(holder, "BEGIN; LOCK TABLE production_limits IN ACCESS EXCLUSIVE MODE"));
    StoreDatabaseChoice({DatabaseChoice::Kind::PostgreSQL, {}, uri, 30});

    QString status;
    qint64 tookMs = 0;
    env.dialogAnswer = [&](QDialog& dialog) {
        auto& d = static_cast<CDLGDatabaseSettings&>(dialog);
        Type(d, CDLGDatabaseSettings::IDC_TIMEOUT, QStringLiteral("1"));
        QElapsedTimer clock;
        clock.start();
        Press(d, CDLGDatabaseSettings::IDC_TEST_CONNECTION);
        WaitFor([&] { return !d.Task().IsRunning(); }, 20000);
        tookMs = clock.elapsed();
        status = StatusOf(d.ProgressLine());
        Press(d, platform::kIdCancel);
        return d.result();
    };
    CDLGDatabaseSettings dialog;
    dialog.DoModal();
    run(holder, "COMMIT");
    PQfinish(holder);
    run(admin, "DROP SCHEMA " + schema + " CASCADE");
    PQfinish(admin);
    QCOMPARE(status, QStringLiteral("The server did not answer within 1 s."));
    QVERIFY2(tookMs >= 900 && tookMs < 10000, qPrintable(QString::number(tookMs)));
    QVERIFY(DatabaseTask::WaitForAllWork(15000));
}

// The stages that the plant database tells reach the progress line while the work
// runs, and the load of a plan tells them.
void DatabaseTest::theProgressLineShowsHowFarTheWorkHasCome() {
    DatabaseTask task;
    DatabaseProgressLine line;
    line.Watch(task);
    std::atomic<bool> release{false};
    task.Run<int>(
        QStringLiteral("Loading the plan..."),
        [&release](const DatabaseTask::CancelFlag& cancel) {
            cancel.Report("Reading ingredients", 65536);
            for (int i = 0; i < 3000 && !release; ++i) QThread::msleep(10);
            return 0;
        },
        [](int) {});
    QTRY_COMPARE_WITH_TIMEOUT(StatusOf(&line), QStringLiteral("Loading the plan... Reading ingredients: 65536 rows"),
                              10000);
    release = true;
    QTRY_VERIFY_WITH_TIMEOUT(!task.IsRunning(), 10000);
    QTest::qWait(600);
    QCOMPARE(StatusOf(&line), QString());

    TestEnvironment env;
    MakeDemoDatabase(env);
    DatabaseCancel cancel;
    const LoadedPlan loaded = plant::LoadPlan(plant::CurrentTarget(), DemoWeek(), {}, cancel);
    QVERIFY2(loaded.Ok(), qPrintable(loaded.failure));
    int ingredients = 0;
    for (const tarnwick::Production* p = loaded.plan->productions.head; p; p = p->next) ingredients += p->ingredients.count;
    QCOMPARE(cancel.TakeStage(), std::optional<QString>(QStringLiteral("Done: %1 rows").arg(ingredients)));
    QCOMPARE(cancel.TakeStage(), std::nullopt);
}

QTEST_MAIN(DatabaseTest)
#include "database_test.moc"

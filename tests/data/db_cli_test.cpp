// SPDX-License-Identifier: MIT
// tarnwick-cli db as a user runs it, on SQLite and on the test server.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "planfile/plan_file.h"
#include "planfile/plan_lock.h"
#include "run_cli.h"
#include "slow/child.h"
#include "test_database.h"

namespace tarnwick::testing {
namespace {

// Runs the db commands of tarnwick-cli through RunCli and checks the exit status, the printed text
// and what the database and folder hold afterwards. Tests built on this fixture run once on SQLite
// and once on PostgreSQL, each with a new TestDatabase whose Target is passed as the DATABASE
// argument. Commands must follow the user's order, init before load, history or publish. Status 0
// is success, 1 a failure, 2 a command line that cannot be accepted and 3 a plan that has no
// solution.
class DbCliTest : public ::testing::TestWithParam<Backend> {
protected:
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test works on a
    // database that is not ready.
    void SetUp() override { test_ = std::make_unique<TestDatabase>(GetParam());
        ASSERT_TRUE(test_->Ready()); }
    // The list is taken by value, so putting db in front leaves the caller's list alone: {"init",
    // target} runs as db init target.
    Result Cli(std::vector<std::string> args) {
        args.insert(args.begin(), "db");
        return RunCli(folder_, args);
    }

    // Passed to each RunCli call; plain names such as week.tkw in the arguments turn up in this
    // folder.
    TempFolder folder_;
    std::unique_ptr<TestDatabase> test_;
};

TEST_P(DbCliTest, InitLoadHistoryPublish) {
    const std::string db = test_->Target();
    Result r = Cli({"init", db, "--demo"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("with demo data: 10 productions, 9 weekly periods"), std::string::npos) << r.out;
    r = Cli({"init", db});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "The database already has the tables; nothing was changed.\n");

    const std::string today = test_->Scalar("SELECT max(period_start) FROM production_history");
    r = Cli({"load", db, "--period", today, "week.tkw", "--productions", "1001,1002"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("into week.tkw: 2 productions, 15 materials."), std::string::npos) << r.out;
    Plan plan;
    ASSERT_EQ(ReadPlanFile(plan, folder_.FileText("week.tkw")), ReadOutcome::Read);
    EXPECT_EQ(plan.productions.count, 2);
    EXPECT_TRUE(LooksLikeAWorkbook(folder_.File("week.xml")));

    r = Cli({"history", db, "--production", "1001", "--from", today, "--to", today, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("{\"production\": \"1001\", \"history\": [{\"periodStart\": \"" + today +
                                  "\", \"made\": "))
        << r.out;
    EXPECT_TRUE(r.out.ends_with("}]}\n")) << r.out;
    r = Cli({"history", db, "--production", "1001", "--to", today, "--csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("periodStart,made,price,cost\r\n")) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1 + 52);

    // The plan loaded a week later publishes for that week; once more replaces it.
    r = Cli({"publish", db, "week.tkw", "--period", today});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Published plan \"week\" for the period " + today), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(": 2 rows written, 0 earlier rows replaced."), std::string::npos) << r.out;
    r = Cli({"publish", db, "week.tkw", "--period", today});
    EXPECT_NE(r.out.find(": 2 rows written, 2 earlier rows replaced."), std::string::npos) << r.out;
    EXPECT_EQ(test_->Scalar("SELECT count(*) FROM planned_production"), "2");

    // A day past the last period is in none: nothing is loaded or published for it.
    for (const std::string command : {"load", "publish"}) {
        r = command == "load" ? Cli({"load", db, "--period", "2099-06-01", "later.tkw"})
                              : Cli({"publish", db, "week.tkw", "--period", "2099-06-01"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.starts_with("The date 2099-06-01 is after the last period, which starts ")) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(folder_.File("later.tkw")));
    EXPECT_EQ(test_->Scalar("SELECT count(*) FROM planned_production"), "2");
}

// The minimum of 10 units needs 10 * 5 = 50 of material 1, and only 1 is available, so no numbers
// can satisfy the plan.
TEST_P(DbCliTest, AnImpossiblePlanPublishesNothingAndSaysWhy) {
    ASSERT_EQ(Cli({"init", test_->Target(), "--demo"}).status, 0);
    Plan plan;
    auto* m = new Material;
    m->id = u"1";
    m->name = u"M1";
    m->available = 1;
    plan.materials.Add(m);
    auto* p = new Production;
    p->id = u"1001";
    p->name = u"P1001";
    p->minimum = 10;
    p->maximum = 20;
    // The ingredient is a separate object tied to the plan's material by the shared ID 1. The
    // demand of 5 per unit sits here, the stock on the other one.
    auto* i = new Material;
    i->id = u"1";
    i->name = u"M1";
    i->amountPerUnit = 5;
    p->ingredients.Add(i);
    plan.productions.Add(p);
    ASSERT_TRUE(WritePlanFile(plan, folder_.FileText("impossible.tkw")));
    // Any period in the limits table will do; the failure must come from the plan and not from an
    // unknown period.
    const std::string period = test_->Scalar("SELECT min(period_start) FROM production_limits");
    const Result r = Cli({"publish", test_->Target(), "impossible.tkw", "--period", period});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.err.starts_with("No plan is possible:")) << r.err;
    EXPECT_TRUE(r.err.ends_with("Nothing was published.\n")) << r.err;
    EXPECT_EQ(test_->Scalar("SELECT count(*) FROM planned_production"), "0");
}

TEST_P(DbCliTest, FailuresAreOneLineAndExitOne) {
    const std::string db = test_->Target();
    // Tables without rows, so a well-formed load or history request still finds no period and no
    // production.
    ASSERT_EQ(Cli({"init", db}).status, 0);
    // Cases with status 2 leave err empty and have only their status checked: a day that does not
    // exist, a missing --production and an unknown command.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;  // the whole of standard error, when not empty
    } cases[] = {
        {{"load", db, "--period", "2026-01-05", "out.tkw"}, 1,
         "No period starts on or before 2026-01-05: table production_limits has no rows for it.\n"},
        {{"history", db, "--production", "P1"}, 1, "The database has no production P1.\n"},
        {{"load", folder_.File("none.db"), "--period", "2026-01-05", "out.tkw"}, 1,
         "The database file " + folder_.File("none.db") + " does not exist.\n"},
        {{"load", db, "--period", "2026-02-30", "out.tkw"}, 2, ""},
        {{"history", db}, 2, ""},
        {{"rebuild", db}, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const Result r = Cli(c.args);
        EXPECT_EQ(r.status, c.status);
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
        // A load that fails must not leave a plan file behind, not even an empty one.
        EXPECT_FALSE(std::filesystem::exists(folder_.File("out.tkw")));
    }
}

// BackendName supplies the ending of each test's name, so a failure shows which database it
// happened on.
INSTANTIATE_TEST_SUITE_P(Both, DbCliTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

// A load writes the plan file and its workbook both, or leaves both as they were.
TEST_P(DbCliTest, ALoadThatCannotWriteTheWorkbookLeavesBothOldFiles) {
    const std::string db = test_->Target();
    ASSERT_EQ(Cli({"init", db, "--demo"}).status, 0);
    const std::string period = test_->Scalar("SELECT max(period_start) FROM production_limits");
    ASSERT_EQ(Cli({"load", db, "--period", period, "full.tkw"}).status, 0);
    const size_t newPlan = ReadBytes(folder_.File("full.tkw")).size(), newWorkbook = ReadBytes(folder_.File("full.xml")).size();
    std::filesystem::remove(folder_.File("full.tkw"));
    std::filesystem::remove(folder_.File("full.xml"));
    std::filesystem::create_directory(folder_.File("disk"));
    ASSERT_EQ(Cli({"load", db, "--period", period, "--productions", "1001", "disk/week.tkw"}).status, 0);
    const std::string oldPlan = ReadBytes(folder_.File("disk/week.tkw")), oldWorkbook = ReadBytes(folder_.File("disk/week.xml"));

    // The workbook's name is a folder's.
    std::filesystem::rename(folder_.File("disk/week.xml"), folder_.File("week.xml"));
    std::filesystem::create_directory(folder_.File("disk/week.xml"));
    Result r = Cli({"load", db, "--period", period, "disk/week.tkw"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Writing disk/week.xml failed: Is a directory.\n");
    EXPECT_EQ(ReadBytes(folder_.File("disk/week.tkw")), oldPlan);
    std::filesystem::remove(folder_.File("disk/week.xml"));
    std::filesystem::rename(folder_.File("week.xml"), folder_.File("disk/week.xml"));

    // A full disk: room for the old files, the new plan file and half its workbook.
    constexpr size_t kPage = 4096;
    auto pages = [&](size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; };
    const size_t room = pages(oldPlan.size()) + pages(oldWorkbook.size()) + pages(newPlan) + pages(newWorkbook / 2);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string disk = folder_.File("disk");
        if (!EnterSmallDisk(disk, room)) ::_exit(200);
        WriteBytes(disk + "/week.tkw", oldPlan);
        WriteBytes(disk + "/week.xml", oldWorkbook);
        Child load(folder_.Path(), {"db", "load", db, "--period", period, "disk/week.tkw"}, folder_.File(".out"),
                   folder_.File(".err"));
        const Finished f = load.Wait();
        std::filesystem::copy_file(disk + "/week.tkw", folder_.File("after.tkw"));
        std::filesystem::copy_file(disk + "/week.xml", folder_.File("after.xml"));
        WriteBytes(folder_.File("left"), std::to_string(std::distance(std::filesystem::directory_iterator(disk),
                                                                      std::filesystem::directory_iterator())));
        ::_exit(f.exited ? f.status : 199);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 200) GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadBytes(folder_.File(".err")), "Writing disk/week.xml failed: No space left on device.\n");
    EXPECT_EQ(ReadBytes(folder_.File("after.tkw")), oldPlan);
    EXPECT_EQ(ReadBytes(folder_.File("after.xml")), oldWorkbook);
    EXPECT_EQ(ReadBytes(folder_.File("left")), "2") << "no temporary is left";
}

// --timeout bounds the wait for another program's lock (SQLite) or for a server that
// stopped answering (PostgreSQL, below).
TEST(DbCliSqlite, ALockHeldByAnotherProgramIsWaitedForAsLongAsTheLimit) {
    TempFolder folder;
    ASSERT_EQ(RunCli(folder, {"db", "init", "plant.db", "--demo"}).status, 0);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(folder.File("plant.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto start = std::chrono::steady_clock::now();
    const Result r = RunCli(folder, {"db", "history", "plant.db", "--production", "1001", "--timeout", "1"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "The database is locked by another program.\n");
    sqlite3_close(other);
    EXPECT_EQ(RunCli(folder, {"db", "history", "plant.db", "--production", "1001", "--timeout", "0"}).status, 2);
}

// Two inits of one new file at once: one makes the tables, the other says they are
// there, and the file stays, round after round. A failed init never removes what a
// link points to, nor the link.
TEST(DbCliSqlite, InitRemovesOnlyAFileItMade) {
    TempFolder folder;
    const std::string already = "The database already has the tables; nothing was changed.\n";
    for (int round = 0; round < 40; ++round) {
        std::filesystem::remove(folder.File("race.db"));
        Child a(folder.Path(), {"db", "init", "race.db", "--demo"}, folder.File("a.out"), folder.File("a.err"));
        Child b(folder.Path(), {"db", "init", "race.db", "--demo"}, folder.File("b.out"), folder.File("b.err"));
        const Finished fa = a.Wait(), fb = b.Wait();
        ASSERT_TRUE(std::filesystem::exists(folder.File("race.db"))) << "round " << round;
        EXPECT_EQ(std::min(fa.status, fb.status), 0) << "round " << round;
        EXPECT_EQ(ReadBytes(folder.File(fa.status == 0 ? "b.err" : "a.err")), already) << "round " << round;
    }
    std::filesystem::create_symlink(folder.File("missing/plant.db"), folder.File("link.db"));
    const Result r = RunCli(folder, {"db", "init", "link.db"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("link.db")));
}

// A folder SQLite cannot write its journal into is named. Run as root, the command
// runs as nobody, whom the folder's permissions bind.
TEST(DbCliSqlite, AFolderThatCannotBeWrittenIsNamed) {
    TempFolder folder;
    const std::string path = folder.File("plant.db");
    WriteBytes(path, "");
    std::filesystem::permissions(path, std::filesystem::perms::all & ~std::filesystem::perms::owner_exec &
                                           ~std::filesystem::perms::group_exec & ~std::filesystem::perms::others_exec);
    std::filesystem::permissions(folder.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                                    std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                                    std::filesystem::perms::others_read |
                                                    std::filesystem::perms::others_exec);
    TempFolder output;
    std::filesystem::permissions(output.Path(), std::filesystem::perms::all);
    // The build may sit in a folder nobody cannot enter (a clone in /root): nobody runs
    // a copy of the program.
    const std::string program = output.File("tarnwick-cli");
    std::filesystem::copy_file(TARNWICK_CLI, program);
    Child init(output.Path(), {"db", "init", path}, output.File("out"), output.File("err"), [] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
    }, program);
    const Finished f = init.Wait();
    ASSERT_NE(f.status, 126) << "could not run the command as the user nobody (65534)";
    ASSERT_NE(f.status, 127) << "the user nobody could not start " << program;
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(ReadBytes(output.File("err")), "The folder " + folder.Path().string() + " of the database file " + path +
                                                 " cannot be written: SQLite keeps a journal beside the file while it "
                                                 "writes.\n");
    EXPECT_TRUE(std::filesystem::exists(path)) << "a file it did not make stays";
}

// A keyword connection string is a server's, whatever its case; a password in it is
// refused and never printed, and no file is made of it.
TEST(DbCliPostgres, AddressesAreReadAsLibpqReadsThemAndNoPasswordIsPrinted) {
    TestDatabase test(Backend::PostgreSQL);
    ASSERT_TRUE(test.Ready());
    TempFolder folder;
    Result r = RunCli(folder, {"db", "init", "host=" + test.Server() + " dbname=plant user=planner password=S3cret"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "A password is not taken in the database address; use ~/.pgpass, a service file or PGPASSWORD.\n");
    r = RunCli(folder, {"db", "init", "postgresql://planner:S3cret@[::1/plant"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("S3cret"), std::string::npos) << r.err;
    EXPECT_EQ(Entries(folder), std::vector<std::string>{});

    const std::string upper = "POSTGRESQL" + test.Target().substr(std::string("postgresql").size());
    r = RunCli(folder, {"db", "init", upper});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test.Scalar("SELECT count(*) FROM materials"), "0");
    r = RunCli(folder, {"db", "history", "host=" + test.Server() + " dbname=" + TestDatabase::kDatabase +
                                             " user=postgres options=-csearch_path=" + test.SessionName(),
                        "--production", "P1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "The database has no production P1.\n");
    EXPECT_EQ(Entries(folder), std::vector<std::string>{});
}

// The server's notices (a WARNING as it ends a session, or one a company's view
// raises) are not printed: a failure is one line, and a success none.
TEST(DbCliPostgres, NoticesOfTheServerAreNotPrinted) {
    TestDatabase test(Backend::PostgreSQL);
    ASSERT_TRUE(test.Ready());
    TempFolder folder;
    ASSERT_EQ(RunCli(folder, {"db", "init", test.Target(), "--demo"}).status, 0);
    test.Sql("ALTER TABLE material_stock RENAME TO stock_rows;"
             "CREATE FUNCTION loud() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
             "RAISE WARNING 'terminating connection because of crash of another server process'; RETURN true; END $$;"
             "CREATE VIEW material_stock AS SELECT * FROM stock_rows WHERE loud()");
    const std::string period = test.Scalar("SELECT max(period_start) FROM production_limits");
    const Result r = RunCli(folder, {"db", "load", test.Target(), "--period", period, "week.tkw"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

// Holds a table of the test's database in a session of its own, so that the code
// under test waits inside the server at a known point.
class TableHolder {
public:
    TableHolder(const TestDatabase& test, const std::string& table)
        : server_("host=" + test.Server() + " user=postgres dbname=" + TestDatabase::kDatabase) {
        conn_ = PQconnectdb((server_ + " options=-csearch_path=" + test.SessionName()).c_str());
        Run("BEGIN; LOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE");
    }
    ~TableHolder() { PQfinish(conn_); }
    void Run(const std::string& sql) {
        PGresult* result = PQexec(conn_, sql.c_str());
        EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQerrorMessage(conn_);
        PQclear(result);
    }
    // The server process of the session named `name` once it waits for this lock;
    // 0 when none does within 10 s.
    int Waiting(const std::string& name) const {
        for (int i = 0; i < 1000; ++i) {
            PGconn* look = PQconnectdb(server_.c_str());
            PGresult* result = PQexec(look, ("SELECT pid FROM pg_stat_activity WHERE application_name = '" + name +
                                             "' AND wait_event_type = 'Lock'")
                                                .c_str());
            const int pid = PQntuples(result) > 0 ? std::atoi(PQgetvalue(result, 0, 0)) : 0;
            PQclear(result);
            PQfinish(look);
            if (pid) return pid;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }

private:
    std::string server_;
    PGconn* conn_;
};

// A server that stops answering (its process frozen) mid-load is given up after the
// limit set, with one line and exit status 1, and no plan file is written.
TEST(DbCliPostgres, AFrozenServerIsGivenUpAfterTheLimit) {
    TestDatabase test(Backend::PostgreSQL);
    ASSERT_TRUE(test.Ready());
    TempFolder folder;
    ASSERT_EQ(RunCli(folder, {"db", "init", test.Target(), "--demo"}).status, 0);
    const std::string period = test.Scalar("SELECT max(period_start) FROM production_limits");
    TableHolder holder(test, "ingredients");
    Child load(folder.Path(), {"db", "load", test.Target(), "--period", period, "week.tkw", "--timeout", "2"},
               folder.File("out"), folder.File("err"));
    const int server = holder.Waiting(test.SessionName());
    ASSERT_NE(server, 0);
    ASSERT_EQ(::kill(server, SIGSTOP), 0);
    holder.Run("COMMIT");  // the frozen process is all that stands in the way now
    const Finished f = load.Wait(std::chrono::seconds(30));
    ::kill(server, SIGCONT);
    EXPECT_FALSE(f.timedOut);
    EXPECT_EQ(f.status, 1);
    EXPECT_LT(f.seconds, 15);
    EXPECT_EQ(ReadBytes(folder.File("err")), "The server did not answer within 2 s.\n");
    EXPECT_FALSE(std::filesystem::exists(folder.File("week.tkw")));
}

TEST(DbCli, LoadNeverWritesOverTheDatabaseAndWarnsOfAPlanOpenInTarnwick) {
    TestDatabase test(Backend::SQLite);
    const std::string db = test.Target();
    TempFolder folder;
    ASSERT_EQ(RunCli(folder, {"db", "init", db, "--demo"}).status, 0);
    const std::string day = test.Scalar("SELECT max(period_start) FROM production_history");
    const std::string before = ReadBytes(db);
    const Result over = RunCli(folder, {"db", "load", db, "--period", day, db});
    EXPECT_EQ(over.status, 2);
    EXPECT_TRUE(over.err.starts_with("tarnwick-cli: " + db + " is the file being read;")) << over.err;
    EXPECT_EQ(ReadBytes(db), before);

    WriteBytes(folder.File("open.tkw"), ReadBytes(kSmallPlan));
    const LockOwner live = ThisProcessOwner();
    WriteBytes(folder.File(".~lock.open.tkw#"), FormatOwner(live));
    const Result locked = RunCli(folder, {"db", "load", db, "--period", day, "open.tkw"});
    EXPECT_EQ(locked.status, 0) << locked.err;
    EXPECT_EQ(locked.err, "Warning: open.tkw is open in Tarnwick, by " + DescribeOwner(live) + ".\n");
    Plan plan;
    ASSERT_EQ(ReadPlanFile(plan, folder.FileText("open.tkw")), ReadOutcome::Read);
    EXPECT_EQ(plan.productions.count, 10);
}

TEST(DbCli, HelpShowsTheDatabaseCommands) {
    TempFolder folder;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"db", "--help"}, {"db", "-h"}, {"db", "load", "--help"}}) {
        const Result r = RunCli(folder, args);
        EXPECT_EQ(r.status, 0) << args.back();
        EXPECT_NE(r.out.find("db publish DATABASE PLAN.tkw --period YYYY-MM-DD"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("--timeout SECONDS"), std::string::npos) << r.out;
    }
}

TEST(DbCli, APasswordIsNeverTakenOnTheCommandLine) {
    TempFolder folder;
    // The host folder does not exist, yet the expected message is about the password: the address
    // is refused before a connection is tried. Comparing the whole of standard error also shows
    // that the password is not repeated there.
    const Result r = RunCli(folder, {"db", "history", "postgresql://someone:secret@/plant?host=/nowhere",
                                     "--production", "P1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "A password is not taken in the database address; use ~/.pgpass, a service file or "
                     "PGPASSWORD.\n");
}

}  // namespace
}  // namespace tarnwick::testing

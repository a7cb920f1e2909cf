// SPDX-License-Identifier: MIT
// tarnwick-cli db as a user runs it, on SQLite and on the test server.
#include <gtest/gtest.h>

#include "planfile/plan_file.h"
#include "planfile/plan_lock.h"
#include "run_cli.h"
#include "test_database.h"

namespace tarnwick::testing {
namespace {

class DbCliTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override { test_ = std::make_unique<TestDatabase>(GetParam());
        ASSERT_TRUE(test_->Ready()); }
    Result Cli(std::vector<std::string> args) {
        args.insert(args.begin(), "db");
        return RunCli(folder_, args);
    }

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
}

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
    auto* i = new Material;
    i->id = u"1";
    i->name = u"M1";
    i->amountPerUnit = 5;
    p->ingredients.Add(i);
    plan.productions.Add(p);
    ASSERT_TRUE(WritePlanFile(plan, folder_.FileText("impossible.tkw")));
    const std::string period = test_->Scalar("SELECT min(period_start) FROM production_limits");
    const Result r = Cli({"publish", test_->Target(), "impossible.tkw", "--period", period});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.err.starts_with("No plan is possible:")) << r.err;
    EXPECT_TRUE(r.err.ends_with("Nothing was published.\n")) << r.err;
    EXPECT_EQ(test_->Scalar("SELECT count(*) FROM planned_production"), "0");
}

TEST_P(DbCliTest, FailuresAreOneLineAndExitOne) {
    const std::string db = test_->Target();
    ASSERT_EQ(Cli({"init", db}).status, 0);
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
        EXPECT_FALSE(std::filesystem::exists(folder_.File("out.tkw")));
    }
}

INSTANTIATE_TEST_SUITE_P(Both, DbCliTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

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
    const Result r = RunCli(folder, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("db publish DATABASE PLAN.tkw --period YYYY-MM-DD"), std::string::npos) << r.out;
}

TEST(DbCli, APasswordIsNeverTakenOnTheCommandLine) {
    TempFolder folder;
    const Result r = RunCli(folder, {"db", "history", "postgresql://someone:secret@/plant?host=/nowhere",
                                     "--production", "P1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "A password is not taken in the database address; use ~/.pgpass, a service file or "
                     "PGPASSWORD.\n");
}

}  // namespace
}  // namespace tarnwick::testing

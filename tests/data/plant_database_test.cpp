// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <latch>
#include <optional>
#include <thread>

#include "data/connection_string.h"
#include "data/plant_database.h"
#include "model/demo_plan.h"
#include "text/number.h"
#include "test_database.h"

namespace tarnwick::testing {
namespace {

using data::Date;
using data::DbCode;
using data::PlantDatabase;

// Drives PlantDatabase against SQLite and PostgreSQL and compares what it returns with what
// TestDatabase reads or writes by plain SQL. The fixture opens db_ on a new database, Fill creates
// the tables and adds rows, and a test then loads, lists or publishes by period and looks at the
// result, the message and the tables. Calls that fail or are cancelled must leave plans empty and
// tables as they were. Later parts cover a server that goes away, opening failures and the date
// functions; Day turns ISO text into the dates used throughout.
Date Day(const char* text) {
    Date d;
    EXPECT_TRUE(data::ParseIsoDate(text, d)) << text;
    return d;
}

// Three materials, three productions; two periods of limits, one of stock, and M3
// without a stock row in the first period.
const char* const kSmallPlant =
    "INSERT INTO materials (id, name, price) VALUES ('M1', 'Steel', 2.5), ('M2', 'Wood', 1), ('M3', 'Glue', 0.5);"
    "INSERT INTO productions (id, name, price, cost) VALUES ('P1', 'Chair', 100, 40), ('P2', 'Table', 300, 120),"
    " ('P3', 'Shelf', 80, 30);"
    "INSERT INTO ingredients (production_id, material_id, amount_per_unit) VALUES ('P1', 'M1', 2), ('P1', 'M2', 3),"
    " ('P2', 'M2', 10), ('P2', 'M3', 1.25), ('P3', 'M2', 4);"
    "INSERT INTO material_stock (material_id, period_start, available) VALUES ('M1', '2026-01-05', 100),"
    " ('M2', '2026-01-05', 500), ('M1', '2026-01-12', 90);"
    "INSERT INTO production_limits (production_id, period_start, minimum, maximum) VALUES"
    " ('P1', '2026-01-05', 1, 10), ('P2', '2026-01-05', 0, 5), ('P1', '2026-01-12', 2, 8);"
    "INSERT INTO production_history (production_id, period_start, made, price, cost) VALUES"
    " ('P1', '2026-01-12', 5, 101, 41), ('P1', '2025-12-29', 4, 99, 39), ('P2', '2026-01-05', 1, 300, 120);";

class PlantDatabaseTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        test_ = std::make_unique<TestDatabase>(GetParam());
        ASSERT_TRUE(test_->Ready());
        data::OpenOptions options;
        // The database need not exist before this call; without create, a missing SQLite file is
        // an error, as the opening tests show.
        options.create = true;
        ASSERT_TRUE(db_.Open(test_->Target(), options)) << test_->Target();
    }
    // The empty tables, filled by `rows`.
    void Fill(const char* rows) {
        // The tables are created by the code under test, the rows by the test's own SQL. A failed
        // ASSERT here leaves only Fill, and the test that called it goes on.
        ASSERT_TRUE(db_.Init(false));
        test_->Sql(rows);
    }

    // Declared before db_, so it is destroyed after it: the connection is gone before the test
    // database is removed.
    std::unique_ptr<TestDatabase> test_;
    PlantDatabase db_;
};

// A company's copy of a table without our constraints, as a view over its own tables
// may be.
void Loosen(TestDatabase& db, const std::string& table) {
    db.Sql("CREATE TABLE loose_copy AS SELECT * FROM " + table + "; DROP TABLE " + table +
           "; ALTER TABLE loose_copy RENAME TO " + table);
}

// The load of the period 2026-01-05 from a fresh database of kSmallPlant that `change`
// changed, its period tables loosened first when asked; the plan loaded must be empty
// on failure.
data::DbResult LoadChanged(Backend backend, const std::string& change, bool loosened = false) {
    TestDatabase fresh(backend);
    PlantDatabase db;
    data::OpenOptions options;
    options.create = true;
    EXPECT_TRUE(db.Open(fresh.Target(), options));
    EXPECT_TRUE(db.Init(false));
    fresh.Sql(kSmallPlant);
    if (loosened)
        for (const char* table : {"production_limits", "ingredients", "material_stock"}) Loosen(fresh, table);
    fresh.Sql(change);
    Plan plan;
    data::LoadReport report;
    const data::DbResult r = db.LoadPlan(Day("2026-01-05"), {}, plan, report);
    if (!r) {
        EXPECT_EQ(plan.productions.count, 0);
        EXPECT_EQ(plan.materials.count, 0);
    }
    return r;
}

TEST_P(PlantDatabaseTest, InitCreatesTablesOnceAndDemoDataMatchesTheDemoPlan) {
    const Date today = Day("2026-12-17");  // a Thursday: its week starts on 2026-12-14
    ASSERT_TRUE(db_.Init(true, today));
    data::DatabaseSummary summary;
    ASSERT_TRUE(db_.Check(summary));
    EXPECT_TRUE(summary.Complete()) << summary.Describe();
    EXPECT_EQ(summary.tablesFound.size(), 7u);
    EXPECT_EQ(summary.productionCount, 10);
    EXPECT_EQ(summary.periodCount, 9);
    // Nine weekly starts around the current week: four before 2026-12-14, that week, and four
    // after it, across the turn of the year.
    EXPECT_EQ(summary.firstPeriod, Day("2026-11-16"));
    EXPECT_EQ(summary.lastPeriod, Day("2027-01-11"));
    EXPECT_EQ(summary.Describe(),
              "Found the 7 tables, 9 periods from 2026-11-16 to 2027-01-11 and 10 productions.");

    // 520 is 52 weeks for each of the 10 productions. The count is taken before the second Init so
    // that any added row would show.
    const std::string history = test_->Scalar("SELECT count(*) FROM production_history");
    const data::DbResult again = db_.Init(true, today);
    EXPECT_EQ(again.code, DbCode::AlreadyExists) << again.message;
    EXPECT_EQ(test_->Scalar("SELECT count(*) FROM production_history"), history);
    EXPECT_EQ(history, "520");

    // The plan of this week holds the demo plan's productions and materials.
    Plan loaded;
    data::LoadReport report;
    // An empty list of IDs means all productions offered in the period.
    ASSERT_TRUE(db_.LoadPlan(today, {}, loaded, report));
    EXPECT_EQ(report.periodStart, Day("2026-12-14"));
    EXPECT_TRUE(report.warnings.empty());
    // Built afresh with its own random source. Name, price, cost and the number of ingredients are
    // compared with the loaded plan; the limits and amounts are not.
    Plan demo;
    RandomSource random;
    GenerateDemoPlan(demo, random);
    ASSERT_EQ(loaded.productions.count, demo.productions.count);
    ASSERT_EQ(loaded.materials.count, demo.materials.count);
    for (const Production* d = demo.productions.head; d; d = d->next) {
        const Production* p = nullptr;
        // Looked up by ID, so the two plans may list their productions in different orders.
        for (const Production* q = loaded.productions.head; q; q = q->next)
            if (q->id == d->id) p = q;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->name, d->name);
        EXPECT_EQ(p->price, d->price);
        EXPECT_EQ(p->cost, d->cost);
        EXPECT_EQ(p->ingredients.count, 15);
        // The label is checked against the loaded production's own limits, in the form
        // Chair[1,10].
        EXPECT_EQ(p->label, p->name + u"[" + FormatCount(p->minimum) + u"," + FormatCount(p->maximum) + u"]");
    }
}

TEST_P(PlantDatabaseTest, InitOnAPartOfTheTablesChangesNothing) {
    // One of the seven tables exists already, with fewer constraints than a real one might have.
    // Init must stop at it and not fill in the other six.
    test_->Sql("CREATE TABLE materials (id TEXT, name TEXT, price DOUBLE PRECISION)");
    const data::DbResult r = db_.Init(false);
    EXPECT_EQ(r.code, DbCode::AlreadyExists);
    EXPECT_NE(r.message.find("(materials)"), std::string::npos) << r.message;
    data::DatabaseSummary summary;
    ASSERT_TRUE(db_.Check(summary));
    // The proof that nothing was created: the one table made by hand is still the only one found.
    EXPECT_EQ(summary.tablesFound, std::vector<std::string>{"materials"});
    EXPECT_NE(summary.Describe().find("Missing: table productions, table ingredients"), std::string::npos)
        << summary.Describe();
}

TEST_P(PlantDatabaseTest, ThePeriodIsTheLatestStartNotAfterTheDate) {
    Fill(kSmallPlant);
    const struct {
        const char* day;
        const char* period;  // nullptr: no period
    } cases[] = {
        {"2026-01-04", nullptr}, {"2026-01-05", "2026-01-05"}, {"2026-01-11", "2026-01-05"},
        {"2026-01-12", "2026-01-12"}, {"2026-01-18", "2026-01-12"}, {"2026-01-19", nullptr}, {"2030-06-01", nullptr},
    };
    for (const auto& c : cases) {
        Date period;
        const data::DbResult r = db_.PeriodFor(Day(c.day), period);
        if (!c.period) {
            EXPECT_EQ(r.code, DbCode::NotFound) << c.day;
            // The last period lasts as long as the one before it.
            EXPECT_EQ(r.message, c.day == std::string("2026-01-04")
                                     ? "No period starts on or before 2026-01-04: table production_limits has no rows "
                                       "for it."
                                     : "The date " + std::string(c.day) +
                                           " is after the last period, which starts 2026-01-12 and, as long as the "
                                           "period before it, ends 2026-01-18: table production_limits has no rows for "
                                           "it.");
        } else {
            EXPECT_TRUE(r) << c.day << ": " << r.message;
            EXPECT_EQ(period, Day(c.period)) << c.day;
        }
    }
    std::vector<Date> periods;
    ASSERT_TRUE(db_.Periods(periods));
    EXPECT_EQ(periods, (std::vector<Date>{Day("2026-01-05"), Day("2026-01-12")}));

    // A load and Add Production of a day past the end find no period either.
    Plan plan;
    data::LoadReport report;
    EXPECT_EQ(db_.LoadPlan(Day("2026-01-19"), {}, plan, report).code, DbCode::NotFound);
    Production p;
    data::ProductionDetails details;
    const Date past = Day("2026-01-19");
    ASSERT_TRUE(db_.LoadProduction(u"P1", &past, p, details));
    EXPECT_FALSE(details.hasLimits);

    // A single period's length is not known: every later day falls in it.
    test_->Sql("DELETE FROM production_limits WHERE period_start = '2026-01-12'");
    Date period;
    ASSERT_TRUE(db_.PeriodFor(Day("2030-06-01"), period));
    EXPECT_EQ(period, Day("2026-01-05"));
}

TEST_P(PlantDatabaseTest, LoadsThePeriodsPlanWithStockAndWarnsOfMaterialsWithoutStock) {
    Fill(kSmallPlant);
    Plan plan;
    // Loading replaces the productions and materials but not the plan's name.
    plan.name = u"kept";
    data::LoadReport report;
    ASSERT_TRUE(db_.LoadPlan(Day("2026-01-08"), {}, plan, report));
    EXPECT_EQ(plan.name, u"kept");
    EXPECT_EQ(report.periodStart, Day("2026-01-05"));
    EXPECT_EQ(report.ingredients, 5);  // the whole table is read; P3's row is not offered
    // P3 has master data and an ingredient but no limits in this period, so it is not offered and
    // stays out of the plan.
    ASSERT_EQ(plan.productions.count, 2);
    const Production* chair = plan.productions.head;
    EXPECT_EQ(chair->id, u"P1");
    EXPECT_EQ(chair->label, u"Chair[1,10]");
    EXPECT_EQ(chair->price, 100.0f);
    EXPECT_EQ(chair->cost, 40.0f);
    ASSERT_EQ(chair->ingredients.count, 2);
    EXPECT_EQ(chair->ingredients.head->name, u"Steel");
    EXPECT_EQ(chair->ingredients.head->amountPerUnit, 2.0f);
    // The ingredient carries the period's stock as well as its amount per unit: 100 in this
    // period, where the next one has 90.
    EXPECT_EQ(chair->ingredients.head->available, 100.0f);
    const Production* table = chair->next;
    EXPECT_EQ(table->label, u"Table[0,5]");
    EXPECT_EQ(table->ingredients.count, 2);
    // Plan materials: only those needed, in name order, M3 with available 0.
    ASSERT_EQ(plan.materials.count, 3);
    EXPECT_EQ(plan.materials.head->name, u"Glue");
    EXPECT_EQ(plan.materials.head->available, 0.0f);
    EXPECT_EQ(plan.materials.head->price, 0.5f);
    EXPECT_EQ(report.warnings,
              std::vector<std::string>{"Material M3 has no stock row for the period 2026-01-05; it is taken as available 0."});

    // Only listed productions, IDs in any case of A-Z.
    ASSERT_TRUE(db_.LoadPlan(Day("2026-01-08"), {u" p2 "}, plan, report));
    ASSERT_EQ(plan.productions.count, 1);
    EXPECT_EQ(plan.productions.head->id, u"P2");
    // Table needs Wood and Glue; Steel, needed only by Chair, is gone.
    EXPECT_EQ(plan.materials.count, 2);

    // P3 exists in productions, so the message speaks of the period and not of an unknown ID. The
    // failed load leaves the plan empty and not with P2 from the call before.
    const data::DbResult r = db_.LoadPlan(Day("2026-01-08"), {u"P3"}, plan, report);
    EXPECT_EQ(r.code, DbCode::NotFound);
    EXPECT_EQ(r.message, "Production P3 is not offered in the period 2026-01-05 (it has no production_limits row there).");
    EXPECT_EQ(plan.productions.count, 0);
}

TEST_P(PlantDatabaseTest, IdsMatchIgnoringTheCaseOfAToZOnly) {
    Fill(kSmallPlant);
    // A company's own rows need not share our constraints' letter case.
    if (GetParam() == Backend::PostgreSQL)
        test_->Sql("ALTER TABLE ingredients DROP CONSTRAINT ingredients_production_id_fkey;"
                   "ALTER TABLE ingredients DROP CONSTRAINT ingredients_material_id_fkey;"
                   "ALTER TABLE production_limits DROP CONSTRAINT production_limits_production_id_fkey;"
                   "ALTER TABLE material_stock DROP CONSTRAINT material_stock_material_id_fkey;");
    // The escapes are the UTF-8 bytes of É and é. The limits, one ingredient and the stock row use
    // q1 and m2 in small letters, while the master rows are Q1 and M2.
    test_->Sql("INSERT INTO materials (id, name, price) VALUES ('\xC3\x89X', 'Accent', 1);"
               "INSERT INTO productions (id, name, price, cost) VALUES ('Q1', 'Quilt', 10, 1);"
               "INSERT INTO production_limits (production_id, period_start, minimum, maximum) VALUES"
               " ('q1', '2026-02-02', 0, 3);"
               "INSERT INTO ingredients (production_id, material_id, amount_per_unit) VALUES ('q1', 'm2', 1),"
               " ('Q1', '\xC3\xA9x', 1);"
               "INSERT INTO material_stock (material_id, period_start, available) VALUES ('m2', '2026-02-02', 7);");
    Plan plan;
    data::LoadReport report;
    // "éx" is not "Éx": only A-Z fold, so the second ingredient names no material.
    data::DbResult r = db_.LoadPlan(Day("2026-02-02"), {}, plan, report);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.message, "Table ingredients, key (Q1, \xC3\xA9x): material \xC3\xA9x is not in table materials.");
    // Removes only the accented row: the amounts in kSmallPlant are 2, 3, 10, 1.25 and 4, and the
    // other row with amount 1 is the one for m2.
    test_->Sql("DELETE FROM ingredients WHERE amount_per_unit = 1 AND material_id <> 'm2'");
    ASSERT_TRUE(db_.LoadPlan(Day("2026-02-02"), {}, plan, report)) << r.message;
    ASSERT_EQ(plan.productions.count, 1);
    // The plan takes the spelling of the master tables, Q1 and M2, and not that of the rows that
    // refer to them. The stock of 7 written under m2 must reach M2 all the same.
    EXPECT_EQ(plan.productions.head->id, u"Q1");
    ASSERT_EQ(plan.productions.head->ingredients.count, 1);
    EXPECT_EQ(plan.productions.head->ingredients.head->id, u"M2");
    EXPECT_EQ(plan.materials.head->available, 7.0f);

    Production production;
    data::ProductionDetails details;
    // The day after the period starts, so the single production is found by the same rule for
    // periods as a whole plan, and its limits come from the q1 row.
    const Date day = Day("2026-02-03");
    ASSERT_TRUE(db_.LoadProduction(u"q1", &day, production, details));
    EXPECT_EQ(production.id, u"Q1");
    EXPECT_TRUE(details.hasLimits);
    EXPECT_EQ(production.maximum, 3);
}

// Values a plan cannot hold, or that its entry fields refuse, each named by table,
// key and column.
TEST_P(PlantDatabaseTest, RefusesRowsAPlanCannotHold) {
    const struct {
        const char* change;
        const char* message;
        std::optional<Backend> only = std::nullopt;
    } cases[] = {
        {"UPDATE ingredients SET amount_per_unit = -2 WHERE production_id = 'P1' AND material_id = 'M1'",
         "Table ingredients, key (P1, M1), column amount_per_unit: -2 is below 0, which a plan's prices, costs and "
         "amounts never are."},
        {"UPDATE material_stock SET available = -5 WHERE material_id = 'M1' AND period_start = '2026-01-05'",
         "Table material_stock, key (M1, 2026-01-05), column available: -5 is below 0, which a plan's prices, costs "
         "and amounts never are."},
        {"UPDATE productions SET price = -100 WHERE id = 'P1'",
         "Table productions, key (P1), column price: -100 is below 0, which a plan's prices, costs and amounts never "
         "are."},
        {"UPDATE productions SET cost = -0.5 WHERE id = 'P2'",
         "Table productions, key (P2), column cost: -0.5 is below 0, which a plan's prices, costs and amounts never "
         "are."},
        {"UPDATE materials SET price = -2.5 WHERE id = 'M1'",
         "Table materials, key (M1), column price: -2.5 is below 0, which a plan's prices, costs and amounts never "
         "are."},
        {"UPDATE production_limits SET minimum = 7 WHERE production_id = 'P2'",
         "Table production_limits, key (P2, 2026-01-05), column maximum: 5 is smaller than the minimum 7, which makes "
         "the plan impossible."},
        // SQLite keeps a text that is no number as it is; PostgreSQL takes NaN.
        {"UPDATE productions SET cost = 'nan' WHERE id = 'P2'",
         "Table productions, key (P2), column cost: \"nan\" is not a number.", Backend::SQLite},
        {"UPDATE productions SET cost = 'NaN' WHERE id = 'P2'",
         "Table productions, key (P2), column cost: \"NaN\" is not a number.", Backend::PostgreSQL},
        {"UPDATE materials SET price = 'about 3' WHERE id = 'M2'",
         "Table materials, key (M2), column price: \"about 3\" is not a number.", Backend::SQLite},
        {"UPDATE materials SET price = 'NaN' WHERE id = 'M2'",
         "Table materials, key (M2), column price: \"NaN\" is not a number.", Backend::PostgreSQL},
        {"UPDATE ingredients SET amount_per_unit = 1e40 WHERE production_id = 'P1' AND material_id = 'M1'",
         "Table ingredients, key (P1, M1), column amount_per_unit: 1e+40 is more than a plan can hold."},
        {"UPDATE production_limits SET maximum = 70000 WHERE production_id = 'P2'",
         "Table production_limits, key (P2, 2026-01-05), column maximum: 70000 is not a whole number from 0 to "
         "65535, as a plan holds."},
        {"UPDATE production_limits SET minimum = -1 WHERE production_id = 'P1'",
         "Table production_limits, key (P1, 2026-01-05), column minimum: -1 is not a whole number from 0 to 65535, "
         "as a plan holds."},
        {"UPDATE productions SET cost = -4e38 WHERE id = 'P2'",
         "Table productions, key (P2), column cost: -4e+38 is more than a plan can hold."},
        {"UPDATE material_stock SET available = 1e300 WHERE material_id = 'M2'",
         "Table material_stock, key (M2, 2026-01-05), column available: 1e+300 is more than a plan "
         "can hold."},
    };
    for (const auto& c : cases) {
        if (c.only && *c.only != GetParam()) continue;
        SCOPED_TRACE(c.change);
        const data::DbResult r = LoadChanged(GetParam(), c.change);
        EXPECT_EQ(r.code, DbCode::Failed);
        EXPECT_EQ(r.message, c.message);
    }
}

TEST_P(PlantDatabaseTest, MissingTablesAndColumnsAreNamed) {
    Fill(kSmallPlant);
    // db_ is already open and its tables were complete a moment ago, so the load itself has to
    // notice the loss.
    test_->Sql("DROP TABLE material_stock");
    Plan plan;
    data::LoadReport report;
    data::DbResult r = db_.LoadPlan(Day("2026-01-05"), {}, plan, report);
    EXPECT_EQ(r.message,
              "The database lacks table material_stock (tarnwick-cli db init creates the documented tables in a new "
              "database).");
    // LoadPlan has no use for this table, so the missing column is met by asking for history.
    test_->Sql("ALTER TABLE production_history DROP COLUMN cost");
    std::vector<data::HistoryRow> rows;
    r = db_.History(u"P1", Day("2025-01-01"), Day("2026-12-31"), rows);
    EXPECT_NE(r.message.find("lacks column production_history.cost"), std::string::npos) << r.message;
    data::DatabaseSummary summary;
    ASSERT_TRUE(db_.Check(summary));
    // Check itself succeeds and lists both gaps, unlike the calls above, which stop at what they
    // need.
    EXPECT_EQ(summary.missing, (std::vector<std::string>{"table material_stock", "column production_history.cost"}));
}

TEST_P(PlantDatabaseTest, QuotesSemicolonsAndSqlInIdsAndNamesAreData) {
    ASSERT_TRUE(db_.Init(false));
    // If an ID were pasted into a statement, the quote would end the literal and the rest would
    // run as SQL. In the hand-written inserts below each quote is doubled for the same reason.
    const std::string id = "P'); DROP TABLE productions; --";
    const std::string name = "O\"Brien's; chair";
    // Set up through the code under test where it writes, by hand where it only reads.
    test_->Sql("INSERT INTO materials (id, name, price) VALUES ('M''1', 'It''s; C:\\steel', 1);"
               "INSERT INTO productions (id, name, price, cost) VALUES ('P''); DROP TABLE productions; --',"
               " 'O\"Brien''s; chair', 9, 1);"
               "INSERT INTO ingredients (production_id, material_id, amount_per_unit) VALUES"
               " ('P''); DROP TABLE productions; --', 'M''1', 2);"
               "INSERT INTO production_limits (production_id, period_start, minimum, maximum) VALUES"
               " ('P''); DROP TABLE productions; --', '2026-03-02', 0, 4);"
               "INSERT INTO production_history (production_id, period_start, made, price, cost) VALUES"
               " ('P''); DROP TABLE productions; --', '2026-02-23', 3, 9, 1);");
    Plan plan;
    data::LoadReport report;
    // The ID is used here as a filter, below for the history and then as a value to store, so
    // reading and writing are both covered.
    ASSERT_TRUE(db_.LoadPlan(Day("2026-03-02"), {FromUtf8(id)}, plan, report));
    ASSERT_EQ(plan.productions.count, 1);
    EXPECT_EQ(ToUtf8(plan.productions.head->id), id);
    EXPECT_EQ(ToUtf8(plan.productions.head->name), name);
    EXPECT_EQ(ToUtf8(plan.materials.head->name), "It's; C:\\steel");

    std::vector<data::HistoryRow> rows;
    ASSERT_TRUE(db_.History(FromUtf8(id), Day("2026-01-01"), Day("2026-12-31"), rows));
    EXPECT_EQ(rows.size(), 1u);

    const std::string planName = "Robert'); DROP TABLE planned_production; --";
    data::PublishReport published;
    // The numbers follow from the row above: price 9 less cost 1 is 8 a unit, and 3 units make 24.
    ASSERT_TRUE(db_.Publish(FromUtf8(planName), Day("2026-03-02"), {{FromUtf8(id), 3, 24}}, published));
    EXPECT_EQ(test_->Scalar("SELECT plan_name FROM planned_production"), planName);
    EXPECT_EQ(test_->Scalar("SELECT production_id FROM planned_production"), id);
    // The productions table is still there with its one row, so the DROP in the ID was never
    // carried out.
    EXPECT_EQ(test_->Scalar("SELECT count(*) FROM productions"), "1");
}

TEST_P(PlantDatabaseTest, OneProductionForAddProduction) {
    Fill(kSmallPlant);
    Production p;
    data::ProductionDetails details;
    const Date day = Day("2026-01-13");
    // The blank and the small letter are accepted, and the ID read back is the stored P1. The day
    // lies in the period from 2026-01-12, whose limits are 2 to 8 and whose stock of Steel is 90.
    ASSERT_TRUE(db_.LoadProduction(u" p1", &day, p, details));
    EXPECT_EQ(p.id, u"P1");
    EXPECT_EQ(p.name, u"Chair");
    EXPECT_EQ(p.price, 100.0f);
    EXPECT_TRUE(details.hasLimits);
    EXPECT_EQ(details.periodStart, Day("2026-01-12"));
    EXPECT_EQ(p.minimum, 2);
    EXPECT_EQ(p.maximum, 8);
    ASSERT_EQ(p.ingredients.count, 2);
    EXPECT_EQ(p.ingredients.head->name, u"Steel");
    EXPECT_EQ(p.ingredients.head->price, 2.5f);
    EXPECT_EQ(p.ingredients.head->available, 90.0f);
    EXPECT_EQ(p.ingredients.tail->available, 0.0f);  // no Wood in that week's stock

    // Without a period: master data only. P3 has no limits anywhere.
    Production shelf;
    ASSERT_TRUE(db_.LoadProduction(u"P3", nullptr, shelf, details));
    // details was filled by the call before, with hasLimits true, so this also checks that a call
    // without a period resets it.
    EXPECT_FALSE(details.hasLimits);
    EXPECT_EQ(shelf.ingredients.count, 1);

    // A new object, so that zero ingredients shows the failed call added nothing.
    Production none;
    const data::DbResult r = db_.LoadProduction(u"P9", &day, none, details);
    EXPECT_EQ(r.code, DbCode::NotFound);
    EXPECT_EQ(r.message, "The database has no production P9.");
    EXPECT_EQ(none.ingredients.count, 0);
}

TEST_P(PlantDatabaseTest, HistoryInDateOrderWithinTheDates) {
    Fill(kSmallPlant);
    std::vector<data::HistoryRow> rows;
    // The rows were inserted with the later date first, so the order checked here comes from the
    // query.
    ASSERT_TRUE(db_.History(u"P1", Day("2025-01-01"), Day("2026-12-31"), rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].periodStart, Day("2025-12-29"));
    EXPECT_EQ(rows[0].made, 4);
    EXPECT_EQ(rows[1].periodStart, Day("2026-01-12"));
    EXPECT_EQ(rows[1].price, 101.0f);
    EXPECT_EQ(rows[1].cost, 41.0f);
    // The upper bound is the date of a row and still includes it; the lower bound leaves out the
    // one from 2025.
    ASSERT_TRUE(db_.History(u"p1", Day("2026-01-01"), Day("2026-01-12"), rows));
    EXPECT_EQ(rows.size(), 1u);
    // A known production without history is a success with no rows, and the row left from the call
    // before is cleared. An unknown production is NotFound, so a caller can tell the two apart.
    ASSERT_TRUE(db_.History(u"P3", Day("2025-01-01"), Day("2026-12-31"), rows));
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(db_.History(u"P9", Day("2025-01-01"), Day("2026-12-31"), rows).code, DbCode::NotFound);
}

TEST_P(PlantDatabaseTest, OfferedProductionsOfThePeriod) {
    Fill(kSmallPlant);
    std::vector<data::OfferedProduction> offered;
    Date period;
    // Any day of the period will do, and the start that was found comes back through the last
    // argument. P3 has no limits there and is not in the list.
    ASSERT_TRUE(db_.OfferedProductions(Day("2026-01-06"), offered, &period));
    EXPECT_EQ(period, Day("2026-01-05"));
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].id, u"P1");
    EXPECT_EQ(offered[0].name, u"Chair");
    EXPECT_EQ(offered[1].maximum, 5);
}

TEST_P(PlantDatabaseTest, PublishReplacesThePlansEarlierRowsForThePeriodOnly) {
    // Only the tables are created. P1 and P2 are not in productions, and publishing them works all
    // the same.
    ASSERT_TRUE(db_.Init(false));
    data::PublishReport report;
    ASSERT_TRUE(db_.Publish(u"Week plan", Day("2026-01-05"), {{u"P1", 3, 180}, {u"P2", 1, 180}}, report));
    EXPECT_EQ(report.rowsWritten, 2);
    EXPECT_EQ(report.rowsReplaced, 0);
    ASSERT_TRUE(db_.Publish(u"Other plan", Day("2026-01-05"), {{u"P1", 9, 540}}, report));
    ASSERT_TRUE(db_.Publish(u"Week plan", Day("2026-01-12"), {{u"P1", 4, 240}}, report));
    // Takes the place of both earlier rows of this plan and period, though it lists only P2: a
    // production dropped from the plan loses its row too.
    ASSERT_TRUE(db_.Publish(u"Week plan", Day("2026-01-05"), {{u"P2", 2, 360}}, report));
    EXPECT_EQ(report.rowsReplaced, 2);
    EXPECT_EQ(report.publishedAt.size(), 20u);
    // One row each for Other plan, for Week plan from 2026-01-12 and for the new P2. Replacing by
    // plan name alone, or by period alone, would leave fewer.
    EXPECT_EQ(test_->Scalar("SELECT count(*) FROM planned_production"), "3");
    EXPECT_EQ(test_->Scalar("SELECT number_to_make FROM planned_production WHERE plan_name = 'Week plan'"
                            " AND production_id = 'P2'"),
              "2");
    // This P1 row is the one of the later period; the one from 2026-01-05 went with the
    // replacement.
    EXPECT_EQ(test_->Scalar("SELECT count(*) FROM planned_production WHERE plan_name = 'Week plan'"
                            " AND production_id = 'P1'"),
              "1");

    // P1 and p1 are the same ID, so the list is refused, and the message gives the second
    // spelling.
    const data::DbResult twice = db_.Publish(u"Week plan", Day("2026-01-05"), {{u"P1", 1, 1}, {u"p1", 1, 1}}, report);
    EXPECT_EQ(twice.message, "The plan lists production p1 twice.");
}

// Cancel, from the progress report or another thread, leaves nothing half done.
TEST_P(PlantDatabaseTest, CancelledLoadAndPublishChangeNothing) {
    Fill(kSmallPlant);
    data::PublishReport report;
    // An earlier publish gives the cancelled one something it could destroy.
    ASSERT_TRUE(db_.Publish(u"Week plan", Day("2026-01-05"), {{u"P1", 3, 180}}, report));
    // One callback serves both calls: the first stage name comes up while publishing, the second
    // while loading. Cancelling from inside the report places the cancel at a known point, with no
    // race against a second thread.
    db_.SetProgress([&](std::string_view stage, int64_t) {
        if (stage == "Writing the plan" || stage == "Reading ingredients") db_.Cancel();
    });
    const data::DbResult published =
        db_.Publish(u"Week plan", Day("2026-01-05"), {{u"P1", 5, 300}, {u"P2", 1, 180}}, report);
    EXPECT_EQ(published.code, DbCode::Cancelled);
    // The old value 3 is back in place and P2 was not added, so neither the removal of the old row
    // nor the new rows remain.
    EXPECT_EQ(test_->Scalar("SELECT number_to_make FROM planned_production"), "3");
    EXPECT_EQ(test_->Scalar("SELECT count(*) FROM planned_production"), "1");

    // A cancel stays in force until it is reset; without this line the load would fail at its
    // start and never reach the stage being tested.
    db_.ResetCancel();
    Plan plan;
    data::LoadReport loaded;
    EXPECT_EQ(db_.LoadPlan(Day("2026-01-05"), {}, plan, loaded).code, DbCode::Cancelled);
    EXPECT_EQ(plan.productions.count, 0);
    std::vector<Date> periods;
    EXPECT_EQ(db_.Periods(periods).code, DbCode::Cancelled);  // it stays cancelled
    db_.ResetCancel();
    // The callback has to go as well, or the last load would cancel itself again when it reads the
    // ingredients.
    db_.SetProgress(nullptr);
    EXPECT_TRUE(db_.LoadPlan(Day("2026-01-05"), {}, plan, loaded));
}

// A row that the load cannot place (a day that is none, no production, no material)
// is named, never passed over.
TEST_P(PlantDatabaseTest, RowsThatCannotBeReadAreNamedNeverPassedOver) {
    const struct {
        const char* change;
        const char* message;
        bool sqliteOnly = false;  // PostgreSQL's DATE holds nothing but days
    } cases[] = {
        {"UPDATE production_limits SET period_start = NULL WHERE production_id = 'P2'",
         "Table production_limits, key (P2, NULL), column period_start: it has no value."},
        {"UPDATE production_limits SET period_start = '05.01.2026' WHERE production_id = 'P2'",
         "Table production_limits, key (P2, 05.01.2026), column period_start: \"05.01.2026\" is not a date "
         "YYYY-MM-DD.",
         true},
        {"UPDATE production_limits SET period_start = '2026-1-5' WHERE production_id = 'P2'",
         "Table production_limits, key (P2, 2026-1-5), column period_start: \"2026-1-5\" is not a date YYYY-MM-DD.",
         true},
        {"UPDATE production_limits SET period_start = '2026-02-30' WHERE production_id = 'P1' AND "
         "period_start = '2026-01-12'",
         "Table production_limits, key (P1, 2026-02-30), column period_start: \"2026-02-30\" is not a date "
         "YYYY-MM-DD.",
         true},
        {"UPDATE production_limits SET period_start = 20260105 WHERE production_id = 'P2'",
         "Table production_limits, key (P2, 20260105), column period_start: \"20260105\" is not a date YYYY-MM-DD.",
         true},
        {"UPDATE ingredients SET production_id = NULL WHERE material_id = 'M3'",
         "Table ingredients, key (NULL, M3), column production_id: it has no value."},
        {"UPDATE material_stock SET material_id = NULL WHERE material_id = 'M2'",
         "Table material_stock, key (NULL, 2026-01-05), column material_id: it has no value."},
        {"UPDATE material_stock SET period_start = '2026-01-05 ' WHERE material_id = 'M2'",
         "Table material_stock, key (M2, 2026-01-05 ), column period_start: \"2026-01-05 \" is not a date "
         "YYYY-MM-DD.",
         true},
    };
    for (const auto& c : cases) {
        if (c.sqliteOnly && GetParam() != Backend::SQLite) continue;
        SCOPED_TRACE(c.change);
        EXPECT_EQ(LoadChanged(GetParam(), c.change, true).message, c.message);
    }
    if (GetParam() == Backend::SQLite) {
        Fill(kSmallPlant);
        test_->Sql("UPDATE production_history SET period_start = '2026-1-12' WHERE period_start = '2026-01-12'");
        std::vector<data::HistoryRow> rows;
        EXPECT_EQ(db_.History(u"P1", Day("2025-01-01"), Day("2026-12-31"), rows).message,
                  "Table production_history, key (P1, 2026-1-12), column period_start: \"2026-1-12\" is not a date "
                  "YYYY-MM-DD.");
    }
}

// The plan file holds two decimals: a value it holds only rounded is said, and an
// amount needed that would become 0 is refused.
TEST_P(PlantDatabaseTest, TwoDecimalsAreSaidAndANeededAmountThatBecomesZeroIsRefused) {
    Fill(kSmallPlant);
    test_->Sql("UPDATE ingredients SET amount_per_unit = 5.0 / 6 WHERE production_id = 'P1' AND material_id = 'M1';"
               "UPDATE materials SET price = 2.126 WHERE id = 'M2';"
               "UPDATE material_stock SET available = 123456789.12 WHERE material_id = 'M1';");
    const std::vector<std::string> rounded{
        "Table ingredients, key (P1, M1), column amount_per_unit: 0.8333333333333334 becomes 0.83 (a plan holds two "
        "decimals).",
        "Table material_stock, key (M1, 2026-01-05), column available: 123456789.12 becomes 123456792.00 (a plan "
        "holds two decimals).",
        "Table materials, key (M2), column price: 2.126 becomes 2.13 (a plan holds two decimals).",
    };
    Plan plan;
    data::LoadReport report;
    ASSERT_TRUE(db_.LoadPlan(Day("2026-01-05"), {}, plan, report));
    std::vector<std::string> warnings = report.warnings;
    std::sort(warnings.begin(), warnings.end());
    std::vector<std::string> expected = rounded;
    expected.insert(expected.begin(),
                    "Material M3 has no stock row for the period 2026-01-05; it is taken as available 0.");
    EXPECT_EQ(warnings, expected);

    // Add Production says the same of the production it takes.
    Production p;
    data::ProductionDetails details;
    const Date day = Day("2026-01-05");
    ASSERT_TRUE(db_.LoadProduction(u"P1", &day, p, details));
    std::sort(details.warnings.begin(), details.warnings.end());
    EXPECT_EQ(details.warnings, rounded);

    test_->Sql("UPDATE ingredients SET amount_per_unit = 0.004 WHERE production_id = 'P2' AND material_id = 'M3'");
    const std::string becomesZero =
        "Table ingredients, key (P2, M3), column amount_per_unit: 0.004 becomes 0.00 with the two decimals a plan "
        "holds, and the production would then need none of the material.";
    EXPECT_EQ(db_.LoadPlan(Day("2026-01-05"), {}, plan, report).message, becomesZero);
    EXPECT_EQ(db_.LoadProduction(u"P2", &day, p, details).message, becomesZero);

    // A bill of materials of many rounded amounts names the first and counts the rest.
    test_->Sql("UPDATE ingredients SET amount_per_unit = 1 WHERE production_id = 'P2' AND material_id = 'M3'");
    std::string more;
    for (int m = 10; m < 40; ++m) {
        const std::string id = "'X" + std::to_string(m) + "'";
        more += "INSERT INTO materials (id, name, price) VALUES (" + id + ", 'Extra', 1);"
                "INSERT INTO material_stock (material_id, period_start, available) VALUES (" + id +
                ", '2026-01-05', 10);"
                "INSERT INTO ingredients (production_id, material_id, amount_per_unit) VALUES ('P1', " + id +
                ", 1.0 / 3);";
    }
    test_->Sql(more);
    ASSERT_TRUE(db_.LoadPlan(Day("2026-01-05"), {}, plan, report));
    ASSERT_EQ(report.warnings.size(), 1 + 20 + 1u);
    EXPECT_EQ(report.warnings.back(), "13 more values become rounded to the two decimals a plan holds.");
}

// A text longer than a plan holds is refused as it is read, before it costs memory.
TEST_P(PlantDatabaseTest, HugeTextsAreRefusedAsTheyAreRead) {
    Fill(kSmallPlant);
    const std::string huge =
        GetParam() == Backend::SQLite ? "printf('%.*c', 3000000, 'x')" : "repeat('x', 3000000)";
    const struct {
        std::string change;
        std::string message;
    } cases[] = {
        {"UPDATE materials SET name = " + huge + " WHERE id = 'M2'",
         "Table materials, key (M2), column name: the text is longer than 1048552 characters, more than a plan "
         "holds."},
        {"UPDATE materials SET name = 'Wood' WHERE id = 'M2'; UPDATE productions SET name = " + huge + " WHERE id = 'P1'",
         "Table productions, key (P1), column name: the text is longer than 1048552 characters, more than a plan "
         "holds."},
    };
    for (const auto& c : cases) {
        test_->Sql(c.change);
        Plan plan;
        data::LoadReport report;
        EXPECT_EQ(db_.LoadPlan(Day("2026-01-05"), {}, plan, report).message, c.message);
    }
    // As long as a plan holds, and no longer, is taken.
    test_->Sql("UPDATE productions SET name = " +
               std::string(GetParam() == Backend::SQLite ? "printf('%.*c', 1048552, 'x')" : "repeat('x', 1048552)") +
               " WHERE id = 'P1'");
    Plan plan;
    data::LoadReport report;
    ASSERT_TRUE(db_.LoadPlan(Day("2026-01-05"), {}, plan, report));
    EXPECT_EQ(plan.productions.tail->name.size(), 1048552u);
}

// Two publishes of one plan for one period, started together, many times over: each
// time the rows are those of one of them whole, never a mix, never a key error.
TEST_P(PlantDatabaseTest, TwoPublishesAtOnceLeaveOnePlanWhole) {
    ASSERT_TRUE(db_.Init(false));
    auto rowsOf = [](int first, int made) {
        std::vector<data::PublishedRow> rows;
        for (int i = first; i < first + 40; ++i) rows.push_back({FromUtf8("P" + std::to_string(i)), made, made * 10.0});
        return rows;
    };
    const std::vector<data::PublishedRow> one = rowsOf(1, 1), apart = rowsOf(41, 2), overlapping = rowsOf(21, 2);
    PlantDatabase first, second;
    ASSERT_TRUE(first.Open(test_->Target()));
    ASSERT_TRUE(second.Open(test_->Target()));
    for (int round = 0; round < 40; ++round) {
        std::latch start(2);
        data::DbResult results[2];
        auto publish = [&](PlantDatabase& db, const std::vector<data::PublishedRow>& rows, data::DbResult& result) {
            data::PublishReport report;
            start.arrive_and_wait();
            result = db.Publish(u"Race", Day("2026-01-05"), rows, report);
        };
        std::thread a(publish, std::ref(first), std::cref(one), std::ref(results[0]));
        std::thread b(publish, std::ref(second), std::cref(round % 2 ? apart : overlapping), std::ref(results[1]));
        a.join();
        b.join();
        EXPECT_TRUE(results[0]) << "round " << round << ": " << results[0].message;
        EXPECT_TRUE(results[1]) << "round " << round << ": " << results[1].message;
        const std::string rows = test_->Scalar(
            "SELECT min(number_to_make) || ' ' || max(number_to_make) || ' ' || count(*) FROM planned_production");
        EXPECT_TRUE(rows == "1 1 40" || rows == "2 2 40") << "round " << round << ": " << rows;
    }
}

// Runs every test of this suite once for each backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Both, PlantDatabaseTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

// --- What only a server can do ---

class PostgresOnlyTest : public PlantDatabaseTest {};

TEST_P(PostgresOnlyTest, TheServerGoingAwayMidLoadOrPublishLeavesNothingHalfDone) {
    Fill(kSmallPlant);
    data::PublishReport report;
    ASSERT_TRUE(db_.Publish(u"Week plan", Day("2026-01-05"), {{u"P1", 3, 180}}, report));

    // The sessions are ended from inside the progress report, when part of the plan has been read
    // and the rest has not.
    db_.SetProgress([&](std::string_view stage, int64_t) {
        if (stage == "Reading ingredients") test_->TerminateSessions();
    });
    Plan plan;
    data::LoadReport loaded;
    data::DbResult r = db_.LoadPlan(Day("2026-01-05"), {}, plan, loaded);
    EXPECT_EQ(r.code, DbCode::Failed);
    EXPECT_TRUE(r.message.starts_with("The connection to the server was lost: ")) << r.message;
    // The library's own text can run over several lines; the message given to the user must be
    // one.
    EXPECT_EQ(r.message.find('\n'), std::string::npos);
    EXPECT_EQ(plan.productions.count, 0);
    EXPECT_EQ(plan.materials.count, 0);

    // A second object, since the connection of db_ was cut above. No options are needed because
    // the database exists by now.
    PlantDatabase again;
    ASSERT_TRUE(again.Open(test_->Target()));
    again.SetProgress([&](std::string_view stage, int64_t) {
        if (stage == "Writing the plan") test_->TerminateSessions();
    });
    // Had any of this been kept, P1 would be 5 or there would be a P2 row. The server drops an
    // unfinished transaction when its session ends, so the row with 3 is still the only one.
    r = again.Publish(u"Week plan", Day("2026-01-05"), {{u"P1", 5, 300}, {u"P2", 1, 180}}, report);
    EXPECT_EQ(r.code, DbCode::Failed);
    EXPECT_TRUE(r.message.starts_with("The connection to the server was lost: ")) << r.message;
    EXPECT_EQ(test_->Scalar("SELECT number_to_make FROM planned_production"), "3");
    EXPECT_EQ(test_->Scalar("SELECT count(*) FROM planned_production"), "1");
}

// The server stops answering (its process frozen) just before the commit of a
// publish: the limit gives it up, and says that the rows may still be written, as
// they are once the server goes on.
TEST_P(PostgresOnlyTest, AServerThatStopsAnsweringAtTheCommitIsSaidToMaybeWrite) {
    ASSERT_TRUE(db_.Init(false));
    PlantDatabase db;
    data::OpenOptions options;
    options.answerTimeoutSeconds = 1;
    ASSERT_TRUE(db.Open(test_->Target(), options));
    int frozen = 0;
    db.SetProgress([&](std::string_view stage, int64_t rows) {
        if (stage != "Writing the plan" || rows < 2 || frozen) return;
        frozen = std::atoi(test_->Scalar("SELECT pid FROM pg_stat_activity WHERE application_name = '" +
                                         test_->SessionName() + "' AND state LIKE 'idle in transaction%'")
                               .c_str());
        if (frozen) ::kill(frozen, SIGSTOP);
    });
    data::PublishReport report;
    const auto start = std::chrono::steady_clock::now();
    const data::DbResult r = db.Publish(u"Week plan", Day("2026-01-05"), {{u"P1", 3, 180}, {u"P2", 1, 180}}, report);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_NE(frozen, 0);
    ::kill(frozen, SIGCONT);
    EXPECT_EQ(r.code, DbCode::TimedOut);
    EXPECT_EQ(r.message, "The server did not answer within 1 s. Whether the changes were written is not known: the "
                         "server may still write them.");
    EXPECT_LT(took, std::chrono::seconds(8));
    db.Close();
    for (int i = 0; i < 500 && test_->Scalar("SELECT count(*) FROM planned_production") != "2"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(test_->Scalar("SELECT count(*) FROM planned_production"), "2");
}

// The suite inherits the fixture but none of the tests written for PlantDatabaseTest, so only its
// own test runs here.
INSTANTIATE_TEST_SUITE_P(Server, PostgresOnlyTest, ::testing::Values(Backend::PostgreSQL), BackendName);

TEST(PlantDatabaseOpen, FailuresAreOneClearLine) {
    const std::string server = PostgresServerFolder();
    // Without the server, the cases that need it would fail with misleading messages, so the test
    // stops with advice on how to run it.
    ASSERT_FALSE(server.empty()) << "No PostgreSQL test server: run the tests through ctest.";
    TempFolder folder;
    // Plain text, longer than the header that an SQLite file starts with, so it is the content
    // that gives it away and not the size.
    std::ofstream(folder.File("notes.txt")) << "Plans for next week: more chairs, fewer tables, and a new shelf.\n";
    // Where the rest of a message depends on the system or the library, only its beginning is
    // compared. An empty password means that none was given, which separates NeedsPassword from a
    // wrong one.
    const struct {
        std::string target;
        std::string password;
        DbCode code;
        std::string message;  // the start of it
    } cases[] = {
        {folder.File("missing.db"), "", DbCode::Failed, "The database file " + folder.File("missing.db") + " does not exist."},
        {folder.File("notes.txt"), "", DbCode::Failed, "The file " + folder.File("notes.txt") + " is not an SQLite database"},
        {"postgresql://tarnwick_password@/postgres?host=" + server, "wrong", DbCode::Failed,
         "connection to server on socket"},
        {"postgresql://tarnwick_password@/postgres?host=" + server, "", DbCode::NeedsPassword,
         "The server asks for the password of user tarnwick_password."},
        {"postgresql://tarnwick_password:right-password@/postgres?host=" + server, "", DbCode::Failed,
         "A password is not taken in the database address"},
        {"postgresql://postgres@127.0.0.1:1/postgres", "", DbCode::Failed, "connection to server at \"127.0.0.1\""},
        {"postgresql://postgres@/postgres?host=" + folder.File("nowhere"), "", DbCode::Failed,
         "connection to server on socket"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        PlantDatabase db;
        // create is left alone, so the missing file must be reported and not made.
        data::OpenOptions options;
        options.password = c.password;
        const data::DbResult r = db.Open(c.target, options);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.message.starts_with(c.message)) << r.message;
        EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;
        // After a failed Open the object must not pass for a connected one.
        EXPECT_FALSE(db.IsOpen());
    }
    {
        // The same object is opened again after a failure, as when a user corrects a mistyped
        // password. The first attempt must leave nothing that blocks the second.
        PlantDatabase db;
        data::OpenOptions options;
        options.password = "wrong";
        const data::DbResult r = db.Open("postgresql://tarnwick_password@/postgres?host=" + server, options);
        EXPECT_NE(r.message.find("password authentication failed"), std::string::npos) << r.message;
        options.password = "right-password";
        EXPECT_TRUE(db.Open("postgresql://tarnwick_password@/postgres?host=" + server, options));
    }
}

// A socket that takes the connection and never answers, as a hung server does.
class SilentServer {
public:
    // Binds and listens but never calls accept. The system completes the connection from the
    // waiting queue, so the client believes it is connected and waits for a reply that does not
    // come.
    explicit SilentServer(const TempFolder& folder) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The file name PostgreSQL clients look for in a host folder on the default port.
        const std::string path = folder.File(".s.PGSQL.5432");
        // sun_path has a small fixed size and copy adds no terminator. The structure was zeroed,
        // so stopping one short keeps a zero at the end.
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd_, 4), 0);
    }
    // Closes the socket only; the socket file stays for the folder's own cleanup.
    ~SilentServer() { ::close(fd_); }

private:
    int fd_ = -1;
};

TEST(PlantDatabaseOpen, AServerThatDoesNotAnswerTimesOutOrIsCancelled) {
    TempFolder folder;
    SilentServer server(folder);
    const std::string target = "postgresql://postgres@/postgres?host=" + folder.Path().string();
    PlantDatabase db;
    data::OpenOptions options;
    // Short, so that the timeout can be tested without a long wait.
    options.connectTimeoutSeconds = 1;
    // Taken once and used for both checks, so the limit of 10 seconds at the end covers the two
    // attempts together.
    const auto start = std::chrono::steady_clock::now();
    data::DbResult r = db.Open(target, options);
    EXPECT_EQ(r.code, DbCode::TimedOut);
    EXPECT_EQ(r.message, "The server did not answer within 1 s.");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // Far longer than the time allowed below: if Cancel did not work, the attempt would run into
    // the 30 seconds and fail the check.
    options.connectTimeoutSeconds = 30;
    // Open blocks this thread, so the cancel has to come from another. The 200 ms let Open begin
    // and reach its wait.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        db.Cancel();
    });
    r = db.Open(target, options);
    // The thread uses db by reference and must have ended before db goes; destroying a thread that
    // was not joined would end the program.
    canceller.join();
    EXPECT_EQ(r.code, DbCode::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// Another program's lock, taken before the open or between open and write, says the
// same, once the wait the limit allows is over.
TEST(PlantDatabaseSqlite, ALockHeldByAnotherProgramSaysSo) {
    TempFolder folder;
    const std::string path = folder.File("plant.db");
    {
        PlantDatabase db;
        data::OpenOptions options;
        options.create = true;
        ASSERT_TRUE(db.Open(path, options) && db.Init(false));
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    for (const char* lock : {"BEGIN EXCLUSIVE; SELECT count(*) FROM materials", "BEGIN IMMEDIATE"}) {
        SCOPED_TRACE(lock);
        ASSERT_EQ(sqlite3_exec(other, lock, nullptr, nullptr, nullptr), SQLITE_OK);
        PlantDatabase db;
        data::OpenOptions options;
        options.answerTimeoutSeconds = 1;
        data::DbResult r = db.Open(path, options);
        data::PublishReport report;
        if (r) r = db.Publish(u"Plan", Day("2026-01-05"), {{u"P1", 1, 1}}, report);
        EXPECT_EQ(r.code, DbCode::TimedOut);
        EXPECT_EQ(r.message, "The database is locked by another program.");
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(other);
}

// Targets read as libpq reads them: which database they name, and what is left once
// the password is taken out.
TEST(ConnectionStrings, AreReadAsLibpqReadsThem) {
    const struct {
        std::string typed;
        bool postgres;
        std::string withoutPassword;
        std::optional<std::string> password;
    } cases[] = {
        {"plant.db", false, "plant.db", {}},
        {"/srv/plant=2026.db", false, "/srv/plant=2026.db", {}},
        {"postgresql://planner2:Qu?ery-77@127.0.0.1:55437/plant", true, "postgresql://planner2@127.0.0.1:55437/plant",
         "Qu?ery-77"},
        {"postgresql://planner@db/plant?%70assword=Se%63ret&sslmode=require",
         true, "postgresql://planner@db/plant?sslmode=require", "Secret"},
        {"postgresql://planner@db/plant?sslmode=require&pass%77ord=s3cret", true,
         "postgresql://planner@db/plant?sslmode=require", "s3cret"},
        {"POSTGRESQL://planner@db/plant", true, "POSTGRESQL://planner@db/plant", {}},
        {"Postgres://planner:pw@db/plant", true, "Postgres://planner@db/plant", "pw"},
        {"host=db dbname=plant user=planner password=S3cret", true, "host=db dbname=plant user=planner", "S3cret"},
        {"  host = db password = 'a \\' b' dbname=plant", true, "host = db dbname=plant", "a ' b"},
        {"service=plant", true, "service=plant", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const data::ConnectionString read = data::ReadConnectionString(c.typed);
        EXPECT_EQ(read.postgres, c.postgres);
        EXPECT_EQ(data::KindOfTarget(c.typed) == data::DatabaseKind::PostgreSQL, c.postgres);
        EXPECT_TRUE(read.valid) << read.error;
        EXPECT_EQ(read.withoutPassword, c.withoutPassword);
        EXPECT_EQ(read.password, c.password);
    }
    EXPECT_EQ(data::ReadConnectionString("POSTGRESQL://planner@db/plant").target, "postgresql://planner@db/plant");

    // What libpq cannot read is refused, and none of what it quotes of the target is said.
    const struct {
        std::string typed;
        std::string error;
    } invalid[] = {
        {"postgresql://planner:Secret77@[::1/plant",
         "The PostgreSQL address is not valid: end of string reached when looking for matching \"]\" in IPv6 host "
         "address in URI: \"...\"."},
        {"host=db password=Secret 77 dbname=plant",
         "The PostgreSQL address is not valid: missing \"=\" after \"...\" in connection info string."},
        {"host=db password='Sec\"ret",
         "The PostgreSQL address is not valid: unterminated quoted string in connection info string."},
        {"dbname=postgresql://planner:Secret77@db/plant",
         "The PostgreSQL address is not valid: its database name is itself an address."},
    };
    for (const auto& c : invalid) {
        SCOPED_TRACE(c.typed);
        const data::ConnectionString read = data::ReadConnectionString(c.typed);
        EXPECT_TRUE(read.postgres);
        EXPECT_FALSE(read.valid);
        EXPECT_EQ(read.error, c.error);
        EXPECT_TRUE(read.withoutPassword.empty());
        PlantDatabase db;
        EXPECT_EQ(db.Open(c.typed).message, c.error);
    }
}

TEST(Dates, ParseOnlyRealDaysInIsoForm) {
    Date d;
    EXPECT_TRUE(data::ParseIsoDate("2024-02-29", d));
    EXPECT_EQ(data::FormatIsoDate(d), "2024-02-29");
    // In turn: a leap day in a common year, month 13, a month of one digit, text after the date,
    // no dashes, nothing at all, and letters in the right places.
    for (const char* bad : {"2023-02-29", "2026-13-01", "2026-1-05", "2026-01-05T00", "20260105", "", "abcd-ef-gh"})
        EXPECT_FALSE(data::ParseIsoDate(bad, d)) << bad;
    // Seven days cross both a month and a year here, and the step back below must land on the leap
    // day of 2024.
    EXPECT_EQ(data::AddDays(Day("2026-12-28"), 7), Day("2027-01-04"));
    EXPECT_EQ(data::AddDays(Day("2024-03-01"), -1), Day("2024-02-29"));
}

}  // namespace
}  // namespace tarnwick::testing

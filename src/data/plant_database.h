// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/date.h"
#include "model/plan.h"

// The plant database: the documented tables (see docs/database.md) in an SQLite file
// or on a PostgreSQL server. A source and a sink of plans, never a plan's home.
//
// Every call reports failure as a DbResult with one clear message, never by an
// exception. Every value reaches SQL as a bound parameter.
//
// Threads: one PlantDatabase is used by one thread at a time (the worker that opened
// it). Cancel() alone may be called from any other thread, at any time.

namespace tarnwick::data {

enum class DbCode {
    Ok,
    Failed,         // the message says what: missing file, table, column, bad row, lost server...
    Cancelled,      // Cancel() stopped the call; nothing was changed
    TimedOut,       // the server did not answer in time, or another program held SQLite's lock too long
    NeedsPassword,  // the server wants a password that libpq could not find; ask and Open again
    NotFound,       // the asked-for production or period has no rows
    AlreadyExists,  // Init found the tables already there and changed nothing
};

struct DbResult {
    DbCode code = DbCode::Ok;
    std::string message;  // UTF-8, one line; empty when Ok

    bool ok() const { return code == DbCode::Ok; }
    explicit operator bool() const { return ok(); }
    static DbResult Success() { return {}; }
    static DbResult Failure(std::string text, DbCode failure = DbCode::Failed) {
        return {failure, std::move(text)};
    }
};

enum class DatabaseKind { SQLite, PostgreSQL };

// What kind of database a target string names: a "postgresql://" or "postgres://"
// URI (the scheme in any letter case) or libpq's keyword=value settings ("host=db
// dbname=plant") is PostgreSQL, anything else is the path of an SQLite file. See
// data/connection_string.h.
DatabaseKind KindOfTarget(std::string_view target);

// Long enough for the longest silence of a load of a million ingredient rows from a
// busy server; the user may set another (db --timeout, Database Settings).
inline constexpr int kDefaultAnswerTimeoutSeconds = 60;
inline constexpr int kLongestAnswerTimeoutSeconds = 86400;

struct OpenOptions {
    // SQLite: create the file when it does not exist (db init, "Create with demo data").
    // Without it a missing file is a failure naming it.
    bool create = false;
    // PostgreSQL: a password asked of the user, held in memory for this run only. Empty
    // leaves it to libpq (~/.pgpass, service files, PG* variables).
    std::string password;
    // Seconds before a server that does not answer the connect is given up.
    int connectTimeoutSeconds = 10;
    // Seconds before a server that stops answering is given up: the longest wait for
    // any part of a statement's answer ("The server did not answer within N s."), and
    // SQLite's wait for a lock that another program holds.
    int answerTimeoutSeconds = kDefaultAnswerTimeoutSeconds;
};

// What Test Connection found.
struct DatabaseSummary {
    DatabaseKind kind = DatabaseKind::SQLite;
    std::vector<std::string> tablesFound;  // of the documented tables, in their documented order
    // What the documented schema needs and the database lacks: "table materials",
    // "column productions.cost". Empty when everything is there.
    std::vector<std::string> missing;
    int periodCount = 0;  // distinct period_start of production_limits
    Date firstPeriod;     // when periodCount > 0
    Date lastPeriod;
    int productionCount = 0;  // rows of productions

    bool Complete() const { return missing.empty(); }
    // One line for the user: what was found, or exactly what is missing and that
    // `tarnwick-cli db init` creates it.
    std::string Describe() const;
};

// A production offered in a period (it has a production_limits row there).
struct OfferedProduction {
    Text id;
    Text name;
    uint16_t minimum = 0;
    uint16_t maximum = 0;
};

struct LoadReport {
    Date periodStart;  // the period the date asked for falls in
    int productions = 0;
    int materials = 0;
    int64_t ingredients = 0;
    // One line each, e.g. a material without a stock row in the period (taken as 0).
    std::vector<std::string> warnings;
};

// One production's master data for Add Production.
struct ProductionDetails {
    bool hasLimits = false;  // a production_limits row for the period asked for was found
    Date periodStart;        // when a period was asked for and found
    // One line each: a value that the plan holds only rounded to two decimals.
    std::vector<std::string> warnings;
};

struct HistoryRow {
    Date periodStart;
    double made = 0;
    float price = 0;
    float cost = 0;
};

// One production's numbers to make in a published plan.
struct PublishedRow {
    Text productionId;
    int64_t numberToMake = 0;
    // This production's share of the plan's profit: number to make x unit profit. The
    // rows of one plan and period add up to the plan's total profit.
    double totalProfit = 0;
};

struct PublishReport {
    Date periodStart;
    int rowsWritten = 0;
    int rowsReplaced = 0;      // earlier rows of the plan for the period, now gone
    std::string publishedAt;   // UTC, "YYYY-MM-DDTHH:MM:SSZ"
};

// Told, on the working thread, how a long call goes: a short stage text ("Reading
// ingredients") and rows done so far. Keep it short; it must not call back in.
using ProgressFunction = std::function<void(std::string_view stage, int64_t rowsDone)>;

class PlantDatabase {
public:
    PlantDatabase();
    ~PlantDatabase();
    PlantDatabase(const PlantDatabase&) = delete;
    PlantDatabase& operator=(const PlantDatabase&) = delete;

    // Connects to `target`: an SQLite path, or a PostgreSQL URI
    // ("postgresql://user@host:port/dbname", "postgresql://user@/dbname?host=/socket/dir",
    // "postgresql:///?service=plant"). A URI that carries a password is refused: passwords
    // come from libpq's own files and variables or from `options.password`.
    DbResult Open(const std::string& target, const OpenOptions& options = {});
    void Close();
    bool IsOpen() const;
    DatabaseKind Kind() const;

    // Stops the call in progress (sqlite3_interrupt, PQcancel, or the wait of a
    // connect) from any thread. It stays cancelled: every later call returns Cancelled
    // until ResetCancel().
    void Cancel();
    void ResetCancel();

    void SetProgress(ProgressFunction progress);

    // Which documented tables and columns exist, the periods and productions.
    // Fails only when the database cannot be asked at all.
    DbResult Check(DatabaseSummary& summary);

    // Creates the documented tables (empty, or with the deterministic demo data around
    // `today`'s week). Tables already there: AlreadyExists, nothing changed.
    DbResult Init(bool demo, const Date& today = Today());

    // The distinct period_start of production_limits, ascending.
    DbResult Periods(std::vector<Date>& periods);
    // The period `day` falls in: the latest period_start not after it. NotFound when
    // none is.
    DbResult PeriodFor(const Date& day, Date& periodStart);

    // The productions offered in the period `day` falls in, in ID order.
    DbResult OfferedProductions(const Date& day, std::vector<OfferedProduction>& offered,
                                Date* periodStart = nullptr);

    // Replaces the content of `plan` with the plan of the period `day` falls in: the
    // offered productions (only those in `onlyIds` when it is not empty; an ID that is
    // not offered fails naming it), their ingredients, and the plan materials they
    // need with the period's stock. The plan's name is left as it was. On failure
    // `plan` is left empty.
    DbResult LoadPlan(const Date& day, const std::vector<Text>& onlyIds, Plan& plan, LoadReport& report);

    // One production's id, name, price, cost and ingredients (each with amountPerUnit,
    // the material's name and price, and the period's stock as `available`, 0 without
    // a period), and when `day` is given its minimum and maximum for that period. Label
    // left empty. NotFound when the productions table lacks the ID.
    DbResult LoadProduction(TextView id, const Date* day, Production& production, ProductionDetails& details);

    // The history of one production with from <= period_start <= to, in date order.
    DbResult History(TextView productionId, const Date& from, const Date& to, std::vector<HistoryRow>& rows);

    // In one transaction: removes the earlier rows of `planName` for the period
    // `periodStart` and writes `rows`. Any failure leaves the earlier rows as they were.
    DbResult Publish(TextView planName, const Date& periodStart, const std::vector<PublishedRow>& rows,
                     PublishReport& report);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tarnwick::data

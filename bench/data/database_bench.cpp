// SPDX-License-Identifier: MIT
// Loading a period of 2,000 productions x 500 materials (1,000,000 ingredient rows) and
// publishing 2,000 rows, from SQLite and PostgreSQL, against the sqlite3 and psql
// programs doing the same in the same run; peak memory of a load against opening the
// same plan from its plan file. Then the commands as a user runs them, each process
// timed whole and in turns: tarnwick-cli db load against the sqlite3 or psql program
// selecting the same rows plus tarnwick-cli resave of the same plan (what writing the
// plan file and its workbook costs by itself). The server keeps its default durability
// (fsync on). The ratios are printed after the run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/plant_database.h"
#include "planfile/plan_file.h"

namespace tarnwick {
namespace {

// Times loading and publishing a production plan through the database code against command-line
// programs that handle the same rows. One Fixture, built on the first call of Shared(), holds both
// filled databases, the plan file and the scripts, and the parent's measurements read from it.
// main runs the registered benchmarks, then starts this same executable again for each memory
// figure, and last runs whole commands in turns. The reporter keeps times by benchmark name, so
// that main can divide pairs of them once the run is over. A failed Check ends the whole process.
constexpr int kProductions = 2000;
constexpr int kMaterials = 500;
// The period queries below spell this date out again, so both places must change together.
// Otherwise those selects would match no rows and still succeed, and the programs would be timed
// on less work.
const char* const kPeriod = "2026-01-05";
const char* const kIngredientsQuery = "SELECT production_id, material_id, amount_per_unit FROM ingredients";
// What db load reads, as it reads it.
const char* const kLoadQueries[] = {
    "SELECT production_id, minimum, maximum FROM production_limits WHERE period_start = '2026-01-05'",
    "SELECT id, name, price, cost FROM productions",
    "SELECT id, name, price FROM materials",
    kIngredientsQuery,
    "SELECT material_id, available FROM material_stock WHERE period_start = '2026-01-05'",
};
// Seven rounds leave six samples for each command, so Median averages the middle two.
constexpr int kWholeCommandRounds = 7;  // the first is a warm-up, not counted

void Check(bool ok, const std::string& what) {
    if (ok) return;
    std::fprintf(stderr, "database bench: %s\n", what.c_str());
    std::exit(1);
}

// Runs a program with standard input from `input` (or /dev/null) and output to /dev/null
// (its errors too, unless `errors` is false); gives its wall time in seconds.
double RunProgram(const std::vector<std::string>& args, const std::string& input = "/dev/null", bool errors = true) {
    // The clock starts before fork, so process creation, exec and exit all count towards the
    // program's time.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open(input.c_str(), O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        // The child leaves by _exit and not by exit, which would run the static Fixture's
        // destructor here and stop the server and delete the folder the parent still uses. Status
        // 127 makes the parent's Check fail.
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || (!errors && ::dup2(out, 2) < 0))
            ::_exit(127);
        // execv searches no PATH, so args[0] has to be a path to the program. It wants a null
        // pointer after the last argument, and it returns only on failure.
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // The order of the tests matters: a failed fork gives -1, and waitpid(-1) would wait for any
    // child, while status means something only once waitpid has succeeded. A program killed by a
    // signal fails WIFEXITED and so counts as failed too.
    Check(pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0,
          "running " + args[0] + " failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The state shared by all measurements. The constructor's steps depend on one another: the server
// runs before Admin connects, the tables exist before they are filled, and SQLite is filled before
// the plan file is made from it.
struct Fixture {
    std::filesystem::path folder;
    std::string sqlitePath, planPath, sqliteScript, psqlScript, sqliteSelects, psqlSelects;
    std::string serverRecord, serverFolder, pgTarget;
    std::vector<data::PublishedRow> rows;

    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-bench-XXXXXX").string();
        // mkdtemp replaces the X's inside the string itself, so the folder's name is read from
        // pattern only after this call.
        Check(::mkdtemp(pattern.data()) != nullptr, "no temporary folder");
        folder = pattern;
        sqlitePath = (folder / "plant.db").string();
        planPath = (folder / "plan.tkw").string();
        serverRecord = (folder / "server").string();
        ::setenv("TARNWICK_PG_DURABLE", "1", 1);
        // The command inherits the environment variable set just above, so that has to come first.
        Check(std::system((std::string(TARNWICK_POSTGRES_SERVER) + " start " + serverRecord).c_str()) == 0,
              "the PostgreSQL server did not start (it needs the package postgresql)");
        // The start command leaves the server's folder in the record file. The extraction stops at
        // white space, so only the first word is taken, and it becomes the host of every
        // connection.
        std::ifstream(serverRecord) >> serverFolder;
        Admin("CREATE DATABASE plant");
        pgTarget = "postgresql://postgres@/plant?host=" + serverFolder;

        // Both databases get their tables from the same Init, which lets the fills below insert by
        // column position without naming columns.
        for (const std::string& target : {sqlitePath, pgTarget}) {
            data::PlantDatabase db;
            data::OpenOptions options;
            options.create = true;
            Check(db.Open(target, options) && db.Init(false), "init of " + target + " failed");
        }
        FillSqlite();
        FillPostgres();

        // The same plan as a plan file, for the memory baseline.
        data::PlantDatabase db;
        Plan plan;
        data::LoadReport report;
        data::Date day;
        data::ParseIsoDate(kPeriod, day);
        // The plan file comes from SQLite alone but serves as the memory baseline for both
        // databases, which EachRow fills with the same values.
        Check(db.Open(sqlitePath) && db.LoadPlan(day, {}, plan, report), "load for the plan file failed");
        plan.name = u"plan";
        Check(WritePlanFile(plan, FromUtf8(planPath)), "writing the plan file failed");

        // 2,000 rows to publish, and the same as scripts for the programs.
        std::string sqlite = "BEGIN;\nDELETE FROM planned_production WHERE plan_name = 'bench' AND period_start = '" +
                             std::string(kPeriod) + "';\n";
        std::string psql = "BEGIN;\nDELETE FROM planned_production WHERE plan_name = 'bench' AND period_start = '" +
                           std::string(kPeriod) + "';\n";
        for (int i = 1; i <= kProductions; ++i) {
            const std::string id = "P" + std::to_string(i);
            // The count and profit follow from the index: production 7 gets 7 and 87.5, production
            // 10 gets 0 and 0. The scripts' values are built from the same expressions, so all
            // publishers write equal figures.
            rows.push_back({FromUtf8(id), i % 10, (i % 10) * 12.5});
            const std::string values = "('bench', '" + std::string(kPeriod) + "', '" + id + "', " +
                                       std::to_string(i % 10) + ", " + std::to_string((i % 10) * 12.5) +
                                       ", '2026-01-05T08:00:00Z');\n";
            const std::string insert = "INSERT INTO planned_production (plan_name, period_start, production_id, "
                                       "number_to_make, total_profit, published_at) VALUES " + values;
            sqlite += insert;
            psql += insert;
        }
        sqlite += "COMMIT;\n";
        psql += "COMMIT;\n";
        sqliteScript = (folder / "publish.sqlite.sql").string();
        psqlScript = (folder / "publish.psql.sql").string();
        // These streams are temporaries, closed and flushed at the end of each statement, so the
        // scripts are complete before a program reads them.
        std::ofstream(sqliteScript) << sqlite;
        std::ofstream(psqlScript) << psql;

        sqliteSelects = (folder / "load.sqlite.sql").string();
        psqlSelects = (folder / "load.psql.sql").string();
        std::ofstream sqliteLoad(sqliteSelects), psqlLoad(psqlSelects);
        // Both programs run the same queries. For psql each is wrapped in COPY, whose output
        // RunProgram sends to /dev/null.
        for (const char* query : kLoadQueries) {
            sqliteLoad << query << ";\n";
            psqlLoad << "COPY (" << query << ") TO STDOUT;\n";
        }
    }
    ~Fixture() {
        // The server is stopped before the folder goes, because the stop command is given the
        // record path inside it. remove_all takes an error code so that a failed removal does not
        // throw out of the destructor.
        std::system((std::string(TARNWICK_POSTGRES_SERVER) + " stop " + serverRecord).c_str());
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void Admin(const std::string& sql) const {
        // Connects to the postgres database, since plant does not exist when this is first called.
        PGconn* conn = PQconnectdb(("host=" + serverFolder + " user=postgres dbname=postgres").c_str());
        PGresult* r = PQexec(conn, sql.c_str());
        // If the connection failed, PQexec gives a null result, which PQresultStatus reports as a
        // fatal error, so that case ends here as well. A statement that returns rows would also
        // fail this test.
        Check(PQresultStatus(r) == PGRES_COMMAND_OK, sql + ": " + PQerrorMessage(conn));
        PQclear(r);
        PQfinish(conn);
    }

    // Tab-separated rows of every table, as COPY and the SQLite loop below both take them.
    template <typename Put>
    static void EachRow(Put put) {
        // The fixed seed makes every call produce the same rows, which keeps the two databases
        // equal. Values inside braces are evaluated left to right, so the order of the draws is
        // fixed too.
        std::mt19937 random(12345);
        std::uniform_real_distribution<double> price(1, 2000), amount(0, 120);
        // Rounds to whole cents but prints six decimals: 12.3456 becomes 1235 cents, then 12.35,
        // then "12.350000".
        auto cents = [](double v) { return std::to_string(std::round(v * 100) / 100); };
        // Materials come first, and each production comes before its ingredients, so a row
        // inserted in this order refers only to rows already there. The values stand in the order
        // of the table's columns.
        for (int m = 1; m <= kMaterials; ++m) {
            put("materials", {"M" + std::to_string(m), "Material " + std::to_string(m), cents(price(random))});
            put("material_stock", {"M" + std::to_string(m), kPeriod, cents(price(random) * 100)});
        }
        for (int p = 1; p <= kProductions; ++p) {
            const std::string id = "P" + std::to_string(p);
            put("productions", {id, "Production " + std::to_string(p), cents(price(random)), cents(price(random))});
            put("production_limits", {id, kPeriod, "1", "9"});
            for (int m = 1; m <= kMaterials; ++m) put("ingredients", {id, "M" + std::to_string(m), cents(amount(random))});
        }
    }

    void FillSqlite() const {
        sqlite3* db = nullptr;
        Check(sqlite3_open(sqlitePath.c_str(), &db) == SQLITE_OK, "sqlite open");
        // One transaction around all the inserts; otherwise each of the million rows would be
        // committed separately.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        std::map<std::string, sqlite3_stmt*> inserts;
        EachRow([&](const char* table, const std::vector<std::string>& values) {
            // A reference into the map, null until the table's first row. That row prepares the
            // statement with one placeholder per value, "VALUES (?, ?, ?)" for ingredients, and
            // later rows reuse it.
            sqlite3_stmt*& s = inserts[table];
            if (!s) {
                std::string sql = "INSERT INTO " + std::string(table) + " VALUES (";
                for (size_t i = 0; i < values.size(); ++i) sql += i ? ", ?" : "?";
                Check(sqlite3_prepare_v2(db, (sql + ")").c_str(), -1, &s, nullptr) == SQLITE_OK, sql);
            }
            for (size_t i = 0; i < values.size(); ++i) {
                const int index = static_cast<int>(i + 1);
                // Decides text or number from the value itself. The first column is an id and so
                // text; "Material 7" is text by its letter and "2026-01-05" by its hyphen, while
                // "12.350000" is bound as a double. The search starts at position 1 so that a
                // leading minus sign would not turn a number into text. The empty test must
                // precede the look at the first character.
                if (i == 0 || values[i].empty() || std::isalpha(static_cast<unsigned char>(values[i][0])) ||
                    values[i].find('-', 1) != std::string::npos)
                    sqlite3_bind_text(s, index, values[i].c_str(), -1, SQLITE_TRANSIENT);
                else
                    sqlite3_bind_double(s, index, std::stod(values[i]));
            }
            Check(sqlite3_step(s) == SQLITE_DONE, sqlite3_errmsg(db));
            // A stepped statement must be reset before it can be bound and run again. Old bindings
            // survive the reset, but each row binds every placeholder anew.
            sqlite3_reset(s);
        });
        // sqlite3_close refuses to close a connection that still has unfinalized statements.
        for (auto& [table, s] : inserts) sqlite3_finalize(s);
        Check(sqlite3_exec(db, "COMMIT; ANALYZE", nullptr, nullptr, nullptr) == SQLITE_OK, "sqlite commit");
        sqlite3_close(db);
    }

    void FillPostgres() const {
        PGconn* conn = PQconnectdb(("host=" + serverFolder + " user=postgres dbname=plant").c_str());
        Check(PQstatus(conn) == CONNECTION_OK, PQerrorMessage(conn));
        std::map<std::string, std::string> copies;
        // EachRow switches between tables from row to row, but a connection can run only one COPY
        // at a time, so the text is gathered per table and sent afterwards.
        EachRow([&](const char* table, const std::vector<std::string>& values) {
            std::string& text = copies[table];
            for (size_t i = 0; i < values.size(); ++i) text += (i ? "\t" : "") + values[i];
            text += '\n';
        });
        // Masters first: the bill of materials refers to them.
        for (const char* table : {"materials", "productions", "material_stock", "production_limits", "ingredients"}) {
            PGresult* r = PQexec(conn, ("COPY " + std::string(table) + " FROM STDIN").c_str());
            Check(PQresultStatus(r) == PGRES_COPY_IN, PQerrorMessage(conn));
            PQclear(r);
            const std::string& text = copies[table];
            // The length is passed as an int. An ingredient line such as P2000, M500, 119.990000
            // takes 22 bytes with its tabs and newline, so a million of them stay near 22 MB, far
            // below the limit.
            Check(PQputCopyData(conn, text.data(), static_cast<int>(text.size())) == 1 && PQputCopyEnd(conn, nullptr) == 1,
                  "copy");
            // The server reports rejected rows only in this result, after the copy has ended. The
            // next PQexec discards whatever results are left.
            r = PQgetResult(conn);
            Check(PQresultStatus(r) == PGRES_COMMAND_OK, PQerrorMessage(conn));
            PQclear(r);
        }
        PQclear(PQexec(conn, "VACUUM ANALYZE"));
        PQfinish(conn);
    }
};

// Built on the first call and destroyed at process exit. A measured child must not call this, or
// it would start a server and fill databases of its own.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

data::Date Period() {
    data::Date day;
    data::ParseIsoDate(kPeriod, day);
    return day;
}

void LoadRepeatedly(benchmark::State& state, const std::string& target) {
    for (auto _ : state) {
        data::PlantDatabase db;
        // The plan is on the heap so that it can be freed at a chosen moment, while the timer is
        // paused. Opening the database remains inside the timed part.
        auto plan = std::make_unique<Plan>();
        data::LoadReport report;
        // The literal is kProductions times kMaterials, 2,000 x 500, and has to change with them.
        if (!db.Open(target) || !db.LoadPlan(Period(), {}, *plan, report) || report.ingredients != 1000000)
            state.SkipWithError("load failed");
        state.PauseTiming();  // freeing a million records is not loading
        plan.reset();
        state.ResumeTiming();
    }
}

void BM_LoadFromSqlite(benchmark::State& state) { LoadRepeatedly(state, Shared().sqlitePath); }
void BM_LoadFromPostgres(benchmark::State& state) { LoadRepeatedly(state, Shared().pgTarget); }

void BM_Sqlite3SelectsTheRows(benchmark::State& state) {
    // The work happens in another process, so the time RunProgram measured is handed over as the
    // iteration's time. Only the ingredients are selected here, whereas the load it is compared
    // with reads the other tables too.
    for (auto _ : state) state.SetIterationTime(RunProgram({TARNWICK_SQLITE3, Shared().sqlitePath, kIngredientsQuery}));
}

void BM_PsqlCopiesTheRows(benchmark::State& state) {
    const Fixture& f = Shared();
    // -X keeps a user's psqlrc from changing what is run.
    for (auto _ : state)
        state.SetIterationTime(RunProgram({TARNWICK_PSQL, "-X", "-q", "-h", f.serverFolder, "-U", "postgres", "-d",
                                           "plant", "-c", "\\copy (" + std::string(kIngredientsQuery) + ") TO /dev/null"}));
}

void PublishRepeatedly(benchmark::State& state, const std::string& target) {
    data::PlantDatabase db;
    // An error set before the loop makes the loop run no iterations, so Publish is not called on a
    // database that failed to open. Opening once here also keeps the connection out of the publish
    // times.
    if (!db.Open(target)) state.SkipWithError("open failed");
    for (auto _ : state) {
        data::PublishReport report;
        if (!db.Publish(u"bench", Period(), Shared().rows, report) || report.rowsWritten != kProductions)
            state.SkipWithError("publish failed");
    }
}

void BM_PublishToSqlite(benchmark::State& state) { PublishRepeatedly(state, Shared().sqlitePath); }
void BM_PublishToPostgres(benchmark::State& state) { PublishRepeatedly(state, Shared().pgTarget); }

void BM_Sqlite3InsertsTheRows(benchmark::State& state) {
    const Fixture& f = Shared();
    for (auto _ : state) state.SetIterationTime(RunProgram({TARNWICK_SQLITE3, f.sqlitePath}, f.sqliteScript));
}

void BM_PsqlInsertsTheRows(benchmark::State& state) {
    const Fixture& f = Shared();
    // Without ON_ERROR_STOP psql would carry on after a failed statement and exit with 0, and
    // RunProgram would take the run as good.
    for (auto _ : state)
        state.SetIterationTime(RunProgram({TARNWICK_PSQL, "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", f.serverFolder,
                                           "-U", "postgres", "-d", "plant", "-f", f.psqlScript}));
}

// The iteration counts and UseManualTime become part of the benchmark names, as in
// "/iterations:3/manual_time". main looks the times up by those full names, so a change here must
// be made there as well.
BENCHMARK(BM_LoadFromSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sqlite3SelectsTheRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_LoadFromPostgres)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PsqlCopiesTheRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_PublishToSqlite)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Sqlite3InsertsTheRows)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_PublishToPostgres)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PsqlInsertsTheRows)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Only plain runs are kept, not aggregates. The adjusted time is per iteration and in the
        // benchmark's own unit; Ratio prints it as ms, which relies on every registration using
        // kMillisecond.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) times_[run.run_name.str()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Ratio(const char* label, const char* measured, const char* baseline) const {
        const auto a = times_.find(measured), b = times_.find(baseline);
        // A benchmark left out by a command-line filter has no entry, and its ratio is then not
        // printed.
        if (a == times_.end() || b == times_.end()) return;
        std::printf("  %s: %.2fx (%.1f ms / %.1f ms)\n", label, a->second / b->second, a->second, b->second);
    }

private:
    std::map<std::string, double> times_;
};

// Takes a copy, so sorting leaves the caller's samples in the order of the rounds, which the
// ratios depend on. The list must not be empty.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each round runs every command once, so that a change in the machine's speed meets
// them all alike; a ratio is taken within each round and its median printed.
void WholeCommands(const Fixture& f) {
    const std::string loaded = (f.folder / "loaded.tkw").string(), resaved = (f.folder / "resaved.tkw").string();
    struct Command {
        const char* what;
        std::vector<std::string> args;
        std::string input = "/dev/null";
        std::vector<double> seconds;
    };
    // The order matters twice. The SQLite load writes the file that resave reads, so it has to run
    // earlier in the round; and the ratios below pick commands by their position in this list.
    std::vector<Command> commands = {
        {"tarnwick-cli db load from SQLite", {TARNWICK_CLI, "db", "load", f.sqlitePath, "--period", kPeriod, loaded}},
        {"sqlite3 selecting the same rows", {TARNWICK_SQLITE3, f.sqlitePath}, f.sqliteSelects},
        {"tarnwick-cli resave of the plan", {TARNWICK_CLI, "resave", loaded, resaved}},
        {"tarnwick-cli db load from PostgreSQL", {TARNWICK_CLI, "db", "load", f.pgTarget, "--period", kPeriod, loaded}},
        {"psql copying the same rows",
         {TARNWICK_PSQL, "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", f.serverFolder, "-U", "postgres", "-d", "plant",
          "-f", f.psqlSelects}},
    };
    for (int round = 0; round < kWholeCommandRounds; ++round)
        for (Command& c : commands) {
            // The load's warnings (stock that a float holds only to the next cent) every round would drown the figures.
            const double seconds = RunProgram(c.args, c.input, false);
            // Each command gains one sample per counted round, so the same index means the same
            // round in every list.
            if (round > 0) c.seconds.push_back(seconds);
        }
    std::printf("\nWhole commands, in turns (%d rounds after a warm-up; median wall seconds):\n",
                kWholeCommandRounds - 1);
    for (const Command& c : commands) std::printf("  %-40s %7.3f s\n", c.what, Median(c.seconds));
    // Divides a load by the program's time plus the resave's, round by round: 6 s against 1 s and
    // 3 s gives 1.50x. The median of these need not equal the ratio of the medians printed above.
    auto ratio = [&](const char* label, const Command& load, const Command& baseline) {
        const Command& resave = commands[2];
        std::vector<double> ratios;
        for (size_t i = 0; i < load.seconds.size(); ++i)
            ratios.push_back(load.seconds[i] / (baseline.seconds[i] + resave.seconds[i]));
        std::printf("  %s: %.2fx (from %.2fx to %.2fx)\n", label, Median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    };
    std::printf("Ratios (median of the rounds', and their range):\n");
    ratio("db load from SQLite / (sqlite3 + resave)", commands[0], commands[1]);
    ratio("db load from PostgreSQL / (psql + resave)", commands[3], commands[4]);
}

}  // namespace
}  // namespace tarnwick

// The peak memory of this process so far, in KiB. Not getrusage's: across fork and
// exec that keeps the parent's larger peak.
long OwnPeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // What follows the label is white space, a number and "kB"; stol skips the first and stops
    // after the digits.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// A fresh process that loads or opens the plan once and writes its peak memory to
// REPORT: "--peak-of file|sqlite|postgres WHERE REPORT".
int MeasuredChild(const std::string& what, const std::string& where, const std::string& reportPath) {
    using namespace tarnwick;
    Plan plan;
    bool done = false;
    // SQLite and PostgreSQL share the other branch, because Open takes either target.
    if (what == "file") {
        done = ReadPlanFile(plan, FromUtf8(where)) == ReadOutcome::Read;
    } else {
        data::PlantDatabase db;
        data::LoadReport report;
        done = db.Open(where) && db.LoadPlan(Period(), {}, plan, report);
    }
    // The peak never falls, so it still covers the load although the database is already closed.
    // It is written even after a failure, but the non-zero result then makes the parent's
    // RunProgram stop the bench.
    std::ofstream(reportPath) << OwnPeakKiB() << "\n";
    return done ? 0 : 1;
}

// Starts this same executable as a measured child, since this process's own peak already includes
// the fixture and the benchmarks. The child's output goes to /dev/null, so the figure comes back
// through a file that each call overwrites.
long PeakOf(const std::string& what, const std::string& where) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string reportPath = (tarnwick::Shared().folder / "peak").string();
    tarnwick::RunProgram({self, "--peak-of", what, where, reportPath});
    long peak = -1;
    std::ifstream(reportPath) >> peak;
    return peak;
}

int main(int argc, char** argv) {
    using namespace tarnwick;
    // Tested before anything else, so that a child neither builds the fixture nor runs benchmarks.
    if (argc == 5 && std::string(argv[1]) == "--peak-of") return MeasuredChild(argv[2], argv[3], argv[4]);
    benchmark::Initialize(&argc, argv);
    Shared();  // the rows are written before anything is timed
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const Fixture& f = Shared();
    const long fromFile = PeakOf("file", f.planPath), fromSqlite = PeakOf("sqlite", f.sqlitePath),
               fromPostgres = PeakOf("postgres", f.pgTarget);
    std::printf("\nRatios (same run):\n");
    reporter.Ratio("load from SQLite / sqlite3 selecting the rows to /dev/null", "BM_LoadFromSqlite/iterations:3",
                   "BM_Sqlite3SelectsTheRows/iterations:3/manual_time");
    reporter.Ratio("load from PostgreSQL / psql \\copy of the rows to /dev/null", "BM_LoadFromPostgres/iterations:3",
                   "BM_PsqlCopiesTheRows/iterations:3/manual_time");
    reporter.Ratio("publish 2,000 rows to SQLite / sqlite3 inserting them in one transaction",
                   "BM_PublishToSqlite/iterations:10", "BM_Sqlite3InsertsTheRows/iterations:10/manual_time");
    reporter.Ratio("publish 2,000 rows to PostgreSQL / psql inserting them in one transaction",
                   "BM_PublishToPostgres/iterations:10", "BM_PsqlInsertsTheRows/iterations:10/manual_time");
    // The ratio uses the KiB figures as doubles; only the MiB shown in brackets are cut to whole
    // numbers.
    std::printf("  peak memory of a load from SQLite / opening its plan file: %.2fx (%ld MiB / %ld MiB)\n",
                double(fromSqlite) / double(fromFile), fromSqlite / 1024, fromFile / 1024);
    std::printf("  peak memory of a load from PostgreSQL / opening its plan file: %.2fx (%ld MiB / %ld MiB)\n",
                double(fromPostgres) / double(fromFile), fromPostgres / 1024, fromFile / 1024);
    WholeCommands(f);
    benchmark::Shutdown();
    return 0;
}

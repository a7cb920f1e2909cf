// SPDX-License-Identifier: MIT
#include "db_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "data/plant_database.h"
#include "export/result_csv.h"
#include "planfile/plan_file.h"
#include "text/json.h"
#include "text/number.h"
#ifdef TARNWICK_HAVE_SOLVER
#include "solve_commands.h"
#endif

namespace tarnwick::cli {

namespace {

using data::DbCode;
using data::DbResult;
using data::PlantDatabase;

// Errors, warnings and notices go through here to standard error, which keeps standard output free
// for the result, such as the JSON or CSV that another program reads.
void Say(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// One clear line on standard error; exit status 1.
int Failed(const DbResult& result) {
    Say(result.message);
    return kExitFailure;
}

// Prints the usage error itself and leaves `return kExitUsage` to the caller, so a caller that
// gets false must not print a second message. The option's name is passed in because --period,
// --from and --to share this check.
bool ParseDay(const std::string& option, const std::string& text, data::Date& day) {
    if (data::ParseIsoDate(text, day)) return true;
    UsageError(option + " takes a date YYYY-MM-DD, not " + text);
    return false;
}

// --timeout SECONDS, the longest the database may stay silent.
bool TakeTimeout(const std::string& value, data::OpenOptions& open) {
    int seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (error != std::errc() || end != value.data() + value.size() || seconds < 1 ||
        seconds > data::kLongestAnswerTimeoutSeconds) {
        UsageError("--timeout takes a whole number of seconds from 1 to " +
                   std::to_string(data::kLongestAnswerTimeoutSeconds) + ", not " + value);
        return false;
    }
    open.answerTimeoutSeconds = seconds;
    return true;
}

// The file `path` made by this run, empty and kept by device and inode; nothing when
// anything stands at the path, a link too. db init removes only such a file.
struct CreatedFile {
    bool made = false;
    dev_t device = 0;
    ino_t inode = 0;
};
CreatedFile CreateEmpty(const std::string& path) {
    CreatedFile created;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return created;
    struct stat st {};
    created.made = ::fstat(fd, &st) == 0;
    created.device = st.st_dev;
    created.inode = st.st_ino;
    ::close(fd);
    return created;
}
void RemoveIfStill(const std::string& path, const CreatedFile& created) {
    struct stat st {};
    if (created.made && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == created.device &&
        st.st_ino == created.inode)
        ::unlink(path.c_str());
}

int Init(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;
    if (!SplitArguments(args, {"--timeout"}, positional, options, {"--demo"})) return kExitUsage;
    if (positional.size() != 1) return UsageError("db init takes DATABASE [--demo] [--timeout SECONDS]");
    bool demo = false;
    data::OpenOptions open;
    open.create = true;
    for (const auto& [option, value] : options) {
        if (option == "--demo") demo = true;
        else if (!TakeTimeout(value, open)) return kExitUsage;
    }
    const std::string& target = positional[0];
    const CreatedFile created =
        data::KindOfTarget(target) == data::DatabaseKind::SQLite ? CreateEmpty(target) : CreatedFile{};
    PlantDatabase db;
    DbResult r = db.Open(target, open);
    if (r) r = db.Init(demo);
    if (!r) {
        db.Close();
        // The empty file this failed init made is not left behind; one that another
        // init filled meanwhile (which "already has the tables" says) is theirs.
        if (r.code != DbCode::AlreadyExists) RemoveIfStill(target, created);
        return Failed(r);
    }
    std::string text = "Created the plant database's tables in " + target;
    if (demo) {
        data::DatabaseSummary summary;
        if (db.Check(summary))
            text += " with demo data: " + std::to_string(summary.productionCount) + " productions, " +
                    std::to_string(summary.periodCount) + " weekly periods from " +
                    data::FormatIsoDate(summary.firstPeriod) + " to " + data::FormatIsoDate(summary.lastPeriod) +
                    " and 52 weeks of history";
    }
    return WriteStandardOutput(text + ".\n") ? kExitOk : kExitFailure;
}

// Cuts the list at its commas, trims each piece and drops the blank ones. For "12, 7,," the pieces
// are "12", " 7", "" and "", which gives the two IDs 12 and 7. Order and duplicates are kept as
// typed.
std::vector<Text> SplitIds(const std::string& list) {
    std::vector<Text> ids;
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        // After a trailing comma `start` equals the list's length; substr allows that and gives an
        // empty piece, which the next line drops.
        const Text id = Trimmed(FromUtf8(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (!id.empty()) ids.push_back(id);
        // The piece after the last comma is handled by the same pass as the others, so the loop
        // ends here rather than in its head.
        if (comma == std::string::npos) return ids;
        start = comma + 1;
    }
}

int Load(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;
    if (!SplitArguments(args, {"--period", "--productions", "--name", "--timeout"}, positional, options))
        return kExitUsage;
    if (positional.size() != 2)
        return UsageError("db load takes DATABASE --period YYYY-MM-DD [--productions ID,ID,...] OUT.tkw [--name NAME] "
                          "[--timeout SECONDS]");
    data::Date day;
    bool haveDay = false;
    std::vector<Text> only;
    Text name;
    bool named = false;
    data::OpenOptions open;
    for (const auto& [option, value] : options) {
        if (option == "--timeout") {
            if (!TakeTimeout(value, open)) return kExitUsage;
        } else if (option == "--period") {
            if (!ParseDay(option, value, day)) return kExitUsage;
            haveDay = true;
        } else if (option == "--productions") {
            only = SplitIds(value);
            if (only.empty()) return UsageError("--productions takes a list of IDs separated by commas");
        } else {
            name = FromUtf8(value);
            named = true;
        }
    }
    if (!haveDay) return UsageError("db load needs --period YYYY-MM-DD");
    const std::string& out = positional[1];
    if (!MayWritePlanFiles(out, positional[0])) return kExitUsage;
    PlantDatabase db;
    if (DbResult r = db.Open(positional[0], open); !r) return Failed(r);
    Plan plan;
    data::LoadReport report;
    if (DbResult r = db.LoadPlan(day, only, plan, report); !r) return Failed(r);
    for (const std::string& warning : report.warnings) Say("warning: " + warning);
    plan.name = named ? name : PlanNameForPath(FromUtf8(out));
    if (!SavePlanAndWorkbookTogether(plan, out)) return kExitFailure;
    const std::string text = "Loaded the period " + data::FormatIsoDate(report.periodStart) + " into " + out + ": " +
                             std::to_string(report.productions) + " productions, " +
                             std::to_string(report.materials) + " materials.\n";
    return WriteStandardOutput(text) ? kExitOk : kExitFailure;
}

int History(const std::vector<std::string>& args) {
    std::vector<std::string> rest;
    bool json = false, csv = false, optionsEnded = false;
    for (const std::string& arg : args) {
        optionsEnded = optionsEnded || arg == "--";
        if (!optionsEnded && arg == "--json") json = true;
        else if (!optionsEnded && arg == "--csv") csv = true;
        else rest.push_back(arg);
    }
    if (json && csv) return UsageError("db history takes one of --json and --csv");
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;
    if (!SplitArguments(rest, {"--production", "--from", "--to", "--timeout"}, positional, options)) return kExitUsage;
    if (positional.size() != 1)
        return UsageError("db history takes DATABASE --production ID [--from YYYY-MM-DD] [--to YYYY-MM-DD] "
                          "[--timeout SECONDS]");
    Text id;
    data::Date to = data::Today(), from;
    bool haveFrom = false;
    data::OpenOptions open;
    for (const auto& [option, value] : options) {
        if (option == "--timeout" && !TakeTimeout(value, open)) return kExitUsage;
        if (option == "--production") id = Trimmed(FromUtf8(value));
        else if (option == "--from" && !(haveFrom = ParseDay(option, value, from))) return kExitUsage;
        else if (option == "--to" && !ParseDay(option, value, to)) return kExitUsage;
    }
    if (id.empty()) return UsageError("db history needs --production ID");
    if (!haveFrom) from = data::AddDays(to, -52 * 7);
    PlantDatabase db;
    if (DbResult r = db.Open(positional[0], open); !r) return Failed(r);
    std::vector<data::HistoryRow> rows;
    if (DbResult r = db.History(id, from, to, rows); !r) return Failed(r);
    std::string out;
    if (json) {
        JsonWriter history;
        history.BeginObject().String("production", id).Key("history").BeginArray();
        for (const data::HistoryRow& h : rows)
            history.BeginObject()
                .Word("periodStart", data::FormatIsoDate(h.periodStart))
                .Number("made", h.made)
                .Key("price")
                .Float(h.price)
                .Key("cost")
                .Float(h.cost)
                .EndObject();
        out = history.EndArray().EndObject().Finish();
    } else if (csv) {
        PutCsvRow(out, {"periodStart", "made", "price", "cost"});
        for (const data::HistoryRow& h : rows)
            PutCsvRow(out, {data::FormatIsoDate(h.periodStart), CsvNumber(h.made), CsvNumber(h.price),
                            CsvNumber(h.cost)});
    } else {
        out = "History of production " + ToUtf8(id) + " from " + data::FormatIsoDate(from) + " to " +
              data::FormatIsoDate(to) + ":\n";
        if (rows.empty()) out += "  no rows\n";
        else out += "Period start      Made     Price      Cost\n";
        for (const data::HistoryRow& h : rows) {
            char line[128];
            std::snprintf(line, sizeof line, "%-12s %9s %9s %9s\n", data::FormatIsoDate(h.periodStart).c_str(),
                          FormatShortest(h.made).c_str(), FormatFixed2(h.price, 0).c_str(), FormatFixed2(h.cost, 0).c_str());
            out += line;
        }
    }
    return WriteStandardOutput(out) ? kExitOk : kExitFailure;
}

int Publish(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;
    if (!SplitArguments(args, {"--period", "--timeout"}, positional, options)) return kExitUsage;
    if (positional.size() != 2)
        return UsageError("db publish takes DATABASE PLAN.tkw --period YYYY-MM-DD [--timeout SECONDS]");
    data::Date day;
    bool haveDay = false;
    data::OpenOptions open;
    for (const auto& [option, value] : options) {
        if (option == "--timeout") {
            if (!TakeTimeout(value, open)) return kExitUsage;
        } else if (!ParseDay(option, value, day)) {
            return kExitUsage;
        } else {
            haveDay = true;
        }
    }
    if (!haveDay) return UsageError("db publish needs --period YYYY-MM-DD");
#ifndef TARNWICK_HAVE_SOLVER
    Say("db publish solves the plan, and this tarnwick-cli was built without the solver.");
    return kExitFailure;
#else
    Plan plan;
    if (!LoadPlan(positional[1], plan)) return kExitFailure;
    // The database is reached before the solve, so that a wrong address costs no search.
    PlantDatabase db;
    if (DbResult r = db.Open(positional[0], open); !r) return Failed(r);
    data::Date period;
    if (DbResult r = db.PeriodFor(day, period); !r) return Failed(r);
    std::string solved;
    const protocol::SolveAnswer answer = SolveAsSolveDoes(plan, solved);
    if (!answer.hasPlan) {
        std::fputs(solved.c_str(), stderr);
        Say("Nothing was published.");
        return answer.status == protocol::SolveStatus::StoppedWithoutPlan ? kExitStoppedWithoutPlan : kExitInfeasible;
    }
    std::vector<data::PublishedRow> rows;
    for (const protocol::PublishedRow& row : protocol::PublishedRows(answer))
        rows.push_back({row.productionId, row.numberToMake, row.totalProfit});
    data::PublishReport report;
    if (DbResult r = db.Publish(plan.name, period, rows, report); !r) return Failed(r);
    std::string out = "Published plan \"" + ToUtf8(plan.name) + "\" for the period " +
                      data::FormatIsoDate(report.periodStart) + " at " + report.publishedAt + ": " +
                      std::to_string(report.rowsWritten) + " rows written, " + std::to_string(report.rowsReplaced) +
                      " earlier rows replaced.\n";
    if (answer.status == protocol::SolveStatus::StoppedWithPlan)
        out += "The search was stopped before it proved this plan the best; it is the best plan found.\n";
    size_t width = std::string_view("production_id").size();
    for (const data::PublishedRow& row : rows) width = std::max(width, ToUtf8(row.productionId).size());
    char line[96];
    std::snprintf(line, sizeof line, "%-*s  %14s  %12s\n", static_cast<int>(width), "production_id", "number_to_make",
                  "total_profit");
    out += line;
    for (const data::PublishedRow& row : rows) {
        const std::string id = ToUtf8(row.productionId);
        std::snprintf(line, sizeof line, "  %14lld  %12s\n", static_cast<long long>(row.numberToMake),
                      FormatFixed2(row.totalProfit, 0).c_str());
        out += id + std::string(width - id.size(), ' ') + line;
    }
    if (!WriteStandardOutput(out)) return kExitFailure;
    return answer.status == protocol::SolveStatus::StoppedWithPlan ? kExitStoppedWithPlan : kExitOk;
#endif
}

int Database(const std::vector<std::string>& args) {
    if (args.empty()) return UsageError("db takes init, load, history or publish");
    // "db --help" and "db load --help" alike.
    for (size_t i = 0; i < std::min<size_t>(args.size(), 2); ++i)
        if (args[i] == "--help" || args[i] == "-h") {
            std::fputs("usage:\n", stdout);
            PrintDatabaseUsage(stdout);
            return kExitOk;
        }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "init") return Init(rest);
    if (args[0] == "load") return Load(rest);
    if (args[0] == "history") return History(rest);
    if (args[0] == "publish") return Publish(rest);
    return UsageError("unknown db command " + args[0]);
}

}  // namespace

// One entry stands for all four subcommands, so the dispatcher knows only "db". The views in a
// Command point at string literals, which live as long as the program.
std::vector<Command> DatabaseCommands() {
    return {{"db", "db init|load|history|publish DATABASE ...",
             "read plans and history from the plant database and publish plans to it", Database}};
}

void PrintDatabaseUsage(std::FILE* out) {
    std::fprintf(out,
                 "\ndb init DATABASE [--demo]\n"
                 "  create the plant database's tables (empty, or with demo data around this week)\n"
                 "db load DATABASE --period YYYY-MM-DD [--productions ID,ID,...] OUT.tkw [--name NAME]\n"
                 "  write the plan of the period the date falls in, with its workbook\n"
                 "db history DATABASE --production ID [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--json | --csv]\n"
                 "  what was made in past periods (default: the 52 weeks up to today)\n"
                 "db publish DATABASE PLAN.tkw --period YYYY-MM-DD\n"
                 "  solve the plan as solve does and write its numbers to make for the period\n"
                 "  DATABASE is an SQLite file or a PostgreSQL URI (postgresql://user@host:port/dbname,\n"
                 "  postgresql://user@/dbname?host=/socket/dir, postgresql:///?service=NAME) or libpq's\n"
                 "  settings (\"host=dbhost dbname=plant\"). Passwords come from ~/.pgpass, a service file\n"
                 "  or PG* variables, never from the command line.\n"
                 "  --timeout SECONDS, for any of them: give up on a database that stays silent that long\n"
                 "  (default %d).\n",
                 data::kDefaultAnswerTimeoutSeconds);
}

}  // namespace tarnwick::cli

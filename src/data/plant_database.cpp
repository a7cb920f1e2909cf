// SPDX-License-Identifier: MIT
#include "data/plant_database.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "connection.h"
#include "demo_data.h"
#include "row_checks.h"
#include "schema_sql.h"
#include "text/number.h"

namespace tarnwick::data {

using detail::Connection;
using detail::KeyPart;
using detail::Row;
using detail::RowReader;
using detail::SqlValue;

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
Date CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    Date date;
    date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2));
    return date;
}

// An ID as the plan compares it: trimmed, A-Z folded.
Text KeyOf(std::string_view utf8) {
    Text key = FromUtf8(utf8);
    Trim(key);
    for (char16_t& c : key) c = FoldAscii(c);
    return key;
}

// "lhs = rhs" comparing IDs as a plan does: A-Z folded, nothing else.
std::string SameId(DatabaseKind kind, std::string_view lhs, std::string_view rhs) {
    if (kind == DatabaseKind::SQLite) return std::string(lhs) + " = " + std::string(rhs) + " COLLATE NOCASE";
    // With the "C" collation lower() folds A-Z alone, whatever the database's locale.
    return "lower(" + std::string(lhs) + " COLLATE \"C\") = lower(" + std::string(rhs) + " COLLATE \"C\")";
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

constexpr int64_t kProgressEvery = 65536;

}  // namespace

bool Date::Valid() const {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool ParseIsoDate(std::string_view text, Date& date) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    auto digits = [&](size_t at, size_t n, int& out) {
        out = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    Date d;
    if (!digits(0, 4, d.year) || !digits(5, 2, d.month) || !digits(8, 2, d.day) || !d.Valid()) return false;
    date = d;
    return true;
}

std::string FormatIsoDate(const Date& date) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year % 10000, date.month % 100, date.day % 100);
    return buffer;
}

Date AddDays(const Date& date, int days) { return CivilFromDays(DaysFromCivil(date.year, date.month, date.day) + days); }

Date Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string DatabaseSummary::Describe() const {
    if (!missing.empty()) {
        std::string text = "Missing: ";
        for (size_t i = 0; i < missing.size(); ++i) text += (i ? ", " : "") + missing[i];
        return text + ". tarnwick-cli db init creates the tables in a new database.";
    }
    std::string text = "Found the " + std::to_string(tablesFound.size()) + " tables, ";
    if (periodCount == 0)
        text += "no periods";
    else if (periodCount == 1)
        text += "1 period starting " + FormatIsoDate(firstPeriod);
    else
        text += std::to_string(periodCount) + " periods from " + FormatIsoDate(firstPeriod) + " to " +
                FormatIsoDate(lastPeriod);
    text += " and " + std::to_string(productionCount) + (productionCount == 1 ? " production." : " productions.");
    return text;
}

struct PlantDatabase::State {
    std::atomic<bool> cancelled{false};
    ProgressFunction progress;
    std::mutex mutex;  // guards `connection` against Cancel() from another thread
    std::unique_ptr<Connection> connection;

    void Report(std::string_view stage, int64_t rows) const {
        if (progress) progress(stage, rows);
    }
};

PlantDatabase::PlantDatabase() : state_(std::make_unique<State>()) {}
PlantDatabase::~PlantDatabase() { Close(); }

DbResult PlantDatabase::Open(const std::string& target, const OpenOptions& options) {
    Close();
    if (state_->cancelled) return DbResult::Failure("Cancelled.", DbCode::Cancelled);
    DbResult result;
    std::unique_ptr<Connection> connection =
        KindOfTarget(target) == DatabaseKind::PostgreSQL
            ? detail::OpenPostgres(target, options, state_->cancelled, result)
            : detail::OpenSqlite(target, options, result);
    if (!connection) return result;
    std::lock_guard lock(state_->mutex);
    state_->connection = std::move(connection);
    return DbResult::Success();
}

void PlantDatabase::Close() {
    std::unique_ptr<Connection> closing;
    {
        std::lock_guard lock(state_->mutex);
        closing = std::move(state_->connection);
    }
}

bool PlantDatabase::IsOpen() const { return state_->connection != nullptr; }

DatabaseKind PlantDatabase::Kind() const {
    return state_->connection ? state_->connection->Kind() : DatabaseKind::SQLite;
}

void PlantDatabase::Cancel() {
    state_->cancelled = true;
    std::lock_guard lock(state_->mutex);
    if (state_->connection) state_->connection->Interrupt();
}

void PlantDatabase::ResetCancel() { state_->cancelled = false; }

void PlantDatabase::SetProgress(ProgressFunction progress) { state_->progress = std::move(progress); }

namespace {

DbResult NotOpen() { return DbResult::Failure("No database is open."); }
DbResult Cancelled() { return DbResult::Failure("Cancelled.", DbCode::Cancelled); }

// The columns of `table` that the database has (lower case); none when it lacks the table.
DbResult ColumnsOf(Connection& c, std::string_view table, std::vector<std::string>& columns) {
    columns.clear();
    const char* sql = c.Kind() == DatabaseKind::SQLite
                          ? "SELECT name FROM pragma_table_info($1)"
                          : "SELECT column_name FROM information_schema.columns "
                            "WHERE table_schema = ANY (current_schemas(false)) AND table_name = $1";
    return c.Query(sql, {SqlValue::OfText(std::string(table))}, [&](const Row& row) {
        std::string name(row.Text(0));
        for (char& ch : name) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
        columns.push_back(std::move(name));
        return true;
    });
}

// Fills the tables and columns part of `summary`.
DbResult FindTables(Connection& c, DatabaseSummary& summary) {
    summary.tablesFound.clear();
    summary.missing.clear();
    std::vector<std::string> columns;
    for (const detail::TableColumns& table : detail::DocumentedTables()) {
        if (DbResult r = ColumnsOf(c, table.table, columns); !r) return r;
        if (columns.empty()) {
            summary.missing.push_back("table " + std::string(table.table));
            continue;
        }
        summary.tablesFound.emplace_back(table.table);
        for (std::string_view column : table.columns)
            if (std::find(columns.begin(), columns.end(), column) == columns.end())
                summary.missing.push_back("column " + std::string(table.table) + "." + std::string(column));
    }
    return DbResult::Success();
}

// Fails naming the first table or column of `tables` that the database lacks.
DbResult Require(Connection& c, std::initializer_list<std::string_view> tables) {
    std::vector<std::string> columns;
    for (const detail::TableColumns& table : detail::DocumentedTables()) {
        if (std::find(tables.begin(), tables.end(), table.table) == tables.end()) continue;
        if (DbResult r = ColumnsOf(c, table.table, columns); !r) return r;
        std::string lacking;
        if (columns.empty()) {
            lacking = "table " + std::string(table.table);
        } else {
            for (std::string_view column : table.columns)
                if (std::find(columns.begin(), columns.end(), column) == columns.end()) {
                    lacking = "column " + std::string(table.table) + "." + std::string(column);
                    break;
                }
        }
        if (!lacking.empty())
            return DbResult::Failure("The database lacks " + lacking +
                                     " (tarnwick-cli db init creates the documented tables in a new database).");
    }
    return DbResult::Success();
}

DbResult FindPeriod(Connection& c, const Date& day, Date& periodStart) {
    if (!day.Valid()) return DbResult::Failure("The date asked for is not a valid day.");
    if (DbResult r = detail::CheckDays(c, "production_limits", "production_id"); !r) return r;
    // The period's start, the next start if any, and the start before it: the last
    // period has no next start to end it, and is taken to be as long as the one before.
    bool found = false, last = false;
    Date previous;
    DbResult bad;
    DbResult r = c.Query(
        "SELECT p.start, (SELECT min(period_start) FROM production_limits WHERE period_start > $1::date), "
        "(SELECT max(period_start) FROM production_limits WHERE period_start < p.start) "
        "FROM (SELECT max(period_start) AS start FROM production_limits WHERE period_start <= $1::date) p",
        {SqlValue::OfText(FormatIsoDate(day))}, [&](const Row& row) {
            if (row.IsNull(0)) return true;
            RowReader read(row, "production_limits", "latest period", bad);
            found = read.Day(0, "period_start", periodStart);
            last = row.IsNull(1);
            if (found && last && !row.IsNull(2)) read.Day(2, "period_start", previous);
            return true;
        });
    if (!r) return r;
    if (!bad) return bad;
    if (!found)
        return DbResult::Failure("No period starts on or before " + FormatIsoDate(day) +
                                     ": table production_limits has no rows for it.",
                                 DbCode::NotFound);
    if (last && previous.Valid()) {
        const int64_t length = DaysFromCivil(periodStart.year, periodStart.month, periodStart.day) -
                               DaysFromCivil(previous.year, previous.month, previous.day);
        const Date end = AddDays(periodStart, static_cast<int>(length - 1));
        if (day > end)
            return DbResult::Failure("The date " + FormatIsoDate(day) + " is after the last period, which starts " +
                                         FormatIsoDate(periodStart) + " and, as long as the period before it, ends " +
                                         FormatIsoDate(end) + ": table production_limits has no rows for it.",
                                     DbCode::NotFound);
    }
    return DbResult::Success();
}

// A production's minimum and maximum, the maximum not below the minimum, as the
// entry fields take them.
bool ReadBounds(RowReader& read, int column, uint16_t& minimum, uint16_t& maximum) {
    if (!read.Count(column, "minimum", minimum) || !read.Count(column + 1, "maximum", maximum)) return false;
    if (maximum < minimum)
        return read.Fail("maximum", std::to_string(maximum) + " is smaller than the minimum " + std::to_string(minimum) +
                                        ", which makes the plan impossible.");
    return true;
}

struct Limits {
    Text id;
    uint16_t minimum = 0;
    uint16_t maximum = 0;
};

// The production_limits rows of one period, by folded ID.
DbResult ReadLimits(Connection& c, const Date& period, std::unordered_map<Text, Limits>& limits) {
    const std::string periodText = FormatIsoDate(period);
    DbResult bad;
    DbResult r = c.Query("SELECT " + detail::Bounded("production_id") +
                             ", minimum, maximum FROM production_limits WHERE period_start = $1::date",
                         {SqlValue::OfText(periodText)}, [&](const Row& row) {
                             RowReader read(row, "production_limits", KeyPart(row, 0) + ", " + periodText, bad);
                             Limits l;
                             if (!read.Name(0, "production_id", l.id) || !ReadBounds(read, 1, l.minimum, l.maximum))
                                 return false;
                             Trim(l.id);
                             Text folded = KeyOf(row.Text(0));
                             if (!limits.emplace(std::move(folded), std::move(l)).second) {
                                 bad = DbResult::Failure("Table production_limits has two rows for production " +
                                                         KeyPart(row, 0) + " in the period " + periodText +
                                                         " (IDs differing only in the case of A-Z are one).");
                                 return false;
                             }
                             return true;
                         });
    if (!bad) return bad;
    return r;
}

struct MaterialRow {
    Text id;
    Text name;
    double price = 0;
    bool hasPrice = false;
    std::string priceText;  // only where `price` is not a number
    bool priceChecked = false;
    float heldPrice = 0;  // once checked
    std::string rawId;
    bool used = false;
    bool twice = false;
    float available = 0;
    bool stocked = false;
    uint32_t rank = 0;  // place in name order among the materials
};

// A material's price, read with the whole table, checked once a plan needs it.
DbResult CheckPrice(MaterialRow& m, detail::RoundingNotes& notes) {
    if (m.priceChecked) return DbResult::Success();
    const std::string where = detail::Where("materials", detail::ShownKey(m.rawId), "price");
    if (!m.hasPrice) return DbResult::Failure(where + ": it has no value.");
    std::string said;
    switch (detail::CheckAmount(m.price, m.priceText, false, m.heldPrice, said)) {
    case detail::AmountFate::Held: break;
    case detail::AmountFate::Rounded: notes.Add(where, m.price, said); break;
    case detail::AmountFate::Refused: return DbResult::Failure(where + ": " + said);
    }
    m.priceChecked = true;
    return DbResult::Success();
}

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

void AddIngredientsInNameOrder(Production& production, std::vector<Material*>& ingredients, bool& twice) {
    std::stable_sort(ingredients.begin(), ingredients.end(), [](const Material* a, const Material* b) {
        return CompareIgnoringAsciiCase(a->name, b->name) < 0;
    });
    for (Material* m : ingredients)
        if (production.ingredients.Add(m) == 0) twice = true;
    ingredients.clear();
    ingredients.shrink_to_fit();
}

Text LabelOf(const Production& p) {
    return p.name + u'[' + FormatCount(p.minimum) + u',' + FormatCount(p.maximum) + u']';
}

// Runs `work` inside a read (or write) transaction that ends with it.
template <typename Work>
DbResult InTransaction(Connection& c, bool write, Work work) {
    if (DbResult r = write ? c.BeginWrite() : c.BeginRead(); !r) return r;
    DbResult r = work();
    if (r) {
        r = c.Commit();
        // The server has the commit and may still carry it out once it answers again.
        if (write && r.code == DbCode::TimedOut)
            r.message += " Whether the changes were written is not known: the server may still write them.";
    }
    if (!r) c.Rollback();
    return r;
}

}  // namespace

DbResult PlantDatabase::Check(DatabaseSummary& summary) {
    summary = DatabaseSummary();
    Connection* c = state_->connection.get();
    if (!c) return NotOpen();
    if (state_->cancelled) return Cancelled();
    summary.kind = c->Kind();
    return InTransaction(*c, false, [&]() -> DbResult {
        if (DbResult r = FindTables(*c, summary); !r) return r;
        auto has = [&](std::string_view what) {
            return std::find(summary.missing.begin(), summary.missing.end(), what) == summary.missing.end();
        };
        if (has("table production_limits") && has("column production_limits.period_start")) {
            DbResult bad;
            DbResult r = c->Query(
                "SELECT count(DISTINCT period_start), min(period_start), max(period_start) FROM production_limits", {},
                [&](const Row& row) {
                    double count = 0;
                    row.Number(0, count);
                    summary.periodCount = static_cast<int>(count);
                    if (summary.periodCount > 0) {
                        RowReader read(row, "production_limits", "all rows", bad);
                        return read.Day(1, "period_start", summary.firstPeriod) &&
                               read.Day(2, "period_start", summary.lastPeriod);
                    }
                    return true;
                });
            if (!bad) return bad;
            if (!r) return r;
        }
        if (has("table productions")) {
            DbResult r = c->Query("SELECT count(*) FROM productions", {}, [&](const Row& row) {
                double count = 0;
                row.Number(0, count);
                summary.productionCount = static_cast<int>(count);
                return true;
            });
            if (!r) return r;
        }
        return DbResult::Success();
    });
}

DbResult PlantDatabase::Init(bool demo, const Date& today) {
    Connection* c = state_->connection.get();
    if (!c) return NotOpen();
    if (state_->cancelled) return Cancelled();
    if (demo && !today.Valid()) return DbResult::Failure("The date of today is not a valid day.");
    State& state = *state_;
    return InTransaction(*c, true, [&]() -> DbResult {
        DatabaseSummary summary;
        if (DbResult r = FindTables(*c, summary); !r) return r;
        if (summary.tablesFound.size() == detail::DocumentedTables().size())
            return DbResult::Failure("The database already has the tables; nothing was changed.", DbCode::AlreadyExists);
        if (!summary.tablesFound.empty()) {
            std::string found;
            for (const std::string& t : summary.tablesFound) found += (found.empty() ? "" : ", ") + t;
            return DbResult::Failure("The database already has some of the tables (" + found +
                                         "); db init creates them only in a database without any. Nothing was changed.",
                                     DbCode::AlreadyExists);
        }
        state.Report("Creating the tables", 0);
        if (state.cancelled) return Cancelled();
        if (DbResult r = c->ExecuteScript(detail::SchemaSql()); !r) return r;
        if (!demo) return DbResult::Success();
        const detail::DemoData data = detail::MakeDemoData(today);
        using V = SqlValue;
        int64_t written = 0;
        auto insert = [&](const char* sql, std::vector<SqlValue> values) {
            if (state.cancelled) return Cancelled();
            if (++written % 256 == 0) state.Report("Writing demo data", written);
            return c->Execute(sql, values);
        };
        for (const auto& m : data.materials)
            if (DbResult r = insert("INSERT INTO materials (id, name, price) VALUES ($1, $2, $3)",
                                    {V::OfText(m.id), V::OfText(m.name), V::OfReal(m.price)});
                !r)
                return r;
        for (const auto& p : data.productions)
            if (DbResult r = insert("INSERT INTO productions (id, name, price, cost) VALUES ($1, $2, $3, $4)",
                                    {V::OfText(p.id), V::OfText(p.name), V::OfReal(p.price), V::OfReal(p.cost)});
                !r)
                return r;
        for (const auto& i : data.ingredients)
            if (DbResult r = insert(
                    "INSERT INTO ingredients (production_id, material_id, amount_per_unit) VALUES ($1, $2, $3)",
                    {V::OfText(i.productionId), V::OfText(i.materialId), V::OfReal(i.amountPerUnit)});
                !r)
                return r;
        for (const auto& s : data.stock)
            if (DbResult r = insert(
                    "INSERT INTO material_stock (material_id, period_start, available) VALUES ($1, $2::date, $3)",
                    {V::OfText(s.materialId), V::OfText(FormatIsoDate(s.periodStart)), V::OfReal(s.available)});
                !r)
                return r;
        for (const auto& l : data.limits)
            if (DbResult r = insert("INSERT INTO production_limits (production_id, period_start, minimum, maximum) "
                                    "VALUES ($1, $2::date, $3, $4)",
                                    {V::OfText(l.productionId), V::OfText(FormatIsoDate(l.periodStart)),
                                     V::OfInteger(l.minimum), V::OfInteger(l.maximum)});
                !r)
                return r;
        for (const auto& h : data.history)
            if (DbResult r = insert("INSERT INTO production_history (production_id, period_start, made, price, cost) "
                                    "VALUES ($1, $2::date, $3, $4, $5)",
                                    {V::OfText(h.productionId), V::OfText(FormatIsoDate(h.periodStart)),
                                     V::OfReal(h.made), V::OfReal(h.price), V::OfReal(h.cost)});
                !r)
                return r;
        return DbResult::Success();
    });
}

DbResult PlantDatabase::Periods(std::vector<Date>& periods) {
    periods.clear();
    Connection* c = state_->connection.get();
    if (!c) return NotOpen();
    if (state_->cancelled) return Cancelled();
    if (DbResult r = Require(*c, {"production_limits"}); !r) return r;
    DbResult bad;
    DbResult r = c->Query("SELECT DISTINCT period_start FROM production_limits ORDER BY period_start", {},
                          [&](const Row& row) {
                              Date d;
                              if (!RowReader(row, "production_limits", "all rows", bad).Day(0, "period_start", d))
                                  return false;
                              periods.push_back(d);
                              return true;
                          });
    if (!bad) return bad;
    return r;
}

DbResult PlantDatabase::PeriodFor(const Date& day, Date& periodStart) {
    Connection* c = state_->connection.get();
    if (!c) return NotOpen();
    if (state_->cancelled) return Cancelled();
    if (DbResult r = Require(*c, {"production_limits"}); !r) return r;
    return FindPeriod(*c, day, periodStart);
}

DbResult PlantDatabase::OfferedProductions(const Date& day, std::vector<OfferedProduction>& offered,
                                           Date* periodStart) {
    offered.clear();
    Connection* c = state_->connection.get();
    if (!c) return NotOpen();
    if (state_->cancelled) return Cancelled();
    if (DbResult r = Require(*c, {"productions", "production_limits"}); !r) return r;
    return InTransaction(*c, false, [&]() -> DbResult {
        Date period;
        if (DbResult r = FindPeriod(*c, day, period); !r) return r;
        if (periodStart) *periodStart = period;
        std::unordered_map<Text, Limits> limits;
        if (DbResult r = ReadLimits(*c, period, limits); !r) return r;
        DbResult bad;
        DbResult r = c->Query("SELECT " + detail::Bounded("id") + ", " + detail::Bounded("name") + " FROM productions",
                              {}, [&](const Row& row) {
            RowReader read(row, "productions", KeyPart(row, 0), bad);
            auto found = limits.find(KeyOf(row.Text(0)));
            if (found == limits.end()) return !row.IsNull(0) || read.Fail("id", "it has no value.");
            OfferedProduction p;
            if (!read.Name(0, "id", p.id) || !read.Name(1, "name", p.name)) return false;
            Trim(p.id);
            Trim(p.name);
            p.minimum = found->second.minimum;
            p.maximum = found->second.maximum;
            offered.push_back(std::move(p));
            return !state_->cancelled;
        });
        if (!bad) return bad;
        if (!r) return r;
        if (offered.size() < limits.size()) {
            std::unordered_set<Text> listed;
            for (const OfferedProduction& p : offered) listed.insert(KeyOf(ToUtf8(p.id)));
            for (const auto& [key, l] : limits)
                if (!listed.count(key))
                    return DbResult::Failure("Table production_limits, key (" + ToUtf8(l.id) + ", " +
                                             FormatIsoDate(period) + "): production " + ToUtf8(l.id) +
                                             " is not in table productions.");
            return DbResult::Failure("Table productions has two rows for one production ID "
                                     "(IDs differing only in the case of A-Z are one).");
        }
        std::sort(offered.begin(), offered.end(), [](const OfferedProduction& a, const OfferedProduction& b) {
            return CompareIgnoringAsciiCase(a.id, b.id) < 0;
        });
        return DbResult::Success();
    });
}

DbResult PlantDatabase::LoadPlan(const Date& day, const std::vector<Text>& onlyIds, Plan& plan, LoadReport& report) {
    plan.productions.Clear();
    plan.materials.Clear();
    report = LoadReport();
    Connection* c = state_->connection.get();
    if (!c) return NotOpen();
    if (state_->cancelled) return Cancelled();
    if (DbResult r = Require(*c, {"materials", "productions", "ingredients", "material_stock", "production_limits"}); !r)
        return r;
    State& state = *state_;
    DbResult outcome = InTransaction(*c, false, [&]() -> DbResult {
        state.Report("Finding the period", 0);
        if (state.cancelled) return Cancelled();
        Date period;
        if (DbResult r = FindPeriod(*c, day, period); !r) return r;
        report.periodStart = period;
        const std::string periodText = FormatIsoDate(period);

        std::unordered_map<Text, Limits> limits;
        if (DbResult r = ReadLimits(*c, period, limits); !r) return r;
        if (!onlyIds.empty()) {
            std::unordered_map<Text, Limits> chosen;
            for (const Text& id : onlyIds) {
                Text key = Trimmed(id);
                for (char16_t& ch : key) ch = FoldAscii(ch);
                auto found = limits.find(key);
                if (found == limits.end()) {
                    if (chosen.count(key)) continue;
                    return DbResult::Failure("Production " + ToUtf8(Trimmed(id)) + " is not offered in the period " +
                                                 periodText + " (it has no production_limits row there).",
                                             DbCode::NotFound);
                }
                chosen.insert(limits.extract(found));
            }
            limits = std::move(chosen);
        }

        // The productions of the period, each with the ingredients it collects.
        // Each ingredient with its material's place in name order, so that a production's
        // ingredients reach its list already ordered, as the list takes them fastest.
        struct Pending {
            Production* production = nullptr;
            std::vector<std::pair<const MaterialRow*, Material*>> ingredients;
        };
        std::unordered_map<Text, Pending> productions;
        std::vector<std::unique_ptr<Production>> owned;
        DbResult bad;
        detail::RoundingNotes rounded;
        state.Report("Reading productions", 0);
        if (state.cancelled) return Cancelled();
        DbResult r = c->Query("SELECT " + detail::Bounded("id") + ", " + detail::Bounded("name") +
                                  ", price, cost FROM productions",
                              {}, [&](const Row& row) {
            RowReader read(row, "productions", KeyPart(row, 0), bad, &rounded);
            Text key = KeyOf(row.Text(0));
            auto found = limits.find(key);
            if (found == limits.end()) {
                // A row without an ID may be any production's.
                if (row.IsNull(0)) return read.Fail("id", "it has no value.");
                return true;
            }
            auto p = std::make_unique<Production>();
            if (!read.Name(0, "id", p->id) || !read.Name(1, "name", p->name) || !read.Amount(2, "price", p->price) ||
                !read.Amount(3, "cost", p->cost))
                return false;
            Trim(p->id);
            Trim(p->name);
            p->minimum = found->second.minimum;
            p->maximum = found->second.maximum;
            p->label = LabelOf(*p);
            if (!productions.emplace(std::move(key), Pending{p.get(), {}}).second) {
                bad = DbResult::Failure("Table productions has two rows for production " + KeyPart(row, 0) +
                                        " (IDs differing only in the case of A-Z are one).");
                return false;
            }
            owned.push_back(std::move(p));
            return true;
        });
        if (!bad) return bad;
        if (!r) return r;
        for (const auto& [key, l] : limits)
            if (!productions.count(key))
                return DbResult::Failure("Table production_limits, key (" + ToUtf8(l.id) + ", " + periodText +
                                         "): production " + ToUtf8(l.id) + " is not in table productions.");

        state.Report("Reading materials", 0);
        if (state.cancelled) return Cancelled();
        std::unordered_map<Text, MaterialRow> materials;
        r = c->Query("SELECT " + detail::Bounded("id") + ", " + detail::Bounded("name") + ", price FROM materials", {},
                     [&](const Row& row) {
                         MaterialRow m;
                         m.rawId = row.Text(0);
                         RowReader read(row, "materials", KeyPart(row, 0), bad);
                         if (!read.Name(0, "id", m.id) || !read.Name(1, "name", m.name)) return false;
                         Trim(m.id);
                         Trim(m.name);
                         // Checked once a production of the period needs the material.
                         m.hasPrice = !row.IsNull(2);
                         if (m.hasPrice && !row.Number(2, m.price)) m.price = std::nan("");
                         if (std::isnan(m.price)) m.priceText = row.Text(2);
                         auto [at, added] = materials.emplace(KeyOf(row.Text(0)), std::move(m));
                         if (!added) at->second.twice = true;
                         return true;
                     });
        if (!bad) return bad;
        if (!r) return r;
        {
            std::vector<MaterialRow*> byName;
            for (auto& [key, m] : materials) byName.push_back(&m);
            std::sort(byName.begin(), byName.end(), [](const MaterialRow* a, const MaterialRow* b) {
                const int order = CompareIgnoringAsciiCase(a->name, b->name);
                return order != 0 ? order < 0 : CompareIgnoringAsciiCase(a->id, b->id) < 0;
            });
            for (size_t i = 0; i < byName.size(); ++i) byName[i]->rank = static_cast<uint32_t>(i);
        }

        // The bill of materials in one pass over the table: the big read. A key and a
        // message are made only for a row that needs one.
        state.Report("Reading ingredients", 0);
        if (state.cancelled) return Cancelled();
        std::unordered_map<std::string, MaterialRow*, TextHash, std::equal_to<>> materialByRawId;
        std::string lastProductionRaw;
        Pending* lastProduction = nullptr;
        bool haveLast = false;  // rows of one production mostly come together
        int64_t rows = 0;
        r = c->QueryMany("SELECT production_id, material_id, amount_per_unit FROM ingredients", [&](const Row& row) {
            if (++rows % kProgressEvery == 0) state.Report("Reading ingredients", rows);
            if (state.cancelled.load(std::memory_order_relaxed)) return false;
            auto key = [&] { return KeyPart(row, 0) + ", " + KeyPart(row, 1); };
            const std::string_view productionRaw = row.Text(0);
            // A row without a production may be any production's: it is never passed over.
            if (productionRaw.empty() && row.IsNull(0))
                return RowReader(row, "ingredients", key(), bad).Fail("production_id", "it has no value.");
            if (!haveLast || productionRaw != lastProductionRaw) {
                // An ID longer than a plan holds is no production's of the plan.
                auto found = productionRaw.size() > detail::kLongestTextBytes ? productions.end()
                                                                              : productions.find(KeyOf(productionRaw));
                lastProduction = found == productions.end() ? nullptr : &found->second;
                lastProductionRaw = productionRaw;
                haveLast = true;
            }
            if (!lastProduction) return true;
            const std::string_view materialRaw = row.Text(1);
            MaterialRow* material = nullptr;
            if (auto cached = materialByRawId.find(materialRaw);
                cached != materialByRawId.end() && (!materialRaw.empty() || !row.IsNull(1))) {
                material = cached->second;
            } else {
                if (row.IsNull(1)) return RowReader(row, "ingredients", key(), bad).Fail("material_id", "it has no value.");
                auto found = materialRaw.size() > detail::kLongestTextBytes ? materials.end()
                                                                            : materials.find(KeyOf(materialRaw));
                if (found == materials.end()) {
                    bad = DbResult::Failure("Table ingredients, key (" + key() + "): material " + KeyPart(row, 1) +
                                            " is not in table materials.");
                    return false;
                }
                material = &found->second;
                if (material->twice) {
                    bad = DbResult::Failure("Table materials has two rows for material " + KeyPart(row, 1) +
                                            " (IDs differing only in the case of A-Z are one).");
                    return false;
                }
                if (DbResult checked = CheckPrice(*material, rounded); !checked) {
                    bad = checked;
                    return false;
                }
                materialByRawId.emplace(std::string(materialRaw), material);
            }
            auto* ingredient = new Material;
            std::unique_ptr<Material> guard(ingredient);
            double number = 0;
            if (!row.Number(2, number))
                return RowReader(row, "ingredients", key(), bad).NeededAmount(2, "amount_per_unit", ingredient->amountPerUnit);
            std::string said;
            switch (detail::CheckAmount(number, std::isnan(number) ? row.Text(2) : std::string_view(), true,
                                        ingredient->amountPerUnit, said)) {
            case detail::AmountFate::Held: break;
            case detail::AmountFate::Rounded:
                rounded.Add(detail::Where("ingredients", key(), "amount_per_unit"), number, said);
                break;
            case detail::AmountFate::Refused:
                bad = DbResult::Failure(detail::Where("ingredients", key(), "amount_per_unit") + ": " + said);
                return false;
            }
            ingredient->id = material->id;
            ingredient->name = material->name;
            ingredient->price = material->heldPrice;
            material->used = true;
            lastProduction->ingredients.emplace_back(material, guard.release());
            return true;
        });
        auto freeIngredients = [&] {
            for (auto& [key, pending] : productions)
                for (auto& ingredient : pending.ingredients) delete ingredient.second;
        };
        if (!bad || !r) {
            freeIngredients();
            return bad ? r : bad;
        }
        report.ingredients = rows;

        state.Report("Reading stock", rows);
        r = detail::CheckDays(*c, "material_stock", "material_id");
        if (r)
            r = c->Query("SELECT " + detail::Bounded("material_id") +
                             ", available FROM material_stock WHERE period_start = $1::date",
                         {SqlValue::OfText(periodText)}, [&](const Row& row) {
                             RowReader read(row, "material_stock", KeyPart(row, 0) + ", " + periodText, bad, &rounded);
                             if (row.IsNull(0)) return read.Fail("material_id", "it has no value.");
                             auto found = materials.find(KeyOf(row.Text(0)));
                             if (found == materials.end() || !found->second.used) return true;
                             MaterialRow& m = found->second;
                             if (m.stocked) {
                                 bad = DbResult::Failure("Table material_stock has two rows for material " +
                                                         KeyPart(row, 0) + " in the period " + periodText + ".");
                                 return false;
                             }
                             m.stocked = read.Amount(1, "available", m.available);
                             return m.stocked;
                         });
        if (!bad || !r) {
            freeIngredients();
            return bad ? r : bad;
        }

        // The plan materials, in name order as the list keeps them.
        std::vector<const MaterialRow*> needed;
        for (const auto& [key, m] : materials)
            if (m.used) needed.push_back(&m);
        std::sort(needed.begin(), needed.end(), [](const MaterialRow* a, const MaterialRow* b) {
            const int byName = CompareIgnoringAsciiCase(a->name, b->name);
            return byName != 0 ? byName < 0 : CompareIgnoringAsciiCase(a->id, b->id) < 0;
        });
        for (const MaterialRow* m : needed) {
            if (!m->stocked)
                report.warnings.push_back("Material " + ToUtf8(m->id) + " has no stock row for the period " +
                                          periodText + "; it is taken as available 0.");
            auto* planMaterial = new Material;
            planMaterial->id = m->id;
            planMaterial->name = m->name;
            planMaterial->price = m->heldPrice;
            planMaterial->available = m->available;
            plan.materials.Add(planMaterial);
        }

        std::vector<Pending*> ordered;
        for (auto& [key, pending] : productions) ordered.push_back(&pending);
        std::sort(ordered.begin(), ordered.end(), [](const Pending* a, const Pending* b) {
            return CompareIgnoringAsciiCase(a->production->name, b->production->name) < 0;
        });
        for (auto& p : owned) p.release();  // from here on the plan's list owns them
        std::string twiceIn;
        for (Pending* pending : ordered) {
            auto& ingredients = pending->ingredients;
            std::sort(ingredients.begin(), ingredients.end(),
                      [](const auto& a, const auto& b) { return a.first->rank < b.first->rank; });
            bool twice = false;
            for (auto& [material, ingredient] : ingredients) {
                ingredient->available = material->available;
                if (pending->production->ingredients.Add(ingredient) == 0) twice = true;
            }
            ingredients.clear();
            ingredients.shrink_to_fit();
            if (twice && twiceIn.empty()) twiceIn = ToUtf8(pending->production->id);
            plan.productions.Add(pending->production);
        }
        if (!twiceIn.empty())
            return DbResult::Failure("Table ingredients lists one material twice for production " + twiceIn +
                                     " (IDs differing only in the case of A-Z are one).");
        rounded.AppendTo(report.warnings);
        report.productions = plan.productions.count;
        report.materials = plan.materials.count;
        state.Report("Done", rows);
        return DbResult::Success();
    });
    if (!outcome) {
        plan.productions.Clear();
        plan.materials.Clear();
    }
    return outcome;
}

DbResult PlantDatabase::LoadProduction(TextView id, const Date* day, Production& production,
                                       ProductionDetails& details) {
    details = ProductionDetails();
    Connection* c = state_->connection.get();
    if (!c) return NotOpen();
    if (state_->cancelled) return Cancelled();
    if (DbResult r = day ? Require(*c, {"materials", "productions", "ingredients", "material_stock", "production_limits"})
                         : Require(*c, {"materials", "productions", "ingredients"});
        !r)
        return r;
    const DatabaseKind kind = c->Kind();
    const std::string idText = ToUtf8(Trimmed(id));
    return InTransaction(*c, false, [&]() -> DbResult {
        DbResult bad;
        detail::RoundingNotes rounded;
        int found = 0;
        Text foundId, name;
        float price = 0, cost = 0;
        DbResult r = c->Query("SELECT " + detail::Bounded("id") + ", " + detail::Bounded("name") +
                                  ", price, cost FROM productions WHERE " + SameId(kind, "id", "$1::text"),
                              {SqlValue::OfText(idText)}, [&](const Row& row) {
                                  RowReader read(row, "productions", KeyPart(row, 0), bad, &rounded);
                                  ++found;
                                  return read.Name(0, "id", foundId) && read.Name(1, "name", name) &&
                                         read.Amount(2, "price", price) && read.Amount(3, "cost", cost);
                              });
        if (!bad) return bad;
        if (!r) return r;
        if (found == 0) return DbResult::Failure("The database has no production " + idText + ".", DbCode::NotFound);
        if (found > 1)
            return DbResult::Failure("Table productions has two rows for production " + idText +
                                     " (IDs differing only in the case of A-Z are one).");

        std::unordered_map<Text, float> stock;
        uint16_t minimum = 0, maximum = 0;
        if (day) {
            Date period;
            r = FindPeriod(*c, *day, period);
            if (!r && r.code != DbCode::NotFound) return r;
            if (r) {
                const std::string periodText = FormatIsoDate(period);
                r = c->Query("SELECT minimum, maximum FROM production_limits WHERE " +
                                 SameId(kind, "production_id", "$1::text") + " AND period_start = $2::date",
                             {SqlValue::OfText(idText), SqlValue::OfText(periodText)}, [&](const Row& row) {
                                 RowReader read(row, "production_limits", detail::ShownKey(idText) + ", " + periodText,
                                                bad);
                                 details.hasLimits = true;
                                 details.periodStart = period;
                                 return ReadBounds(read, 0, minimum, maximum);
                             });
                if (!bad) return bad;
                if (!r) return r;
                if (r = detail::CheckDays(*c, "material_stock", "material_id"); !r) return r;
                r = c->Query("SELECT " + detail::Bounded("material_id") +
                                 ", available FROM material_stock WHERE period_start = $1::date",
                             {SqlValue::OfText(periodText)}, [&](const Row& row) {
                                 RowReader read(row, "material_stock", KeyPart(row, 0) + ", " + periodText, bad,
                                                &rounded);
                                 if (row.IsNull(0)) return read.Fail("material_id", "it has no value.");
                                 float available = 0;
                                 if (!read.Amount(1, "available", available)) return false;
                                 stock[KeyOf(row.Text(0))] = available;
                                 return true;
                             });
                if (!bad) return bad;
                if (!r) return r;
            }
        }

        std::vector<Material*> ingredients;
        auto freeAll = [&] {
            for (Material* m : ingredients) delete m;
            ingredients.clear();
        };
        r = c->Query("SELECT " + detail::Bounded("i.material_id") + ", " + detail::Bounded("m.id") + ", " +
                         detail::Bounded("m.name") + ", m.price, i.amount_per_unit FROM ingredients i "
                         "LEFT JOIN materials m ON " +
                         SameId(kind, "m.id", "i.material_id") + " WHERE " +
                         SameId(kind, "i.production_id", "$1::text"),
                     {SqlValue::OfText(idText)}, [&](const Row& row) {
                         const std::string key = detail::ShownKey(idText) + ", " + KeyPart(row, 0);
                         RowReader read(row, "ingredients", key, bad, &rounded);
                         if (row.IsNull(0)) return read.Fail("material_id", "it has no value.");
                         if (row.IsNull(1)) {
                             bad = DbResult::Failure("Table ingredients, key (" + key + "): material " +
                                                     KeyPart(row, 0) + " is not in table materials.");
                             return false;
                         }
                         auto m = std::make_unique<Material>();
                         if (!read.NeededAmount(4, "amount_per_unit", m->amountPerUnit)) return false;
                         RowReader master(row, "materials", KeyPart(row, 1), bad, &rounded);
                         if (!master.Name(1, "id", m->id) || !master.Name(2, "name", m->name) ||
                             !master.Amount(3, "price", m->price))
                             return false;
                         if (auto s = stock.find(KeyOf(row.Text(1))); s != stock.end()) m->available = s->second;
                         ingredients.push_back(m.release());
                         return true;
                     });
        if (!bad || !r) {
            freeAll();
            return bad ? r : bad;
        }
        production.ingredients.Clear();
        production.id = foundId;
        production.name = name;
        Trim(production.id);
        Trim(production.name);
        production.price = price;
        production.cost = cost;
        if (details.hasLimits) {
            production.minimum = minimum;
            production.maximum = maximum;
        }
        bool twice = false;
        AddIngredientsInNameOrder(production, ingredients, twice);
        if (twice)
            return DbResult::Failure("Table ingredients lists one material twice for production " + idText +
                                     " (IDs differing only in the case of A-Z are one).");
        rounded.AppendTo(details.warnings);
        return DbResult::Success();
    });
}

DbResult PlantDatabase::History(TextView productionId, const Date& from, const Date& to,
                                std::vector<HistoryRow>& rows) {
    rows.clear();
    Connection* c = state_->connection.get();
    if (!c) return NotOpen();
    if (state_->cancelled) return Cancelled();
    if (!from.Valid() || !to.Valid()) return DbResult::Failure("The dates asked for are not valid days.");
    if (DbResult r = Require(*c, {"productions", "production_history"}); !r) return r;
    const DatabaseKind kind = c->Kind();
    const std::string idText = ToUtf8(Trimmed(productionId));
    return InTransaction(*c, false, [&]() -> DbResult {
        if (DbResult r = detail::CheckDays(*c, "production_history", "production_id"); !r) return r;
        DbResult bad;
        DbResult r = c->Query(
            "SELECT period_start, made, price, cost FROM production_history WHERE " +
                SameId(kind, "production_id", "$1::text") +
                " AND period_start >= $2::date AND period_start <= $3::date ORDER BY period_start",
            {SqlValue::OfText(idText), SqlValue::OfText(FormatIsoDate(from)), SqlValue::OfText(FormatIsoDate(to))},
            [&](const Row& row) {
                HistoryRow h;
                RowReader read(row, "production_history", detail::ShownKey(idText) + ", " + KeyPart(row, 0), bad);
                double price = 0, cost = 0;
                if (!read.Day(0, "period_start", h.periodStart) || !read.Real(1, "made", h.made) ||
                    !read.Real(2, "price", price) || !read.Real(3, "cost", cost))
                    return false;
                h.price = static_cast<float>(price);
                h.cost = static_cast<float>(cost);
                rows.push_back(h);
                return !state_->cancelled;
            });
        if (!bad) return bad;
        if (!r) return r;
        if (!rows.empty()) return DbResult::Success();
        int known = 0;
        r = c->Query("SELECT count(*) FROM productions WHERE " + SameId(kind, "id", "$1::text"),
                     {SqlValue::OfText(idText)}, [&](const Row& row) {
                         double count = 0;
                         row.Number(0, count);
                         known = static_cast<int>(count);
                         return true;
                     });
        if (!r) return r;
        if (known == 0) return DbResult::Failure("The database has no production " + idText + ".", DbCode::NotFound);
        return DbResult::Success();
    });
}

DbResult PlantDatabase::Publish(TextView planName, const Date& periodStart, const std::vector<PublishedRow>& rows,
                                PublishReport& report) {
    report = PublishReport();
    Connection* c = state_->connection.get();
    if (!c) return NotOpen();
    if (state_->cancelled) return Cancelled();
    if (planName.empty()) return DbResult::Failure("The plan has no name to publish it under.");
    if (!periodStart.Valid()) return DbResult::Failure("The period is not a valid day.");
    std::unordered_set<Text> seen;
    for (const PublishedRow& row : rows) {
        Text key = Trimmed(row.productionId);
        for (char16_t& ch : key) ch = FoldAscii(ch);
        if (!seen.insert(key).second)
            return DbResult::Failure("The plan lists production " + ToUtf8(row.productionId) + " twice.");
        if (!std::isfinite(row.totalProfit))
            return DbResult::Failure("The profit of production " + ToUtf8(row.productionId) + " is not a number.");
    }
    if (DbResult r = Require(*c, {"planned_production"}); !r) return r;
    const std::string name = ToUtf8(planName);
    const std::string period = FormatIsoDate(periodStart);
    const std::string publishedAt = UtcNow();
    State& state = *state_;
    return InTransaction(*c, true, [&]() -> DbResult {
        // Two publishes of one plan for one period at the same moment: the second waits
        // for the first to end, then replaces its rows whole. SQLite's write transaction
        // already excludes every other writer.
        if (c->Kind() == DatabaseKind::PostgreSQL)
            if (DbResult r = c->Execute("SELECT pg_advisory_xact_lock(hashtextextended($1::text || $2::text, 0))",
                                        {SqlValue::OfText("tarnwick planned_production " + period + " "),
                                         SqlValue::OfText(name)});
                !r)
                return r;
        int earlier = 0;
        DbResult r = c->Query("SELECT count(*) FROM planned_production WHERE plan_name = $1 AND period_start = $2::date",
                              {SqlValue::OfText(name), SqlValue::OfText(period)}, [&](const Row& row) {
                                  double count = 0;
                                  row.Number(0, count);
                                  earlier = static_cast<int>(count);
                                  return true;
                              });
        if (!r) return r;
        r = c->Execute("DELETE FROM planned_production WHERE plan_name = $1 AND period_start = $2::date",
                       {SqlValue::OfText(name), SqlValue::OfText(period)});
        if (!r) return r;
        state.Report("Writing the plan", 0);
        int written = 0;
        for (const PublishedRow& row : rows) {
            if (state.cancelled) return Cancelled();
            r = c->Execute("INSERT INTO planned_production (plan_name, period_start, production_id, number_to_make, "
                           "total_profit, published_at) VALUES ($1, $2::date, $3, $4, $5, $6)",
                           {SqlValue::OfText(name), SqlValue::OfText(period),
                            SqlValue::OfText(ToUtf8(Trimmed(row.productionId))),
                            SqlValue::OfInteger(row.numberToMake), SqlValue::OfReal(row.totalProfit),
                            SqlValue::OfText(publishedAt)});
            if (!r) return r;
            ++written;
            if (written % 256 == 0 || written == static_cast<int>(rows.size())) state.Report("Writing the plan", written);
        }
        if (state.cancelled) return Cancelled();
        report.periodStart = periodStart;
        report.rowsWritten = written;
        report.rowsReplaced = earlier;
        report.publishedAt = publishedAt;
        return DbResult::Success();
    });
}

}  // namespace tarnwick::data

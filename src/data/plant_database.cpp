// SPDX-License-Identifier: MIT
// PlantDatabase's connection, Cancel and progress, and what its calls share. The
// calls themselves live in the files of their jobs (see database_session.h).
#include "data/plant_database.h"

#include "database_session.h"
#include "schema_check.h"

namespace tarnwick::data {

// Keeps the open connection and the cancel flag in one State: Start checks that a database is open
// and no cancel is pending before a call may use the connection. The mutex is held while the
// connection is replaced or interrupted, so Cancel does not meet one that is half closed. A cancel
// stays in force until ResetCancel, and makes Open fail as well.
PlantDatabase::PlantDatabase() : state_(std::make_unique<State>()) {}
PlantDatabase::~PlantDatabase() { Close(); }

DbResult PlantDatabase::Open(const std::string& target, const OpenOptions& options) {
    Close();
    if (state_->cancelled) return detail::Cancelled();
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
        // Moved out under the lock but destroyed after its release, so a slow close does not hold
        // up Cancel.
        closing = std::move(state_->connection);
    }
}

bool PlantDatabase::IsOpen() const { return state_->connection != nullptr; }

DatabaseKind PlantDatabase::Kind() const {
    return state_->connection ? state_->connection->Kind() : DatabaseKind::SQLite;
}

void PlantDatabase::Cancel() {
    // Set before the lock is taken, so work that polls the flag can stop even while the mutex is
    // held.
    state_->cancelled = true;
    std::lock_guard lock(state_->mutex);
    if (state_->connection) state_->connection->Interrupt();
}

void PlantDatabase::ResetCancel() { state_->cancelled = false; }

void PlantDatabase::SetProgress(ProgressFunction progress) { state_->progress = std::move(progress); }

namespace detail {

DbResult NotOpen() { return DbResult::Failure("No database is open."); }
DbResult Cancelled() { return DbResult::Failure("Cancelled.", DbCode::Cancelled); }

// `c` is lent, not handed over. An empty table list skips Require.
DbResult Session::Start(Connection*& c, std::initializer_list<std::string_view> tables) const {
    c = connection.get();
    if (!c) return NotOpen();
    if (cancelled) return Cancelled();
    if (tables.size() == 0) return DbResult::Success();
    return Require(*c, tables);
}

namespace {
Text Folded(Text key) {
    // Bo1 with spaces around it and bO1 give one key, while É and é stay two.
    Trim(key);
    for (char16_t& c : key) c = FoldAscii(c);
    return key;
}
}  // namespace

Text FoldedId(TextView id) { return Folded(Text(id)); }
Text FoldedId(std::string_view utf8) { return Folded(FromUtf8(utf8)); }

// The arguments go into the SQL as written, so they must be column names or placeholders, not
// values.
std::string SameId(DatabaseKind kind, std::string_view lhs, std::string_view rhs) {
    if (kind == DatabaseKind::SQLite) return std::string(lhs) + " = " + std::string(rhs) + " COLLATE NOCASE";
    // With the "C" collation lower() folds A-Z alone, whatever the database's locale.
    return "lower(" + std::string(lhs) + " COLLATE \"C\") = lower(" + std::string(rhs) + " COLLATE \"C\")";
}

DbResult CountRows(Connection& c, std::string_view sql, const std::vector<SqlValue>& params, int& count) {
    // Stays 0 when the query gives no row.
    count = 0;
    return c.Query(sql, params, [&](const Row& row) {
        double number = 0;
        row.Number(0, number);
        count = static_cast<int>(number);
        return true;
    });
}

}  // namespace detail

}  // namespace tarnwick::data

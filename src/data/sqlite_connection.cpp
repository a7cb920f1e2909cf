// SPDX-License-Identifier: MIT
#include <sqlite3.h>

#include <cctype>
#include <charconv>
#include <filesystem>
#include <map>
#include <mutex>

#include "connection.h"

namespace tarnwick::data::detail {

namespace {

// "$1::date" -> "?1": SQLite keeps a day as ISO text and numbers "?N" parameters itself.
std::string ToSqliteSql(std::string_view sql) {
    // The text is changed without regard to quotes, so SQL given to this connection must not hold
    // "$" or "::" inside a literal. A cast must name a type of one word: "period_start::text, 1"
    // becomes "period_start, 1".
    std::string out;
    out.reserve(sql.size());
    for (size_t i = 0; i < sql.size(); ++i) {
        if (sql[i] == '$') {
            out += '?';
            continue;
        }
        if (sql.substr(i, 2) == "::") {
            // A cast is PostgreSQL's; SQLite takes the value as it is bound.
            i += 2;
            while (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_')) ++i;
            // `i` already stands on the character after the type name, and the loop's own ++i
            // would skip it: in "$2::date, $3" the comma would be lost.
            --i;
            continue;
        }
        out += sql[i];
    }
    return out;
}

bool ParseNumber(std::string_view text, double& value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // std::from_chars takes neither blanks nor a plus sign, so these are removed first: " +12.5 "
    // reads as 12.5.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "12 kg" is refused. "nan" and "inf" do read as numbers,
    // which is why RowReader tests for them afterwards.
    return error == std::errc() && end == text.data() + text.size();
}

// A view of the row the statement stands on, holding no data of its own. What Text() gives is
// SQLite's memory and lasts only until the next step or reset, so a callback must copy what it
// wants to keep.
class SqliteRow final : public Row {
public:
    explicit SqliteRow(sqlite3_stmt* statement) : statement_(statement) {}
    bool IsNull(int column) const override { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    std::string_view Text(int column) const override {
        // The text is asked for before its length, because this call may convert the value and the
        // byte count must be that of the converted text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        if (!text) return {};
        return {text, static_cast<size_t>(sqlite3_column_bytes(statement_, column))};
    }
    bool Number(int column, double& value) const override {
        // SQLite lets a column hold any type whatever its declaration, so a number may arrive as
        // text and is parsed. NULL and blobs are refused.
        switch (sqlite3_column_type(statement_, column)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            value = sqlite3_column_double(statement_, column);
            return true;
        case SQLITE_TEXT:
            return ParseNumber(Text(column), value);
        default:
            return false;
        }
    }

private:
    sqlite3_stmt* statement_;
};

// What SQLite says of a database that cannot be written, naming the file or its folder.
std::string ReadOnly(int rc, const std::string& path) {
    // The folder is told apart only by the extended result code, which OpenSqlite() turns on. A
    // bare file name has an empty parent path, shown as ".".
    if (rc == SQLITE_READONLY_DIRECTORY) {
        const std::string folder = std::filesystem::path(path).parent_path().string();
        return "The folder " + (folder.empty() ? std::string(".") : folder) + " of the database file " + path +
               " cannot be written: SQLite keeps a journal beside the file while it writes.";
    }
    return "The database file " + path + " cannot be written (SQLite: " + sqlite3_errstr(rc) + ").";
}

const char* const kLocked = "The database is locked by another program.";

// Owns the database handle and the statements prepared on it. The handle is opened without
// SQLite's own mutex, so one thread at a time may use the connection; Interrupt() is the
// exception.
class SqliteConnection final : public Connection {
public:
    SqliteConnection(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    ~SqliteConnection() override {
        // Statements are finalized before the close, since sqlite3_close_v2() keeps the database
        // open as long as one of them is left.
        for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
        std::lock_guard lock(mutex_);
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    DatabaseKind Kind() const override { return DatabaseKind::SQLite; }

    DbResult Execute(std::string_view sql, const std::vector<SqlValue>& params) override {
        return Query(sql, params, [](const Row&) { return true; });
    }

    DbResult ExecuteScript(std::string_view sql) override {
        char* error = nullptr;
        // Runs several statements in a row, without parameters, the "$1" rewriting or the
        // statement cache. The copy supplies the terminating zero that a string_view may lack.
        const int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error);
        std::string message = error ? error : "";
        sqlite3_free(error);
        return rc == SQLITE_OK ? DbResult::Success() : Failure(rc, message);
    }

    // Each path after Prepare() leaves through Finish(), so the cached statement is ready for its
    // next use. The callback must not run the same SQL on this connection: it would get the very
    // statement being stepped.
    DbResult Query(std::string_view sql, const std::vector<SqlValue>& params, const RowFunction& onRow) override {
        sqlite3_stmt* statement = nullptr;
        if (DbResult prepared = Prepare(sql, statement); !prepared) return prepared;
        for (size_t i = 0; i < params.size(); ++i) {
            // SQLite counts parameters from 1, so params[0] fills "$1".
            const int index = static_cast<int>(i + 1);
            const SqlValue& p = params[i];
            int rc = SQLITE_OK;
            switch (p.type) {
            case SqlValue::Type::Null: rc = sqlite3_bind_null(statement, index); break;
            case SqlValue::Type::Text:
                // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
                rc = sqlite3_bind_text64(statement, index, p.text.data(), p.text.size(), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            case SqlValue::Type::Real: rc = sqlite3_bind_double(statement, index, p.real); break;
            case SqlValue::Type::Integer: rc = sqlite3_bind_int64(statement, index, p.integer); break;
            }
            if (rc != SQLITE_OK) return Finish(statement, Failure(rc, sqlite3_errmsg(db_)));
        }
        SqliteRow row(statement);
        for (;;) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) return Finish(statement, DbResult::Success());
            // The message is read while the argument is built, before Finish() resets the
            // statement.
            if (rc != SQLITE_ROW) return Finish(statement, Failure(rc, sqlite3_errmsg(db_)));
            // A callback that gives false makes the whole query a cancelled one, so it is no way
            // to stop early with success.
            if (!onRow(row)) return Finish(statement, DbResult::Failure("Cancelled.", DbCode::Cancelled));
        }
    }

    DbResult BeginRead() override { return ExecuteScript("BEGIN DEFERRED"); }
    // Takes the write lock at once, so that waiting for another writer happens here and not
    // halfway through the changes.
    DbResult BeginWrite() override { return ExecuteScript("BEGIN IMMEDIATE"); }
    DbResult Commit() override { return ExecuteScript("COMMIT"); }
    void Rollback() override {
        // SQLite ends the transaction itself after some errors; autocommit is then on again and a
        // ROLLBACK would only fail.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // Makes the running statement stop with SQLITE_INTERRUPT, which Failure() reports as
    // cancelled. Query() does not hold the mutex, so this never waits for a long query to end.
    void Interrupt() override {
        std::lock_guard lock(mutex_);
        if (db_) sqlite3_interrupt(db_);
    }

private:
    DbResult Prepare(std::string_view sql, sqlite3_stmt*& statement) {
        // The rewritten text is the cache key, and entries stay until the connection is destroyed.
        // Values should therefore go in as parameters: SQL with values written into it would add a
        // statement for each of them.
        const std::string text = ToSqliteSql(sql);
        if (auto found = statements_.find(text); found != statements_.end()) {
            statement = found->second;
            return DbResult::Success();
        }
        const int rc = sqlite3_prepare_v3(db_, text.c_str(), static_cast<int>(text.size() + 1),
                                          SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        if (rc != SQLITE_OK) return Failure(rc, sqlite3_errmsg(db_));
        statements_.emplace(text, statement);
        return DbResult::Success();
    }

    static DbResult Finish(sqlite3_stmt* statement, DbResult result) {
        // A statement left unreset could keep its lock and would refuse new bindings. Clearing the
        // bindings keeps an old value from filling a parameter that the next call leaves out.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return result;
    }

    DbResult Failure(int rc, const std::string& message) const {
        // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT, 517, is 2 * 256 + 5 and so
        // counts as SQLITE_BUSY, 5. ReadOnly() gets the full code.
        if ((rc & 0xff) == SQLITE_INTERRUPT) return DbResult::Failure("Cancelled.", DbCode::Cancelled);
        if ((rc & 0xff) == SQLITE_BUSY) return DbResult::Failure(kLocked, DbCode::TimedOut);
        if ((rc & 0xff) == SQLITE_READONLY) return DbResult::Failure(ReadOnly(rc, path_));
        return DbResult::Failure("SQLite: " + message);
    }

    sqlite3* db_;
    std::string path_;
    std::mutex mutex_;  // Interrupt() from another thread never meets a closed handle
    std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
};

}  // namespace

std::unique_ptr<Connection> OpenSqlite(const std::string& path, const OpenOptions& options, DbResult& result) {
    std::error_code error;
    if (path.empty()) {
        result = DbResult::Failure("No database was given.");
        return nullptr;
    }
    // The error_code form keeps the file system from throwing; a path that cannot be examined
    // counts as not existing.
    if (!options.create && !std::filesystem::exists(path, error)) {
        result = DbResult::Failure("The database file " + path + " does not exist.");
        return nullptr;
    }
    if (std::filesystem::is_directory(path, error)) {
        result = DbResult::Failure("The database " + path + " is a folder, not an SQLite file.");
        return nullptr;
    }
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (options.create ? SQLITE_OPEN_CREATE : 0);
    // A path is a path: a "file:" name must not reach SQLite's URI options.
    const std::string name = path.starts_with("file:") ? "./" + path : path;
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite mostly gives a handle even when opening fails. It holds the message, so it is
        // read first and closed after.
        result = DbResult::Failure("The database file " + path + " could not be opened: " +
                                   (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    // Another program's lock is waited for as long as a server's answer.
    sqlite3_busy_timeout(db, options.answerTimeoutSeconds * 1000);
    // A file that is not a database shows itself at the first read.
    rc = sqlite3_exec(db, "PRAGMA foreign_keys = ON; SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // A lock says nothing about the file's format, so it gets its own message and code.
        result = (rc & 0xff) == SQLITE_BUSY
                     ? DbResult::Failure(kLocked, DbCode::TimedOut)
                     : DbResult::Failure("The file " + path + " is not an SQLite database: " + sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return nullptr;
    }
    result = DbResult::Success();
    // From here the connection owns the handle and closes it; the failing paths above had to do so
    // themselves.
    return std::make_unique<SqliteConnection>(db, path);
}

}  // namespace tarnwick::data::detail

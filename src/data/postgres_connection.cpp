// SPDX-License-Identifier: MIT
#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "connection.h"
#include "data/connection_string.h"
#include "text/number.h"

namespace tarnwick::data::detail {

namespace {

// libpq's messages run over several lines (a hint follows); the user gets the first.
std::string FirstLine(const char* message) {
    // A null pointer becomes an empty string. `Check` relies on this, since PQresultErrorField
    // gives null for a field the server did not send.
    std::string text = message ? message : "";
    if (const size_t end = text.find('\n'); end != std::string::npos) text.resize(end);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

// True only when the whole text is one number: "12.5" passes, while "12.5 kg" fails because
// parsing stops at the space. In that second case `value` has already been set to 12.5, so callers
// must go by the return value. std::from_chars ignores the locale, so the decimal point is a dot
// on every machine.
bool ParseNumber(std::string_view text, double& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// A view of one row of a PGresult that it does not own. What `Text` returns points into that
// result and dies with the PQclear in `Results`, so a row callback must copy whatever it keeps.
class ResultRow final : public Row {
public:
    ResultRow(const PGresult* result, int row) : result_(result), row_(row) {}
    bool IsNull(int column) const override { return PQgetisnull(result_, row_, column) != 0; }
    std::string_view Text(int column) const override {
        return {PQgetvalue(result_, row_, column), static_cast<size_t>(PQgetlength(result_, row_, column))};
    }
    bool Number(int column, double& value) const override { return !IsNull(column) && ParseNumber(Text(column), value); }

private:
    const PGresult* result_;
    int row_;
};

// One line of COPY's text format: fields split by tabs, \N for NULL, backslash escapes.
class CopyRow final : public Row {
public:
    // Splits one line into `fields_`, reusing the strings of the line before, so a view from
    // `Text` holds only until the next call. The line `7<tab>a\tb<tab>\N`, with <tab> a raw tab,
    // gives "7", then "a" and "b" joined by a real tab, then NULL, and `count_` is 3.
    void Parse(const char* data, size_t size) {
        if (size > 0 && data[size - 1] == '\n') --size;
        const char* p = data;
        const char* const end = data + size;
        size_t field = 0;
        for (;;) {
            // The vectors only grow. After a shorter line, the entries past `count_` still hold
            // older text, and `IsNull` hides them.
            if (fields_.size() <= field) {
                fields_.emplace_back();
                nulls_.push_back(false);
            }
            // An escaped tab is a backslash and a "t": a raw tab always ends a field.
            const auto* tab = static_cast<const char*>(std::memchr(p, '\t', static_cast<size_t>(end - p)));
            if (!tab) tab = end;
            // NULL is recognised on the raw bytes, before unescaping. A text value that really is
            // a backslash and an N arrives as three bytes, `\\N`, and so stays text.
            nulls_[field] = tab - p == 2 && p[0] == '\\' && p[1] == 'N';
            // A field without a backslash has nothing to decode and is copied as it is.
            if (!std::memchr(p, '\\', static_cast<size_t>(tab - p)))
                fields_[field].assign(p, tab);
            else if (!nulls_[field])
                Unescape(p, tab, fields_[field]);
            else
                fields_[field].clear();
            // The last field ends at the end of the line rather than at a tab, so an empty line
            // still counts as one empty field.
            if (tab == end) break;
            p = tab + 1;
            ++field;
        }
        count_ = field + 1;
    }
    // The range test must come first: a column past this line's fields may lie outside `nulls_`. A
    // negative column turns into a huge size_t and also reads as NULL.
    bool IsNull(int column) const override { return Column(column) >= count_ || nulls_[Column(column)]; }
    std::string_view Text(int column) const override {
        return IsNull(column) ? std::string_view() : std::string_view(fields_[Column(column)]);
    }
    bool Number(int column, double& value) const override { return !IsNull(column) && ParseNumber(Text(column), value); }

private:
    static size_t Column(int column) { return static_cast<size_t>(column); }
    static void Unescape(const char* p, const char* end, std::string& out) {
        out.clear();
        for (; p < end; ++p) {
            // A backslash that is the last byte has nothing to escape and is kept as a plain
            // character.
            if (*p != '\\' || p + 1 == end) {
                out += *p;
                continue;
            }
            const char e = *++p;
            switch (e) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'v': out += '\v'; break;
            default:
                // One to three octal digits name a byte. For `\101` the value goes 1, then 1 * 8 +
                // 0 = 8, then 8 * 8 + 1 = 65, which is "A". The bound on `p + 1` keeps the
                // lookahead inside the field.
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    for (int k = 0; k < 2 && p + 1 < end && p[1] >= '0' && p[1] <= '7'; ++k) value = value * 8 + (*++p - '0');
                    out += static_cast<char>(value);
                } else {
                    out += e;  // a backslash before any other character stands for that character
                }
            }
        }
    }
    std::vector<std::string> fields_;
    std::vector<bool> nulls_;
    size_t count_ = 0;
};

// Runs statements through libpq's non-blocking calls: each is sent, then `AwaitResult` and
// `AwaitInput` wait for the answer under the time limit, and `Results` reads it to its end. Every
// statement has to be drained that way before the next is sent, because libpq refuses a new one
// while results are pending. The exception is a timeout, which `silent_` makes final. The object
// owns `conn_`; only `Interrupt` is meant for other threads.
class PostgresConnection final : public Connection {
public:
    // Takes over `conn`, which the destructor finishes. `cancelled` is kept by reference and has
    // to outlive this object. The cancel handle is made here, up front, so that `Interrupt` never
    // has to touch `conn_` while another thread is using it.
    PostgresConnection(PGconn* conn, const std::atomic<bool>& cancelled, int answerSeconds)
        : conn_(conn), cancel_(PQgetCancel(conn), PQfreeCancel), cancelled_(cancelled), answerSeconds_(answerSeconds) {
        // The server's notices (a WARNING as it ends the session) are not the user's
        // one line of failure; libpq would print them on standard error.
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    }
    ~PostgresConnection() override {
        {
            // An `Interrupt` running at this moment either has its own copy of the handle already
            // or finds none. The handle is separate from `conn_`, so a copy stays usable after
            // PQfinish.
            std::lock_guard lock(mutex_);
            cancel_.reset();
        }
        PQfinish(conn_);
    }

    DatabaseKind Kind() const override { return DatabaseKind::PostgreSQL; }

    DbResult Execute(std::string_view sql, const std::vector<SqlValue>& params) override {
        return Query(sql, params, [](const Row&) { return true; });
    }

    DbResult ExecuteScript(std::string_view sql) override {
        if (!silent_.ok()) return silent_;
        // The simple protocol takes several statements in one string but no parameters. Each
        // statement gives its own result, and `Results` goes through them all.
        if (!PQsendQuery(conn_, std::string(sql).c_str())) return Lost();
        return Results(nullptr);
    }

    // Prepares the statement, or reuses it, and sends the parameters as text. The whole result is
    // held in memory before `onRow` sees its first row; `QueryMany` is the way to read many rows.
    DbResult Query(std::string_view sql, const std::vector<SqlValue>& params, const RowFunction& onRow) override {
        if (!silent_.ok()) return silent_;
        std::string name;
        if (DbResult prepared = Prepare(sql, static_cast<int>(params.size()), name); !prepared) return prepared;
        // `texts` owns the characters that `values` points to. It gets its full size at once,
        // because growing it later could move short strings and leave the pointers dangling.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (size_t i = 0; i < params.size(); ++i) {
            const SqlValue& p = params[i];
            switch (p.type) {
            // Leaves `values[i]` null, which libpq sends as SQL NULL. An empty text instead points
            // to an empty string, so the two stay distinct.
            case SqlValue::Type::Null: continue;
            case SqlValue::Type::Text: texts[i] = p.text; break;
            case SqlValue::Type::Real: texts[i] = FormatShortest(p.real); break;
            case SqlValue::Type::Integer: texts[i] = std::to_string(p.integer); break;
            }
            values[i] = texts[i].c_str();
        }
        if (!PQsendQueryPrepared(conn_, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0))
            return Lost();
        return Results(&onRow);
    }

    // Streams the rows with COPY, holding one at a time. COPY takes no parameters and the query is
    // placed inside parentheses, so `sql` must be complete, without `$1` and without a closing
    // semicolon.
    DbResult QueryMany(std::string_view sql, const RowFunction& onRow) override {
        if (!silent_.ok()) return silent_;
        const std::string copy = "COPY (" + std::string(sql) + ") TO STDOUT";
        if (!PQsendQuery(conn_, copy.c_str())) return Lost();
        if (DbResult waited = AwaitResult(); !waited) return waited;
        PGresult* result = PQgetResult(conn_);
        // The server did not start the copy. What is left of its answer is still read to the end,
        // so that the connection can take another statement, and the first failure is returned.
        if (PQresultStatus(result) != PGRES_COPY_OUT) {
            DbResult outcome = Check(result, PGRES_COPY_OUT);
            PQclear(result);
            DbResult rest = Results(nullptr);
            return outcome ? rest : outcome;
        }
        PQclear(result);
        CopyRow row;
        bool stopped = false;
        for (;;) {
            char* buffer = nullptr;
            // The final 1 asks PQgetCopyData not to block: 0 means that no whole row has arrived
            // yet. A negative size means the end or an error, and `Results` below finds out which.
            const int size = PQgetCopyData(conn_, &buffer, 1);
            if (size == 0) {
                if (DbResult waited = AwaitInput(); !waited) return waited;
                continue;
            }
            if (size < 0) break;
            // Once `onRow` has refused a row, the rows already on their way are still read and
            // dropped until the server ends the copy. Leaving the loop early would leave the
            // connection in copy mode.
            if (!stopped) {
                row.Parse(buffer, static_cast<size_t>(size));
                if (!onRow(row)) {
                    stopped = true;
                    Interrupt();
                }
            }
            PQfreemem(buffer);
        }
        DbResult outcome = Results(nullptr);
        if (!silent_.ok()) return silent_;
        // Comes before `outcome`, because the copy may have finished before the cancel reached the
        // server and would then look like a success.
        if (stopped) return DbResult::Failure("Cancelled.", DbCode::Cancelled);
        if (outcome && PQstatus(conn_) == CONNECTION_BAD) return Lost();
        return outcome;
    }

    // Repeatable read gives all queries of the transaction one snapshot, so tables read one after
    // another agree even while someone else is writing.
    DbResult BeginRead() override { return ExecuteScript("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); }
    // Read committed whatever the server's default: a publish that waited for its lock
    // then sees the rows the other one committed.
    DbResult BeginWrite() override { return ExecuteScript("BEGIN ISOLATION LEVEL READ COMMITTED"); }
    DbResult Commit() override { return ExecuteScript("COMMIT"); }
    void Rollback() override {
        // A server that stopped answering is not asked again: it rolls back once the
        // connection ends.
        if (silent_.ok() && PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE)
            ExecuteScript("ROLLBACK");
    }

    void Interrupt() override {
        std::shared_ptr<PGcancel> cancel;
        {
            // The lock covers only the copying of the pointer, so the destructor never waits for a
            // slow PQcancel.
            std::lock_guard lock(mutex_);
            cancel = cancel_;
        }
        if (!cancel) return;
        // PQcancel waits for the server's answer without a limit, and a server that
        // stopped answering never gives one: it runs on a thread of its own, which
        // keeps the handle alive, and is waited for only as long as any answer is.
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> answered = done->get_future();
        std::thread([cancel, done] {
            char error[256];
            PQcancel(cancel.get(), error, sizeof error);
            done->set_value();
        }).detach();
        // Whether the answer came or the time ran out makes no difference here. A future taken
        // from a promise does not block when destroyed, so giving up really does return.
        answered.wait_for(std::chrono::seconds(answerSeconds_));
    }

private:
    // Reads every result of the statement sent, handing the rows of the first to
    // `onRow`; the first failure is the outcome.
    DbResult Results(const RowFunction* onRow) {
        DbResult outcome = DbResult::Success();
        bool first = true;
        for (;;) {
            // A timeout or a lost connection returns at once without draining, since no further
            // answer can be expected.
            if (DbResult waited = AwaitResult(); !waited) return waited;
            PGresult* result = PQgetResult(conn_);
            if (!result) break;
            const ExecStatusType status = PQresultStatus(result);
            // Rows and a plain completion both count as success; any other status is turned into a
            // failure by `Check`. After the first failure, later results are only cleared.
            if (outcome) outcome = Check(result, status == PGRES_TUPLES_OK ? PGRES_TUPLES_OK : PGRES_COMMAND_OK);
            if (outcome && first && onRow && status == PGRES_TUPLES_OK) {
                const int rows = PQntuples(result);
                for (int r = 0; r < rows; ++r) {
                    if (!(*onRow)(ResultRow(result, r))) {
                        // Only the row loop ends here. The outer loop goes on until PQgetResult
                        // gives null, which keeps the connection usable.
                        outcome = DbResult::Failure("Cancelled.", DbCode::Cancelled);
                        break;
                    }
                }
            }
            first = false;
            PQclear(result);
        }
        return outcome;
    }

    // Until libpq holds a whole result, or the server stays silent too long.
    DbResult AwaitResult() {
        while (PQisBusy(conn_))
            if (DbResult waited = AwaitInput(); !waited) return waited;
        return DbResult::Success();
    }

    // Waits, at most the answer limit, for the server to send something, and takes it in.
    DbResult AwaitInput() {
        using Clock = std::chrono::steady_clock;
        // The deadline starts anew with each call, so it limits silence and not the length of a
        // statement. With a limit of 60 s, a query that sends something every 50 s may run for
        // hours.
        const auto deadline = Clock::now() + std::chrono::seconds(answerSeconds_);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                // Stored as well as returned: the public calls test `silent_` first and do not
                // touch the half-read connection again.
                silent_ = DbResult::Failure("The server did not answer within " + std::to_string(answerSeconds_) + " s.",
                                            DbCode::TimedOut);
                return silent_;
            }
            pollfd wait{PQsocket(conn_), POLLIN, 0};
            if (wait.fd < 0) return Lost();
            // Waits in slices of at most a second: with 2500 ms left, they are 1000, 1000 and 500.
            // A slice that passes without data, or a signal (EINTR), leads back to the deadline
            // test.
            const int ready = ::poll(&wait, 1, static_cast<int>(std::min<long long>(left, 1000)));
            if (ready < 0 && errno != EINTR) return Lost();
            if (ready > 0) return PQconsumeInput(conn_) ? DbResult::Success() : Lost();
        }
    }

    // Prepares each SQL text once per connection and finds it again by that text. No parameter
    // types are given, so the server infers them, or the SQL states them with casts such as
    // `$1::text`. Only a successful prepare is stored, and nothing is ever removed, so size + 1 is
    // always a name that no stored statement has.
    DbResult Prepare(std::string_view sql, int parameters, std::string& name) {
        if (auto found = statements_.find(sql); found != statements_.end()) {
            name = found->second;
            return DbResult::Success();
        }
        name = "tarnwick_" + std::to_string(statements_.size() + 1);
        if (!PQsendPrepare(conn_, name.c_str(), std::string(sql).c_str(), parameters, nullptr)) return Lost();
        DbResult outcome = Results(nullptr);
        if (outcome) statements_.emplace(std::string(sql), name);
        return outcome;
    }

    DbResult Lost() const {
        return DbResult::Failure("The connection to the server was lost: " + FirstLine(PQerrorMessage(conn_)));
    }

    DbResult Check(const PGresult* result, ExecStatusType expected) const {
        const ExecStatusType status = PQresultStatus(result);
        if (result && status == expected) return DbResult::Success();
        // Asked before the connection's state, so that a call the user cancelled is reported as
        // Cancelled even if the connection broke on the way.
        if (cancelled_.load()) return DbResult::Failure("Cancelled.", DbCode::Cancelled);
        if (PQstatus(conn_) == CONNECTION_BAD || !result) return Lost();
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        // SQLSTATE 57014 is query_canceled. It matters when `QueryMany` interrupts its own copy,
        // where `cancelled_` need not be set.
        if (state && std::string_view(state) == "57014") return DbResult::Failure("Cancelled.", DbCode::Cancelled);
        const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        if (state && std::string_view(state).starts_with("57P")) {
            // The server is shutting down or killed this session.
            return DbResult::Failure("The connection to the server was lost: " + FirstLine(primary));
        }
        return DbResult::Failure("PostgreSQL: " + (primary ? FirstLine(primary) : FirstLine(PQresultErrorMessage(result))));
    }

    PGconn* conn_;
    std::mutex mutex_;  // guards `cancel_` against Interrupt() from another thread
    std::shared_ptr<PGcancel> cancel_;
    const std::atomic<bool>& cancelled_;
    const int answerSeconds_;
    // Once the server stopped answering, every later call says so at once: the
    // connection is in the middle of a statement and cannot be used again.
    DbResult silent_;
    // SQL text to statement name. std::less<> lets `find` take a string_view without building a
    // string.
    std::map<std::string, std::string, std::less<>> statements_;
};

}  // namespace

// Returns an open connection with `result` Ok, or null with the reason in `result`. Until the
// PostgresConnection is made, every way out has to call PQfinish itself.
std::unique_ptr<Connection> OpenPostgres(const std::string& target, const OpenOptions& options,
                                         const std::atomic<bool>& cancelled, DbResult& result) {
    const ConnectionString address = ReadConnectionString(target);
    if (!address.valid) {
        result = DbResult::Failure(address.error);
        return nullptr;
    }
    if (address.password) {
        result = DbResult::Failure(
            "A password is not taken in the database address; use ~/.pgpass, a service file or PGPASSWORD.");
        return nullptr;
    }
    const std::string timeout = std::to_string(options.connectTimeoutSeconds);
    // `dbname` comes first because it carries the whole address, which the 1 passed to
    // PQconnectStartParams tells libpq to expand. Keywords after it win over the same ones in the
    // address, so the text is UTF-8 whatever the address says. The fallback name applies only when
    // no application name is set elsewhere.
    std::vector<const char*> keywords{"dbname", "connect_timeout", "client_encoding", "fallback_application_name"};
    std::vector<const char*> values{address.target.c_str(), timeout.c_str(), "UTF8", "tarnwick"};
    if (!options.password.empty()) {
        keywords.push_back("password");
        values.push_back(options.password.c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectStartParams(keywords.data(), values.data(), 1);
    if (!conn) {
        result = DbResult::Failure("Out of memory while connecting to the server.");
        return nullptr;
    }
    // Our own wait, so that Cancel and the timeout reach a connect that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.connectTimeoutSeconds);
    // libpq's rule for the first round: wait until the socket is writable before calling
    // PQconnectPoll.
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (PQstatus(conn) != CONNECTION_BAD && polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED) {
        if (cancelled.load()) {
            PQfinish(conn);
            result = DbResult::Failure("Cancelled.", DbCode::Cancelled);
            return nullptr;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            PQfinish(conn);
            result = DbResult::Failure("The server did not answer within " + timeout + " s.", DbCode::TimedOut);
            return nullptr;
        }
        // The socket is asked for in each round, as libpq may open another one while it tries
        // several hosts. The wait of 100 ms bounds how long a cancel goes unnoticed.
        pollfd wait{PQsocket(conn), static_cast<short>(polling == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int ready = wait.fd < 0 ? 1 : ::poll(&wait, 1, 100);
        if (ready != 0) polling = PQconnectPoll(conn);
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        // Has its own code so that the caller can ask for the password and open again. `user`
        // belongs to `conn`, so the message is built before PQfinish.
        if (PQconnectionNeedsPassword(conn)) {
            const char* user = PQuser(conn);
            result = DbResult::Failure(std::string("The server asks for the password of user ") + (user ? user : "") + ".",
                                       DbCode::NeedsPassword);
        } else {
            result = DbResult::Failure(FirstLine(PQerrorMessage(conn)));
        }
        PQfinish(conn);
        return nullptr;
    }
    // From here the object owns `conn`: the null return below closes it through the destructor.
    auto connection = std::make_unique<PostgresConnection>(conn, cancelled, options.answerTimeoutSeconds);
    // Makes the server write dates as YYYY-MM-DD, whatever its own setting, in query results and
    // COPY lines alike.
    result = connection->ExecuteScript("SET DateStyle = ISO");
    if (!result) return nullptr;
    return connection;
}

}  // namespace tarnwick::data::detail

// SPDX-License-Identifier: MIT
#pragma once
// What the plant database's calls share: the open connection with its Cancel and
// progress, the start of every call, its transaction, and IDs compared as a plan
// compares them. Each call of PlantDatabase lives in the file of its job (schema
// checks, periods, the plan loader, one production, history, publish, init).
#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "connection.h"
#include "data/plant_database.h"
#include "row_checks.h"

namespace tarnwick::data::detail {

// The state behind one PlantDatabase.
struct Session {
    std::atomic<bool> cancelled{false};
    ProgressFunction progress;
    std::mutex mutex;  // guards `connection` against Cancel() from another thread
    std::unique_ptr<Connection> connection;

    void Report(std::string_view stage, int64_t rows) const {
        if (progress) progress(stage, rows);
    }
    // The connection a call works on, in `c`; fails when no database is open or
    // Cancel() came, and when the database lacks one of `tables` (see Require).
    DbResult Start(Connection*& c, std::initializer_list<std::string_view> tables = {}) const;
};

DbResult NotOpen();
DbResult Cancelled();

// An ID as a plan compares it: trimmed, A-Z folded.
Text FoldedId(TextView id);
Text FoldedId(std::string_view utf8);
// SQL for "lhs = rhs" comparing IDs as a plan does: A-Z folded, nothing else.
std::string SameId(DatabaseKind kind, std::string_view lhs, std::string_view rhs);

// The number that a "SELECT count(*) ..." answers.
DbResult CountRows(Connection& c, std::string_view sql, const std::vector<SqlValue>& params, int& count);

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

}  // namespace tarnwick::data::detail

namespace tarnwick::data {

struct PlantDatabase::State : detail::Session {};

// The names every call's file uses.
using detail::Connection;
using detail::KeyPart;
using detail::Row;
using detail::RowReader;
using detail::SqlValue;

}  // namespace tarnwick::data

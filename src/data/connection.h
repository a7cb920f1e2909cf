// SPDX-License-Identifier: MIT
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/plant_database.h"

// The one interface that the plant database's logic talks to; SQLite and libpq sit
// behind it. Statements are constant text with numbered parameters: "$1", "$2"... in
// the order they first appear, with PostgreSQL's casts where a type must be named
// ("$1::date" for a day); SQLite drops the casts and keeps a day as ISO text.
namespace tarnwick::data::detail {

struct SqlValue {
    enum class Type { Null, Text, Real, Integer };
    Type type = Type::Null;
    std::string text;
    double real = 0;
    int64_t integer = 0;

    static SqlValue OfText(std::string value) { return {Type::Text, std::move(value), 0, 0}; }
    static SqlValue OfReal(double value) { return {Type::Real, {}, value, 0}; }
    static SqlValue OfInteger(int64_t value) { return {Type::Integer, {}, 0, value}; }
};

// One result row, valid only during the call that hands it over.
class Row {
public:
    virtual ~Row() = default;
    virtual bool IsNull(int column) const = 0;
    // The value as text (a number in its usual decimal form); empty for NULL.
    virtual std::string_view Text(int column) const = 0;
    // The value as a number; false for NULL or a text that is not one number.
    virtual bool Number(int column, double& value) const = 0;
};

// Returns false to stop reading; the query then ends as Cancelled.
using RowFunction = std::function<bool(const Row&)>;

class Connection {
public:
    virtual ~Connection() = default;
    virtual DatabaseKind Kind() const = 0;

    virtual DbResult Execute(std::string_view sql, const std::vector<SqlValue>& params = {}) = 0;
    // Several statements without parameters (the schema).
    virtual DbResult ExecuteScript(std::string_view sql) = 0;
    virtual DbResult Query(std::string_view sql, const std::vector<SqlValue>& params, const RowFunction& onRow) = 0;
    // A whole-table read of many rows, without parameters; the server's fastest way.
    virtual DbResult QueryMany(std::string_view sql, const RowFunction& onRow) { return Query(sql, {}, onRow); }

    // A read of several statements that sees one state of the database, or a write
    // that is all or nothing.
    virtual DbResult BeginRead() = 0;
    virtual DbResult BeginWrite() = 0;
    virtual DbResult Commit() = 0;
    virtual void Rollback() = 0;

    // Stops the statement in progress. Any thread.
    virtual void Interrupt() = 0;
};

std::unique_ptr<Connection> OpenSqlite(const std::string& path, const OpenOptions& options, DbResult& result);
std::unique_ptr<Connection> OpenPostgres(const std::string& target, const OpenOptions& options,
                                         const std::atomic<bool>& cancelled, DbResult& result);

}  // namespace tarnwick::data::detail

// SPDX-License-Identifier: MIT
// Which documented tables and columns a database has: Test Connection's summary and
// the check every call makes of the tables it reads.
#include "schema_check.h"

#include <algorithm>

#include "database_session.h"
#include "row_checks.h"
#include "schema_sql.h"

namespace tarnwick::data {

namespace {

// The columns of `table` that the database has (lower case); none when it lacks the table.
DbResult ColumnsOf(Connection& c, std::string_view table, std::vector<std::string>& columns) {
    // The callers use one vector for table after table, so the columns of the previous table must
    // go first.
    columns.clear();
    // Neither query fails for an unknown table: both just give no rows, and the callers take an
    // empty list to mean that the table is missing.
    const char* sql = c.Kind() == DatabaseKind::SQLite
                          ? "SELECT name FROM pragma_table_info($1)"
                          : "SELECT column_name FROM information_schema.columns "
                            "WHERE table_schema = ANY (current_schemas(false)) AND table_name = $1";
    return c.Query(sql, {SqlValue::OfText(std::string(table))}, [&](const Row& row) {
        std::string name(row.Text(0));
        // Only ASCII letters are folded, 'A' (65) to 'a' (97). The callers compare exactly, so the
        // documented names must be in lower case to match.
        for (char& ch : name) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
        columns.push_back(std::move(name));
        return true;
    });
}

}  // namespace

namespace detail {

DbResult FindTables(Connection& c, DatabaseSummary& summary) {
    summary.tablesFound.clear();
    summary.missing.clear();
    std::vector<std::string> columns;
    for (const TableColumns& table : DocumentedTables()) {
        if (DbResult r = ColumnsOf(c, table.table, columns); !r) return r;
        if (columns.empty()) {
            // The wording "table x" and "column x.y" is more than text for the user: Check() looks
            // up these very strings in `missing`, so both places must change together.
            summary.missing.push_back("table " + std::string(table.table));
            // The columns of a missing table are not listed one by one.
            continue;
        }
        summary.tablesFound.emplace_back(table.table);
        for (std::string_view column : table.columns)
            if (std::find(columns.begin(), columns.end(), column) == columns.end())
                summary.missing.push_back("column " + std::string(table.table) + "." + std::string(column));
    }
    return DbResult::Success();
}

DbResult Require(Connection& c, std::initializer_list<std::string_view> tables) {
    std::vector<std::string> columns;
    // The walk follows the documented list, so that order and not the order of `tables` decides
    // which lack is named. A name in `tables` that is not documented is passed over.
    for (const TableColumns& table : DocumentedTables()) {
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

}  // namespace detail

std::string DatabaseSummary::Describe() const {
    // Anything missing takes the place of the counts, which Check() may have left at 0 for want of
    // a table.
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

DbResult PlantDatabase::Check(DatabaseSummary& summary) {
    summary = DatabaseSummary();
    Connection* c = nullptr;
    if (DbResult r = state_->Start(c); !r) return r;
    summary.kind = c->Kind();
    // Missing tables are no failure here: Check() succeeds and leaves them in the summary, unlike
    // Require().
    return detail::InTransaction(*c, false, [&]() -> DbResult {
        if (DbResult r = detail::FindTables(*c, summary); !r) return r;
        auto has = [&](std::string_view what) {
            return std::find(summary.missing.begin(), summary.missing.end(), what) == summary.missing.end();
        };
        // Both tests are needed, since a missing table leaves no entry for its columns and the
        // second test alone would pass.
        if (has("table production_limits") && has("column production_limits.period_start")) {
            DbResult bad;
            DbResult r = c->Query(
                "SELECT count(DISTINCT period_start), min(period_start), max(period_start) FROM production_limits", {},
                [&](const Row& row) {
                    double count = 0;
                    row.Number(0, count);
                    summary.periodCount = static_cast<int>(count);
                    // With no days in the table min() and max() are NULL, which Day() would refuse
                    // as having no value.
                    if (summary.periodCount > 0) {
                        // The figures come from the whole table and not from one row, hence "all
                        // rows" where the message shows a key.
                        RowReader read(row, "production_limits", "all rows", bad);
                        return read.Day(1, "period_start", summary.firstPeriod) &&
                               read.Day(2, "period_start", summary.lastPeriod);
                    }
                    return true;
                });
            // Checked before `r`: when Day() fails, the callback gives false and on SQLite the
            // query then ends as "Cancelled.", which would hide the real reason.
            if (!bad) return bad;
            if (!r) return r;
        }
        // count(*) names no column, so the table alone is enough, even if some of its columns are
        // missing.
        if (has("table productions"))
            if (DbResult r = detail::CountRows(*c, "SELECT count(*) FROM productions", {}, summary.productionCount); !r)
                return r;
        return DbResult::Success();
    });
}

}  // namespace tarnwick::data

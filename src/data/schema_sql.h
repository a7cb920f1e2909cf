// SPDX-License-Identifier: MIT
#pragma once
#include <string_view>
#include <vector>

namespace tarnwick::data::detail {

// schema.sql as shipped: the statements that create the documented tables.
std::string_view SchemaSql();

struct TableColumns {
    std::string_view table;
    std::vector<std::string_view> columns;
};

// The documented tables and their columns, in the order of schema.sql.
const std::vector<TableColumns>& DocumentedTables();

}  // namespace tarnwick::data::detail

// SPDX-License-Identifier: MIT
#pragma once
// Which of the documented tables and columns a database has.
#include <initializer_list>
#include <string_view>

#include "connection.h"
#include "data/plant_database.h"

namespace tarnwick::data::detail {

// Fills the tables and columns part of `summary`.
DbResult FindTables(Connection& c, DatabaseSummary& summary);

// Fails naming the first table or column of `tables` that the database lacks.
DbResult Require(Connection& c, std::initializer_list<std::string_view> tables);

}  // namespace tarnwick::data::detail

// SPDX-License-Identifier: MIT
#pragma once
#include <optional>
#include <string>
#include <string_view>

// A database target read the way libpq reads it (its own PQconninfoParse), for both
// programs: a PostgreSQL URI ("postgresql://...", the scheme in any letter case) or
// libpq's keyword=value settings ("host=db dbname=plant"); anything else is the path
// of an SQLite file. Nothing here ever puts a password into a message.
namespace tarnwick::data {

struct ConnectionString {
    bool postgres = false;
    // libpq can read it; an SQLite path always is valid.
    bool valid = true;
    // Why not, in one line that quotes none of the target (it may hold a password).
    std::string error;
    // What libpq is handed: the target with its URI scheme in lower case.
    std::string target;
    // The target without its password: as typed where that can be done, else libpq's
    // reading of it written out as keyword=value settings. Empty when not valid.
    std::string withoutPassword;
    // The password the target carried, if any.
    std::optional<std::string> password;
};

ConnectionString ReadConnectionString(std::string_view target);

}  // namespace tarnwick::data

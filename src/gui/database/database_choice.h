// SPDX-License-Identifier: MIT
#pragma once
// Which plant database the application reads and publishes to: an SQLite file or a
// PostgreSQL URI, kept in the settings (section "Database"). A password is never
// kept there: one typed into a URI is taken out before it is stored, and one asked
// for lives in memory until the application ends.
#include <QString>
#include <optional>

#include "data/plant_database.h"

struct DatabaseChoice {
    enum class Kind { None, SQLite, PostgreSQL };
    Kind kind = Kind::None;
    QString sqliteFile;
    QString postgresUri;
    // How long the database may stay silent before the work is given up.
    int timeoutSeconds = tarnwick::data::kDefaultAnswerTimeoutSeconds;

    bool IsSet() const { return !Target().isEmpty(); }
    // What the data layer opens: the file's path or the URI; empty for none.
    QString Target() const;

    bool operator==(const DatabaseChoice&) const = default;
};

// The choice the settings hold; Kind::None when nothing was chosen yet.
DatabaseChoice StoredDatabaseChoice();
// Keeps `choice`, without any password its URI carries.
void StoreDatabaseChoice(const DatabaseChoice& choice);

// A PostgreSQL URI (or libpq's keyword=value settings) without its password, read as
// libpq reads it: the "user:password@" form and a password parameter are taken out.
// `password` receives what was taken, if anything. An address libpq cannot read
// gives an empty text: any of it might be a password.
QString UriWithoutPassword(const QString& uri, std::optional<QString>* password = nullptr);
// Why `uri` is no PostgreSQL address that libpq can read; empty when it is one.
QString PostgresAddressProblem(const QString& uri);

// The password given for `target` in this run, if any. Never written anywhere.
std::optional<QString> SessionPassword(const QString& target);
void SetSessionPassword(const QString& target, const QString& password);
void ForgetSessionPassword(const QString& target);

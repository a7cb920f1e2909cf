// SPDX-License-Identifier: MIT
#include "database/database_choice.h"

#include <QHash>

#include "data/connection_string.h"
#include "platform/settings.h"

namespace {

// Moves the database choice between the settings and DatabaseChoice, and keeps the passwords of
// this run in one table in memory. Addresses pass through UriWithoutPassword both when read and
// when stored, so that a password in one does not travel with the choice. The password functions
// share the table and find an entry only by the exact target text it was set with.
const QString kSection = QStringLiteral("Database");
const QString kKindEntry = QStringLiteral("Kind");
const QString kSQLiteEntry = QStringLiteral("SQLiteFile");
const QString kPostgresEntry = QStringLiteral("PostgreSQLUri");
const QString kTimeoutEntry = QStringLiteral("TimeoutSeconds");
const QString kSQLiteKind = QStringLiteral("sqlite");
const QString kPostgresKind = QStringLiteral("postgresql");
const QString kNotPostgres = QStringLiteral(
    "This is not a PostgreSQL address: one begins with postgresql:// or gives libpq's settings, "
    "such as host=dbhost dbname=plant.");

// Built on first use and kept until the program ends. The table has no lock, so its callers must
// stay on one thread.
QHash<QString, QString>& SessionPasswords() {
    static QHash<QString, QString> passwords;
    return passwords;
}

}  // namespace

// Only the text of the chosen kind counts, and one made of spaces alone comes out empty, so
// IsSet() is false for it.
QString DatabaseChoice::Target() const {
    switch (kind) {
    case Kind::SQLite: return sqliteFile.trimmed();
    case Kind::PostgreSQL: return postgresUri.trimmed();
    case Kind::None: break;
    }
    return {};
}

DatabaseChoice StoredDatabaseChoice() {
    DatabaseChoice choice;
    const QString kind = platform::GetProfileString(kSection, kKindEntry);
    // Missing or unknown text leaves Kind::None.
    if (kind == kSQLiteKind) choice.kind = DatabaseChoice::Kind::SQLite;
    else if (kind == kPostgresKind) choice.kind = DatabaseChoice::Kind::PostgreSQL;
    choice.sqliteFile = platform::GetProfileString(kSection, kSQLiteEntry);
    // A settings file edited by hand may still carry one.
    choice.postgresUri = UriWithoutPassword(platform::GetProfileString(kSection, kPostgresEntry));
    bool number = false;
    const int seconds = platform::GetProfileString(kSection, kTimeoutEntry).toInt(&number);
    // Text such as "abc", a 0 or a value above the limit keeps the default timeout.
    if (number && seconds >= 1 && seconds <= tarnwick::data::kLongestAnswerTimeoutSeconds) choice.timeoutSeconds = seconds;
    return choice;
}

void StoreDatabaseChoice(const DatabaseChoice& choice) {
    QString kind;
    // None is written as empty text, which StoredDatabaseChoice reads back as None.
    if (choice.kind == DatabaseChoice::Kind::SQLite) kind = kSQLiteKind;
    else if (choice.kind == DatabaseChoice::Kind::PostgreSQL) kind = kPostgresKind;
    platform::WriteProfileString(kSection, kKindEntry, kind);
    platform::WriteProfileString(kSection, kSQLiteEntry, choice.sqliteFile.trimmed());
    platform::WriteProfileString(kSection, kPostgresEntry, UriWithoutPassword(choice.postgresUri.trimmed()));
    platform::WriteProfileString(kSection, kTimeoutEntry, QString::number(choice.timeoutSeconds));
}

QString UriWithoutPassword(const QString& uri, std::optional<QString>* password) {
    const tarnwick::data::ConnectionString read = tarnwick::data::ReadConnectionString(uri.toStdString());
    // Overwritten even when no password was found, so a caller's earlier value does not linger.
    if (password) *password = read.password ? std::optional(QString::fromStdString(*read.password)) : std::nullopt;
    return read.valid ? QString::fromStdString(read.withoutPassword) : QString();
}

QString PostgresAddressProblem(const QString& uri) {
    const tarnwick::data::ConnectionString read = tarnwick::data::ReadConnectionString(uri.toStdString());
    if (!read.postgres) return kNotPostgres;
    return QString::fromStdString(read.error);
}

std::optional<QString> SessionPassword(const QString& target) {
    const auto found = SessionPasswords().constFind(target);
    // No entry and an empty password are different answers: the first gives nullopt, the second an
    // empty text.
    if (found == SessionPasswords().cend()) return std::nullopt;
    return *found;
}

void SetSessionPassword(const QString& target, const QString& password) { SessionPasswords().insert(target, password); }

void ForgetSessionPassword(const QString& target) { SessionPasswords().remove(target); }

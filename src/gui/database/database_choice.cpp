// SPDX-License-Identifier: MIT
#include "database/database_choice.h"

#include <QHash>
#include <QUrl>
#include <QRegularExpression>
#include <QStringList>

#include "platform/settings.h"

namespace {

// Keeps the chosen database in the settings and its passwords in memory. StoredDatabaseChoice and
// StoreDatabaseChoice both pass the PostgreSQL text through UriWithoutPassword, so a password is
// cut on reading as well as on writing. Session passwords sit in one process-wide table whose key
// is the target string.
const QString kSection = QStringLiteral("Database");
const QString kKindEntry = QStringLiteral("Kind");
const QString kSQLiteEntry = QStringLiteral("SQLiteFile");
const QString kPostgresEntry = QStringLiteral("PostgreSQLUri");
const QString kSQLiteKind = QStringLiteral("sqlite");
const QString kPostgresKind = QStringLiteral("postgresql");

// Nothing locks this table, so it must not be used from two threads at once.
QHash<QString, QString>& SessionPasswords() {
    static QHash<QString, QString> passwords;
    return passwords;
}

}  // namespace

// Only the text that belongs to the current kind counts: with Kind::SQLite and an empty file the
// result is empty, even if a URI is filled in.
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
    // The comparison is exact; any other text in the settings leaves Kind::None.
    if (kind == kSQLiteKind) choice.kind = DatabaseChoice::Kind::SQLite;
    else if (kind == kPostgresKind) choice.kind = DatabaseChoice::Kind::PostgreSQL;
    choice.sqliteFile = platform::GetProfileString(kSection, kSQLiteEntry);
    // A settings file edited by hand may still carry one.
    choice.postgresUri = UriWithoutPassword(platform::GetProfileString(kSection, kPostgresEntry));
    return choice;
}

void StoreDatabaseChoice(const DatabaseChoice& choice) {
    QString kind;
    if (choice.kind == DatabaseChoice::Kind::SQLite) kind = kSQLiteKind;
    else if (choice.kind == DatabaseChoice::Kind::PostgreSQL) kind = kPostgresKind;
    // Both targets are written whatever the kind is, so switching from one kind to the other does
    // not lose what was typed for the first.
    platform::WriteProfileString(kSection, kKindEntry, kind);
    platform::WriteProfileString(kSection, kSQLiteEntry, choice.sqliteFile.trimmed());
    platform::WriteProfileString(kSection, kPostgresEntry, UriWithoutPassword(choice.postgresUri.trimmed()));
}

QString UriWithoutPassword(const QString& uri, std::optional<QString>* password) {
    // Parsed by hand: libpq takes URIs that QUrl refuses, such as "user:secret@/plant"
    // with no host, and everything but the password must stay exactly as typed.
    std::optional<QString> taken;
    QString result = uri;
    const bool isUri = uri.startsWith(QLatin1String("postgresql://")) || uri.startsWith(QLatin1String("postgres://"));
    if (isUri) {
        const qsizetype authorityStart = uri.indexOf(QLatin1String("://")) + 3;
        qsizetype authorityEnd = uri.size();
        // The authority ends at the first '/' or '?', or at the end of the text. This keeps an '@'
        // or ':' in the path or the parameters from being read as part of the login.
        for (QChar end : {u'/', u'?'}) {
            const qsizetype at = uri.indexOf(end, authorityStart);
            if (at >= 0 && at < authorityEnd) authorityEnd = at;
        }
        // The last '@' is the separator, so a raw one inside the password stays in it:
        // "ann:a@b@db" gives the password "a@b" and leaves "ann@db".
        const qsizetype at = uri.lastIndexOf(u'@', authorityEnd - 1);
        if (at >= authorityStart) {
            const qsizetype colon = uri.indexOf(u':', authorityStart);
            // A colon after the '@' belongs to the port: "ann@db:5432" has no password and is left
            // alone.
            if (colon >= 0 && colon < at) {
                // The password is returned decoded, "s%40x" as "s@x", while the rest of the URI
                // keeps its escapes.
                taken = QUrl::fromPercentEncoding(uri.mid(colon + 1, at - colon - 1).toUtf8());
                result = uri.left(colon) + uri.mid(at);
            }
        }
        // Searched in `result`, since the cut above may have moved the positions.
        const qsizetype question = result.indexOf(u'?');
        if (question >= 0) {
            QStringList kept;
            const QStringList items = result.mid(question + 1).split(u'&');
            for (const QString& item : items) {
                if (item.section(u'=', 0, 0) == QLatin1String("password")) {
                    if (!taken) taken = QUrl::fromPercentEncoding(item.section(u'=', 1).toUtf8());
                } else {
                    kept.append(item);
                }
            }
            // Rebuilt only if an item was dropped, so other URIs stay exactly as typed.
            // "?password=b&connect_timeout=5" becomes "?connect_timeout=5"; if nothing is left,
            // the '?' goes too.
            if (kept.size() != items.size())
                result = result.left(question) + (kept.isEmpty() ? QString() : u'?' + kept.join(u'&'));
        }
    } else {
        // The keyword form: "host=db dbname=plant password='a b'".
        static const QRegularExpression keyword(QStringLiteral(R"((^|\s)password\s*=\s*('(?:[^'\\]|\\.)*'|\S*))"));
        const QRegularExpressionMatch match = keyword.match(uri);
        if (match.hasMatch()) {
            QString value = match.captured(2);
            if (value.startsWith(u'\'')) value = value.mid(1, value.size() - 2).replace(QLatin1String("\\'"), QLatin1String("'"));
            taken = value;
            // "host=db password='a b' dbname=plant" becomes "host=db dbname=plant": both sides are
            // trimmed and joined by one space, and the outer trim covers a password that stood
            // first or last.
            result = (uri.left(match.capturedStart(0)).trimmed() + u' ' + uri.mid(match.capturedEnd(0)).trimmed()).trimmed();
        }
    }
    // Written even when nothing was taken, so an old value in the caller's variable is replaced by
    // nullopt.
    if (password) *password = taken;
    return result;
}

// An empty password that was stored is returned as such; nullopt means none was given. The target
// must match the stored key exactly.
std::optional<QString> SessionPassword(const QString& target) {
    const auto found = SessionPasswords().constFind(target);
    if (found == SessionPasswords().cend()) return std::nullopt;
    return *found;
}

void SetSessionPassword(const QString& target, const QString& password) { SessionPasswords().insert(target, password); }

void ForgetSessionPassword(const QString& target) { SessionPasswords().remove(target); }

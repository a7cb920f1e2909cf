// SPDX-License-Identifier: MIT
#include "database/plant_access.h"

#include "data/plant_database.h"
#include "database/database_choice.h"
#include "model/plan.h"
#include "platform/modal.h"
#include "platform/text_edge.h"

namespace data = tarnwick::data;

namespace {

// Carries out the database calls of the dialogs, translating between the window's Qt types and the
// data layer's own. CurrentTarget gathers the settings and the session password into a value that
// work can take along. Each call in `plant` that does database work then opens a CallDatabase of
// its own, which ties it to the task's cancel flag, and returns an answer that carries either data
// or a failure text. AskDatabasePassword and KeepWorkingPassword fill in and remember a password
// for a target.
const QString kPasswordLabel = QStringLiteral("Password for %1\n(kept until Tarnwick ends, never stored):");
const QString kPublished =
    QStringLiteral("Published %1 productions of plan \"%2\" for the period starting %3 (at %4).");
const QString kReplaced = QStringLiteral(" %1 earlier rows of the plan for that period were replaced.");

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

data::Date ToDate(QDate date) { return {date.year(), date.month(), date.day()}; }
QDate ToQDate(const data::Date& date) { return QDate(date.year, date.month, date.day); }

// The database of one call: Cancel stops it, and its stages reach the progress line.
class CallDatabase {
public:
    // If Cancel came first, StopWith calls database_.Cancel() right here, so database_ must
    // already be built; the order of the members sees to that. The function holds `this`, so the
    // object must stay where it was made.
    explicit CallDatabase(const DatabaseTask::CancelFlag& cancel)
        : stop_(cancel.StopWith([this] { database_.Cancel(); })) {
        // Holds the flag by reference: the caller must keep it alive until the call returns, as
        // DatabaseTask's thread does.
        database_.SetProgress([&cancel](std::string_view stage, int64_t rows) { cancel.Report(stage, rows); });
    }
    data::PlantDatabase& operator*() { return database_; }
    data::PlantDatabase* operator->() { return &database_; }

private:
    data::PlantDatabase database_;  // before stop_, which must end first
    // Destroyed first, and its destructor waits for a stop that is under way, so database_ is not
    // destroyed during its own Cancel().
    DatabaseCancel::Guard stop_;
};

// The answer's failure from a result that is not Ok.
void Fail(DatabaseAnswer& answer, const data::DbResult& result) {
    // Lets the caller tell a missing password from other failures and ask for one.
    answer.needsPassword = result.code == data::DbCode::NeedsPassword;
    answer.failure = FromUtf8(result.message);
    // A failure must leave some text, or the answer would have nothing to show for it.
    if (answer.failure.isEmpty()) answer.failure = QStringLiteral("The database did not answer as expected.");
}

// Opens the database with the target's timeout and password. On failure the reason is already in
// `answer`, so callers just return it.
bool Open(data::PlantDatabase& database, const DatabaseTarget& target, DatabaseAnswer& answer, bool create = false) {
    data::OpenOptions options;
    options.create = create;
    options.answerTimeoutSeconds = target.timeoutSeconds;
    // An empty password that was given is passed on; without hasPassword the option stays unset.
    if (target.hasPassword) options.password = target.password.toStdString();
    const data::DbResult opened = database.Open(target.target.toStdString(), options);
    if (!opened) Fail(answer, opened);
    return opened.ok();
}

// Needs an opened database. Takes the report by value and returns it with either the summary or
// the failure filled in.
ConnectionReport Describe(data::PlantDatabase& database, ConnectionReport report) {
    data::DatabaseSummary summary;
    const data::DbResult checked = database.Check(summary);
    if (!checked) {
        Fail(report, checked);
        return report;
    }
    report.found = FromUtf8(summary.Describe());
    report.complete = summary.Complete();
    return report;
}

}  // namespace

namespace plant {

// Meant to be called before the work starts: the worker then uses this copy and touches neither
// the settings nor the password table, which has no lock.
DatabaseTarget CurrentTarget() {
    DatabaseTarget target;
    const DatabaseChoice choice = StoredDatabaseChoice();
    target.target = choice.Target();
    target.timeoutSeconds = choice.timeoutSeconds;
    // Looked up by the same trimmed text that goes into target, so a password kept for another
    // address is not used.
    if (const auto password = SessionPassword(target.target)) {
        target.password = *password;
        target.hasPassword = true;
    }
    return target;
}

ConnectionReport TestConnection(const DatabaseTarget& target, const DatabaseTask::CancelFlag& cancel) {
    ConnectionReport report;
    CallDatabase database(cancel);
    if (!Open(*database, target, report)) return report;
    return Describe(*database, report);
}

ConnectionReport CreateDemoDatabase(const QString& sqliteFile, const DatabaseTask::CancelFlag& cancel) {
    ConnectionReport report;
    CallDatabase database(cancel);
    // The only call that lets Open create the database; it passes no password.
    if (!Open(*database, DatabaseTarget{sqliteFile, {}, false}, report, true)) return report;
    const data::DbResult made = database->Init(true);
    if (!made) {
        Fail(report, made);
        return report;
    }
    // Read back from the database after Init, so the report tells what is there now.
    return Describe(*database, report);
}

PeriodLines ReadPeriodLines(const DatabaseTarget& target, QDate date, const DatabaseTask::CancelFlag& cancel) {
    PeriodLines answer;
    CallDatabase database(cancel);
    if (!Open(*database, target, answer)) return answer;
    std::vector<data::OfferedProduction> offered;
    data::Date periodStart;
    // `date` can be any day; the start of its period comes back in periodStart and goes into the
    // answer beside the lines.
    const data::DbResult read = database->OfferedProductions(ToDate(date), offered, &periodStart);
    if (!read) {
        Fail(answer, read);
        return answer;
    }
    answer.periodStart = ToQDate(periodStart);
    answer.lines.reserve(offered.size());
    for (const data::OfferedProduction& line : offered)
        answer.lines.push_back({platform::ToQString(line.id), platform::ToQString(line.name), line.minimum, line.maximum});
    return answer;
}

LoadedPlan LoadPlan(const DatabaseTarget& target, QDate date, const QStringList& productionIds,
                    const DatabaseTask::CancelFlag& cancel) {
    LoadedPlan answer;
    CallDatabase database(cancel);
    if (!Open(*database, target, answer)) return answer;
    std::vector<tarnwick::Text> ids;
    ids.reserve(static_cast<size_t>(productionIds.size()));
    for (const QString& id : productionIds) ids.push_back(platform::ToText(id));
    // Filled apart from the answer and handed over only after the load succeeded, so a failed load
    // passes on no half-filled plan.
    auto plan = std::make_shared<tarnwick::Plan>();
    data::LoadReport report;
    const data::DbResult loaded = database->LoadPlan(ToDate(date), ids, *plan, report);
    if (!loaded) {
        Fail(answer, loaded);
        return answer;
    }
    answer.plan = std::move(plan);
    answer.periodStart = ToQDate(report.periodStart);
    for (const std::string& warning : report.warnings) answer.warnings.append(FromUtf8(warning));
    return answer;
}

RetrievedProduction RetrieveProduction(const DatabaseTarget& target, const QString& id, QDate periodStart,
                                       const DatabaseTask::CancelFlag& cancel) {
    RetrievedProduction answer;
    CallDatabase database(cancel);
    if (!Open(*database, target, answer)) return answer;
    auto production = std::make_shared<tarnwick::Production>();
    data::ProductionDetails details;
    // An invalid periodStart means no period: the placeholder made here is not used, and the load
    // gets a null pointer instead of a date.
    const data::Date day = periodStart.isValid() ? ToDate(periodStart) : data::Date{};
    const tarnwick::Text key = platform::ToText(id);
    const data::DbResult loaded =
        database->LoadProduction(key, periodStart.isValid() ? &day : nullptr, *production, details);
    // An unknown id is not a failure: the answer goes back without a failure text and without a
    // production. This test must come before the general one, which would turn it into an error.
    if (loaded.code == data::DbCode::NotFound) return answer;
    if (!loaded) {
        Fail(answer, loaded);
        return answer;
    }
    answer.found = true;
    answer.hasLimits = details.hasLimits;
    for (const std::string& warning : details.warnings) answer.warnings.append(FromUtf8(warning));
    answer.production = std::move(production);
    return answer;
}

History ReadHistory(const DatabaseTarget& target, const QString& productionId, QDate from, QDate to,
                    const DatabaseTask::CancelFlag& cancel) {
    History answer;
    CallDatabase database(cancel);
    if (!Open(*database, target, answer)) return answer;
    std::vector<data::HistoryRow> rows;
    const tarnwick::Text key = platform::ToText(productionId);
    const data::DbResult read = database->History(key, ToDate(from), ToDate(to), rows);
    // No rows is an answer, not a failure: the dialog says so.
    if (!read && read.code != data::DbCode::NotFound) {
        Fail(answer, read);
        return answer;
    }
    answer.rows.reserve(rows.size());
    for (const data::HistoryRow& row : rows)
        answer.rows.push_back({ToQDate(row.periodStart), row.made, row.price, row.cost});
    return answer;
}

// Writes one plan's rows in three steps: find the period, convert the rows, publish them. A
// failure at any step returns at once with its reason, and `written` is filled only after the
// database reported success.
PublishReport Publish(const DatabaseTarget& target, const QString& planName, QDate period,
                      const std::vector<PublishedRow>& rows, const DatabaseTask::CancelFlag& cancel) {
    PublishReport answer;
    CallDatabase database(cancel);
    if (!Open(*database, target, answer)) return answer;
    data::Date periodStart;
    // The user may pick any day of a period, but the rows are published under its start, so that
    // start is looked up first.
    const data::DbResult found = database->PeriodFor(ToDate(period), periodStart);
    if (!found) {
        Fail(answer, found);
        return answer;
    }
    std::vector<data::PublishedRow> published;
    published.reserve(rows.size());
    for (const PublishedRow& row : rows)
        published.push_back({platform::ToText(row.productionId), row.numberToMake, row.totalProfit});
    data::PublishReport report;
    const data::DbResult written = database->Publish(platform::ToText(planName), periodStart, published, report);
    if (!written) {
        Fail(answer, written);
        return answer;
    }
    // The count fills %1, then one call fills the other three places together. Done one by one, a
    // plan named "Mix %3" would have its own "%3" replaced by the date.
    answer.written = kPublished.arg(report.rowsWritten)
                         .arg(planName, FromUtf8(data::FormatIsoDate(report.periodStart)), FromUtf8(report.publishedAt));
    // A first publish replaces nothing and gets no second sentence; with 12 rows replaced, " 12
    // earlier rows of the plan for that period were replaced." follows.
    if (report.rowsReplaced > 0) answer.written += kReplaced.arg(report.rowsReplaced);
    return answer;
}

}  // namespace plant

// Returns false and leaves the target untouched when the question is dismissed. An empty text that
// was confirmed counts as a password.
bool AskDatabasePassword(DatabaseTarget& target) {
    platform::TextRequest request;
    request.label = kPasswordLabel.arg(target.target);
    request.secret = true;
    const std::optional<QString> password = platform::AskText(request);
    if (!password) return false;
    target.password = *password;
    target.hasPassword = true;
    return true;
}

// Does nothing for a target without a password. Otherwise it replaces the one kept under the same
// text, where the next CurrentTarget finds it; call it only once the password has proved to work.
void KeepWorkingPassword(const DatabaseTarget& target) {
    if (target.hasPassword) SetSessionPassword(target.target, target.password);
}

// SPDX-License-Identifier: MIT
// Publish: a plan's numbers to make written to planned_production, whole or not at all.
#include <cmath>
#include <ctime>
#include <unordered_set>

#include "database_session.h"
#include "schema_check.h"

namespace tarnwick::data {

namespace {

// Replaces what planned_production holds for one plan and one period with a new set of rows, in a
// single transaction. The input checks and Require() come first, so a refused plan is turned away
// before anything is deleted. Inside the transaction the old rows are counted and deleted, then
// the new ones are inserted one by one, with a look for cancellation before each. The report is
// filled only after the last insert. UtcNow() gives the one time stamp that the rows and the
// report share.
std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

}  // namespace

DbResult PlantDatabase::Publish(TextView planName, const Date& periodStart, const std::vector<PublishedRow>& rows,
                                PublishReport& report) {
    // Cleared before the first check, so that a failure does not leave the figures of an earlier
    // call in the report.
    report = PublishReport();
    Connection* c = nullptr;
    if (DbResult r = state_->Start(c); !r) return r;
    if (planName.empty()) return DbResult::Failure("The plan has no name to publish it under.");
    if (!periodStart.Valid()) return DbResult::Failure("The period is not a valid day.");
    std::unordered_set<Text> seen;
    for (const PublishedRow& row : rows) {
        // IDs are compared folded, so two spellings that fold alike count as one production listed
        // twice.
        if (!seen.insert(detail::FoldedId(row.productionId)).second)
            return DbResult::Failure("The plan lists production " + ToUtf8(row.productionId) + " twice.");
        if (!std::isfinite(row.totalProfit))
            return DbResult::Failure("The profit of production " + ToUtf8(row.productionId) + " is not a number.");
    }
    if (DbResult r = detail::Require(*c, {"planned_production"}); !r) return r;
    const std::string name = ToUtf8(planName);
    const std::string period = FormatIsoDate(periodStart);
    const std::string publishedAt = UtcNow();
    const detail::Session& session = *state_;
    return detail::InTransaction(*c, true, [&]() -> DbResult {
        // Two publishes of one plan for one period at the same moment: the second waits
        // for the first to end, then replaces its rows whole. SQLite's write transaction
        // already excludes every other writer.
        if (c->Kind() == DatabaseKind::PostgreSQL)
            if (DbResult r = c->Execute("SELECT pg_advisory_xact_lock(hashtextextended($1::text || $2::text, 0))",
                                        {SqlValue::OfText("tarnwick planned_production " + period + " "),
                                         SqlValue::OfText(name)});
                !r)
                return r;
        // Counted before the DELETE, since afterwards nothing would tell how many rows were
        // replaced.
        int earlier = 0;
        DbResult r = detail::CountRows(
            *c, "SELECT count(*) FROM planned_production WHERE plan_name = $1 AND period_start = $2::date",
            {SqlValue::OfText(name), SqlValue::OfText(period)}, earlier);
        if (!r) return r;
        // With no rows to publish this still runs: the earlier rows go and nothing takes their
        // place.
        r = c->Execute("DELETE FROM planned_production WHERE plan_name = $1 AND period_start = $2::date",
                       {SqlValue::OfText(name), SqlValue::OfText(period)});
        if (!r) return r;
        session.Report("Writing the plan", 0);
        int written = 0;
        for (const PublishedRow& row : rows) {
            if (session.cancelled) return detail::Cancelled();
            r = c->Execute("INSERT INTO planned_production (plan_name, period_start, production_id, number_to_make, "
                           "total_profit, published_at) VALUES ($1, $2::date, $3, $4, $5, $6)",
                           {SqlValue::OfText(name), SqlValue::OfText(period),
                            SqlValue::OfText(ToUtf8(Trimmed(row.productionId))),
                            SqlValue::OfInteger(row.numberToMake), SqlValue::OfReal(row.totalProfit),
                            SqlValue::OfText(publishedAt)});
            if (!r) return r;
            ++written;
            // Progress is told every 256 rows and at the last one: 600 rows report at 256, 512 and
            // 600.
            if (written % 256 == 0 || written == static_cast<int>(rows.size()))
                session.Report("Writing the plan", written);
        }
        // Catches a cancel that came during the last insert, or when there were no rows and the
        // loop never looked.
        if (session.cancelled) return detail::Cancelled();
        report.periodStart = periodStart;
        report.rowsWritten = written;
        report.rowsReplaced = earlier;
        report.publishedAt = publishedAt;
        return DbResult::Success();
    });
}

}  // namespace tarnwick::data

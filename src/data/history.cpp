// SPDX-License-Identifier: MIT
// History: what a production made in earlier periods, at which price and cost.
#include "database_session.h"
#include "schema_check.h"
#include "row_checks.h"

namespace tarnwick::data {

// Reads one production's history between two days, both included, in day order. Table and day
// checks come before the query, and the day check, the query and the later existence check share
// one read transaction, so they see the same state of the database. An empty range is a success
// for a known production and NotFound for an unknown one.
DbResult PlantDatabase::History(TextView productionId, const Date& from, const Date& to,
                                std::vector<HistoryRow>& rows) {
    // Cleared before any check, so an early failure leaves no old rows; one in mid-read leaves
    // those read so far.
    rows.clear();
    Connection* c = nullptr;
    if (DbResult r = state_->Start(c); !r) return r;
    if (!from.Valid() || !to.Valid()) return DbResult::Failure("The dates asked for are not valid days.");
    if (DbResult r = detail::Require(*c, {"productions", "production_history"}); !r) return r;
    const DatabaseKind kind = c->Kind();
    const std::string idText = ToUtf8(Trimmed(productionId));
    return detail::InTransaction(*c, false, [&]() -> DbResult {
        if (DbResult r = detail::CheckDays(*c, "production_history", "production_id"); !r) return r;
        DbResult bad;
        DbResult r = c->Query(
            "SELECT period_start, made, price, cost FROM production_history WHERE " +
                detail::SameId(kind, "production_id", "$1::text") +
                " AND period_start >= $2::date AND period_start <= $3::date ORDER BY period_start",
            {SqlValue::OfText(idText), SqlValue::OfText(FormatIsoDate(from)), SqlValue::OfText(FormatIsoDate(to))},
            [&](const Row& row) {
                HistoryRow h;
                RowReader read(row, "production_history", detail::ShownKey(idText) + ", " + KeyPart(row, 0), bad);
                double price = 0, cost = 0;
                // A value that cannot be read stops the query, with the reason in `bad`.
                if (!read.Day(0, "period_start", h.periodStart) || !read.Real(1, "made", h.made) ||
                    !read.Real(2, "price", price) || !read.Real(3, "cost", cost))
                    return false;
                h.price = static_cast<float>(price);
                h.cost = static_cast<float>(cost);
                rows.push_back(h);
                return !state_->cancelled;
            });
        // Comes before `r`, because a row refused by the callback makes the query itself end as
        // Cancelled, which would hide the real reason.
        if (!bad) return bad;
        if (!r) return r;
        if (!rows.empty()) return DbResult::Success();
        // No rows can mean an unknown ID or just no history in these days, also when `from` is
        // after `to`; the count tells them apart.
        int known = 0;
        r = detail::CountRows(*c, "SELECT count(*) FROM productions WHERE " + detail::SameId(kind, "id", "$1::text"),
                              {SqlValue::OfText(idText)}, known);
        if (!r) return r;
        if (known == 0) return DbResult::Failure("The database has no production " + idText + ".", DbCode::NotFound);
        return DbResult::Success();
    });
}

}  // namespace tarnwick::data

// SPDX-License-Identifier: MIT
// The periods of production_limits, and the productions offered in one.
#include "periods.h"

#include <algorithm>
#include <unordered_set>

#include "database_session.h"

namespace tarnwick::data {

namespace detail {

// Works out which period a day belongs to and lists the productions offered in it. The public
// methods obtain a connection for the tables they name, then leave the work to the helpers:
// FindPeriod turns a day into a period start, and ReadLimits gathers that period's rows under
// folded IDs, so that productions can be matched by key. Row callbacks put a bad row's message in
// a local result, which is tested beside the query's own. Output arguments may be partly written
// when a call fails, so they count only after success.
DbResult FindPeriod(Connection& c, const Date& day, Date& periodStart) {
    if (!day.Valid()) return DbResult::Failure("The date asked for is not a valid day.");
    if (DbResult r = CheckDays(c, "production_limits", "production_id"); !r) return r;
    // The period's start, the next start if any, and the start before it: the last
    // period has no next start to end it, and is taken to be as long as the one before.
    bool found = false, last = false;
    // Stays unset unless the period found is the last one and another comes before it; the length
    // check further down depends on that.
    Date previous;
    DbResult bad;
    DbResult r = c.Query(
        "SELECT p.start, (SELECT min(period_start) FROM production_limits WHERE period_start > $1::date), "
        "(SELECT max(period_start) FROM production_limits WHERE period_start < p.start) "
        "FROM (SELECT max(period_start) AS start FROM production_limits WHERE period_start <= $1::date) p",
        {SqlValue::OfText(FormatIsoDate(day))}, [&](const Row& row) {
            // max() over no rows still gives one row, holding NULL, so a day before the first
            // period arrives here and leaves `found` false.
            if (row.IsNull(0)) return true;
            RowReader read(row, "production_limits", "latest period", bad);
            found = read.Day(0, "period_start", periodStart);
            last = row.IsNull(1);
            if (found && last && !row.IsNull(2)) read.Day(2, "period_start", previous);
            return true;
        });
    if (!r) return r;
    if (!bad) return bad;
    if (!found)
        return DbResult::Failure("No period starts on or before " + FormatIsoDate(day) +
                                     ": table production_limits has no rows for it.",
                                 DbCode::NotFound);
    // With a single period there is nothing to measure, so the check is skipped and a later day
    // falls in it, however far off.
    if (last && previous.Valid()) {
        // Starts of 1 March and 8 March give a length of 7, so the last period ends on 14 March:
        // that day is accepted and 15 March is NotFound. One is taken off because the first day
        // counts.
        const int64_t length = DaysBetween(previous, periodStart);
        const Date end = AddDays(periodStart, static_cast<int>(length - 1));
        if (day > end)
            return DbResult::Failure("The date " + FormatIsoDate(day) + " is after the last period, which starts " +
                                         FormatIsoDate(periodStart) + " and, as long as the period before it, ends " +
                                         FormatIsoDate(end) + ": table production_limits has no rows for it.",
                                     DbCode::NotFound);
    }
    return DbResult::Success();
}

// Reads two neighbouring columns, the minimum at `column` and the maximum right after it, so a
// query must select them in that order. Equal bounds pass: 5 and 5 is accepted, 6 and 5 is
// refused.
bool ReadBounds(RowReader& read, int column, uint16_t& minimum, uint16_t& maximum) {
    if (!read.Count(column, "minimum", minimum) || !read.Count(column + 1, "maximum", maximum)) return false;
    if (maximum < minimum)
        return read.Fail("maximum", std::to_string(maximum) + " is smaller than the minimum " + std::to_string(minimum) +
                                        ", which makes the plan impossible.");
    return true;
}

// Adds to `limits` without clearing it, so callers pass an empty map. The period is matched
// exactly and must be a start that FindPeriod gave; a day inside the period would simply yield no
// rows.
DbResult ReadLimits(Connection& c, const Date& period, std::unordered_map<Text, Limits>& limits) {
    const std::string periodText = FormatIsoDate(period);
    DbResult bad;
    DbResult r = c.Query("SELECT " + Bounded("production_id") +
                             ", minimum, maximum FROM production_limits WHERE period_start = $1::date",
                         {SqlValue::OfText(periodText)}, [&](const Row& row) {
                             RowReader read(row, "production_limits", KeyPart(row, 0) + ", " + periodText, bad);
                             Limits l;
                             if (!read.Name(0, "production_id", l.id) || !ReadBounds(read, 1, l.minimum, l.maximum))
                                 return false;
                             Trim(l.id);
                             // The key is folded while l.id keeps the row's spelling for messages:
                             // AB1 and ab1 share one key, and the second to arrive is refused
                             // rather than replacing the first.
                             Text folded = FoldedId(row.Text(0));
                             if (!limits.emplace(std::move(folded), std::move(l)).second) {
                                 bad = DbResult::Failure("Table production_limits has two rows for production " +
                                                         KeyPart(row, 0) + " in the period " + periodText +
                                                         " (IDs differing only in the case of A-Z are one).");
                                 return false;
                             }
                             return true;
                         });
    // Tested before the query's result, so that a refused row is reported with its own message.
    if (!bad) return bad;
    return r;
}

}  // namespace detail

DbResult PlantDatabase::Periods(std::vector<Date>& periods) {
    periods.clear();
    Connection* c = nullptr;
    if (DbResult r = state_->Start(c, {"production_limits"}); !r) return r;
    DbResult bad;
    // A period has a row for each of its productions, hence DISTINCT; the dates come out earliest
    // first.
    DbResult r = c->Query("SELECT DISTINCT period_start FROM production_limits ORDER BY period_start", {},
                          [&](const Row& row) {
                              Date d;
                              if (!RowReader(row, "production_limits", "all rows", bad).Day(0, "period_start", d))
                                  return false;
                              periods.push_back(d);
                              return true;
                          });
    if (!bad) return bad;
    return r;
}

DbResult PlantDatabase::PeriodFor(const Date& day, Date& periodStart) {
    Connection* c = nullptr;
    if (DbResult r = state_->Start(c, {"production_limits"}); !r) return r;
    return detail::FindPeriod(*c, day, periodStart);
}

DbResult PlantDatabase::OfferedProductions(const Date& day, std::vector<OfferedProduction>& offered,
                                           Date* periodStart) {
    offered.clear();
    Connection* c = nullptr;
    if (DbResult r = state_->Start(c, {"productions", "production_limits"}); !r) return r;
    return detail::InTransaction(*c, false, [&]() -> DbResult {
        Date period;
        if (DbResult r = detail::FindPeriod(*c, day, period); !r) return r;
        // Set as soon as the period is known, so it may hold a value even when a later step fails.
        // Callers that don't want it pass null.
        if (periodStart) *periodStart = period;
        std::unordered_map<Text, detail::Limits> limits;
        if (DbResult r = detail::ReadLimits(*c, period, limits); !r) return r;
        DbResult bad;
        DbResult r = c->Query("SELECT " + detail::Bounded("id") + ", " + detail::Bounded("name") + " FROM productions",
                              {}, [&](const Row& row) {
            RowReader read(row, "productions", KeyPart(row, 0), bad);
            auto found = limits.find(detail::FoldedId(row.Text(0)));
            // A production without limits in this period is passed over, but a row with no ID
            // stops the read, since nothing tells which production it stands for.
            if (found == limits.end()) return !row.IsNull(0) || read.Fail("id", "it has no value.");
            OfferedProduction p;
            if (!read.Name(0, "id", p.id) || !read.Name(1, "name", p.name)) return false;
            Trim(p.id);
            Trim(p.name);
            p.minimum = found->second.minimum;
            p.maximum = found->second.maximum;
            offered.push_back(std::move(p));
            return !state_->cancelled;
        });
        if (!bad) return bad;
        if (!r) return r;
        if (offered.size() < limits.size()) {
            std::unordered_set<Text> listed;
            for (const OfferedProduction& p : offered) listed.insert(detail::FoldedId(p.id));
            for (const auto& [key, l] : limits)
                if (!listed.count(key))
                    return DbResult::Failure("Table production_limits, key (" + ToUtf8(l.id) + ", " +
                                             FormatIsoDate(period) + "): production " + ToUtf8(l.id) +
                                             " is not in table productions.");
            return DbResult::Failure("Table productions has two rows for one production ID "
                                     "(IDs differing only in the case of A-Z are one).");
        }
        // The query asks for no order, so the list is put in ID order here, ignoring the case of
        // A-Z.
        std::sort(offered.begin(), offered.end(), [](const OfferedProduction& a, const OfferedProduction& b) {
            return CompareIgnoringAsciiCase(a.id, b.id) < 0;
        });
        return DbResult::Success();
    });
}

}  // namespace tarnwick::data

// SPDX-License-Identifier: MIT
#include "row_checks.h"

#include <cfloat>
#include <charconv>
#include <cmath>

#include "text/number.h"

namespace tarnwick::data::detail {

// Turns the fields of database rows into values a plan can hold, or into a refusal naming the
// table, key and column. RowReader's numeric reads share Number() for a missing or unreadable
// field and then add their own range tests. Amounts go on to CheckAmount(), and ReadAmount() hands
// the rounded ones to RoundingNotes. A refusal in RowReader goes through Fail(), which writes the
// caller's DbResult and gives false. CheckDays() applies the same reader to a bad row picked out
// by SQL.
std::string Where(std::string_view table, const std::string& key, std::string_view column) {
    return "Table " + std::string(table) + ", key (" + key + "), column " + std::string(column);
}

std::string KeyPart(const Row& row, int column) { return row.IsNull(column) ? "NULL" : ShownKey(row.Text(column)); }

std::string ShownKey(std::string_view text) {
    // A key too long to read in a message is cut, at the start of a UTF-8 character.
    constexpr size_t kShown = 60;
    // The three spare bytes are the length of the dots: a text of 63 bytes is shown whole, one of
    // 64 becomes at most 60 bytes and "...", so no result is longer than 63 bytes.
    if (text.size() <= kShown + 3) return std::string(text);
    size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

std::string Quoted(std::string_view text) { return "\"" + ShownKey(text) + "\""; }

std::string Bounded(std::string_view column) {
    return "substr(" + std::string(column) + "::text, 1, " + std::to_string(kLongestText + 1) + ")";
}

void RoundingNotes::Add(const std::string& where, double value, const std::string& held) {
    // The first 20 values get a line each; from the 21st on only the count grows, so memory stays
    // bounded however many rows are rounded.
    if (named_.size() == kNamed) {
        ++others_;
        return;
    }
    named_.push_back(where + ": " + FormatShortest(value) + " becomes " + held + " (a plan holds two decimals).");
}

void RoundingNotes::AppendTo(std::vector<std::string>& warnings) const {
    warnings.insert(warnings.end(), named_.begin(), named_.end());
    if (others_ > 0)
        warnings.push_back(std::to_string(others_) + (others_ == 1 ? " more value becomes" : " more values become") +
                           " rounded to the two decimals a plan holds.");
}

namespace {

// What the plan file makes of the value: "%.2f" of the float it holds; true when
// that reads back as the database's value.
bool HeldExactly(double number, float value, std::string& held) {
    // Within 10,000 a float is far nearer than half a cent to a value of whole cents,
    // so "%.2f" gives those cents back: the common case needs no formatting.
    if (std::fabs(number) < 1e4 && std::nearbyint(number * 100) / 100 == number) return true;
    // Reached by values of 10,000 or more and by those with a fraction of a cent. 16777217 becomes
    // the float 16777216, reads back as that and so is not held exactly; 2.345 fails because two
    // decimals cannot give it back.
    held = FormatFixed2(value, 0);
    double back = 0;
    std::from_chars(held.data(), held.data() + held.size(), back);
    return back == number;
}

}  // namespace

AmountFate CheckAmount(double number, std::string_view text, bool needed, float& value, std::string& said) {
    auto refuse = [&](std::string why) {
        said = std::move(why);
        return AmountFate::Refused;
    };
    // NaN is tested first because it compares false with everything, and only here is the row's
    // own text there to quote.
    if (std::isnan(number)) return refuse(Quoted(text) + " is not a number.");
    // This must come before the cast below: converting a double beyond the range of float is
    // undefined behaviour.
    if (!std::isfinite(number) || std::fabs(number) > FLT_MAX)
        return refuse(FormatShortest(number) + " is more than a plan can hold.");
    if (number < 0) return refuse(FormatShortest(number) + " is below 0, which a plan's prices, costs and amounts never are.");
    if (number == 0) {
        value = 0;  // never -0
        return AmountFate::Held;
    }
    value = static_cast<float>(number);
    if (HeldExactly(number, value, said)) return AmountFate::Held;
    // `said` was filled by HeldExactly() on its way to false. A needed 0.004 gives "0.00" and is
    // refused, while 0.006 gives "0.01" and is merely rounded; a price of 0.004 that is not needed
    // is rounded to 0.00 too.
    if (needed && said == "0.00")
        return refuse(FormatShortest(number) + " becomes 0.00 with the two decimals a plan holds, and the production "
                                           "would then need none of the material.");
    return AmountFate::Rounded;
}

bool RowReader::ReadAmount(int column, std::string_view name, bool needed, float& value) {
    double number = 0;
    if (!Number(column, name, number)) return false;
    std::string said;
    switch (CheckAmount(number, std::isnan(number) ? row_.Text(column) : std::string_view(), needed, value, said)) {
    case AmountFate::Held: return true;
    case AmountFate::Rounded:
        // Without notes the rounding goes unsaid, but the read succeeds all the same.
        if (notes_) notes_->Add(Where(table_, key_, name), number, said);
        return true;
    case AmountFate::Refused: break;
    }
    return Fail(name, said);
}

bool RowReader::Count(int column, std::string_view name, uint16_t& value) {
    double number = 0;
    if (!Number(column, name, number)) return false;
    if (std::isnan(number)) return Fail(name, Quoted(row_.Text(column)) + " is not a number.");
    // The range test is written as a negation, so infinity fails it as well. It also guards the
    // cast: 2.0 passes, while 2.5, -1 and 65536 are refused.
    if (!(number >= 0 && number <= 65535) || number != std::floor(number))
        return Fail(name, FormatShortest(number) + " is not a whole number from 0 to 65535, as a plan holds.");
    value = static_cast<uint16_t>(number);
    return true;
}

bool RowReader::Real(int column, std::string_view name, double& value) {
    if (!Number(column, name, value)) return false;
    if (std::isnan(value)) return Fail(name, Quoted(row_.Text(column)) + " is not a number.");
    if (!std::isfinite(value)) return Fail(name, FormatShortest(value) + " is not a finite number.");
    return true;
}

bool RowReader::Name(int column, std::string_view name, Text& value) {
    if (row_.IsNull(column)) return Fail(name, "it has no value.");
    const std::string_view text = row_.Text(column);
    const std::string tooLong = "the text is longer than " + std::to_string(kLongestText) +
                                " characters, more than a plan holds.";
    // The byte count is tested first, so that a huge text is refused without being converted to
    // UTF-16.
    if (text.size() > kLongestTextBytes) return Fail(name, tooLong);
    value = FromUtf8(text);
    // Blanks around a name do not count against the limit, yet `value` keeps them: a caller that
    // wants them gone has to trim.
    if (value.size() > kLongestText && Trimmed(value).size() > kLongestText) return Fail(name, tooLong);
    return true;
}

bool RowReader::Day(int column, std::string_view name, Date& value) {
    if (row_.IsNull(column)) return Fail(name, "it has no value.");
    if (!ParseIsoDate(row_.Text(column), value))
        return Fail(name, Quoted(row_.Text(column)) + " is not a date YYYY-MM-DD.");
    return true;
}

bool RowReader::Number(int column, std::string_view name, double& value) {
    if (row_.IsNull(column)) return Fail(name, "it has no value.");
    if (!row_.Number(column, value)) return Fail(name, Quoted(row_.Text(column)) + " is not a number.");
    return true;
}

// Gives false so that a read can end with "return Fail(...)". The result belongs to the caller and
// must outlive the reader; a second failure would overwrite the first.
bool RowReader::Fail(std::string_view column, const std::string& what) {
    failure_ = DbResult::Failure(Where(table_, key_, column) + ": " + what);
    return false;
}

DbResult CheckDays(Connection& c, std::string_view table, std::string_view keyColumn) {
    const std::string key(keyColumn);
    // SQLite's date() with a modifier gives back only the ISO text of a real day
    // unchanged: it moves 2027-02-30 to 2027-03-02 and reads no other form of a day.
    const std::string where = c.Kind() == DatabaseKind::SQLite
                                  ? " WHERE period_start IS NULL OR typeof(period_start) <> 'text' OR "
                                    "date(period_start, '+0 days') IS NOT period_start"
                                  : " WHERE period_start IS NULL";
    DbResult bad;
    // One bad row is enough for the message. The callback lets Day() write the refusal into `bad`
    // and gives true, because false would make the SQLite query itself end as cancelled.
    DbResult r = c.Query("SELECT " + Bounded(key) + ", " + Bounded("period_start") + " FROM " + std::string(table) +
                             where + " LIMIT 1",
                         {}, [&](const Row& row) {
                             Date ignored;
                             RowReader(row, table, KeyPart(row, 0) + ", " + KeyPart(row, 1), bad)
                                 .Day(1, "period_start", ignored);
                             return true;
                         });
    // `bad` goes first: the query succeeds even when it finds a bad row, so `r` tells only of a
    // failure to run it.
    if (!bad) return bad;
    return r;
}

}  // namespace tarnwick::data::detail

// SPDX-License-Identifier: MIT
#pragma once
// The checks of what the plant database's rows hold: a value a plan cannot hold is
// refused with a message naming the table, the row's key and the column, as the
// plan's own entry fields would refuse it; a value the plan holds only rounded to its
// two decimals is said.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "connection.h"
#include "planfile/carried_text.h"

namespace tarnwick::data::detail {

// The longest name or ID a plan holds, in UTF-16 code units.
inline constexpr size_t kLongestText = kMaxCarriedText;
// UTF-8 bytes beyond which a text surely is longer, told without converting it.
inline constexpr size_t kLongestTextBytes = 4 * (kLongestText + 1);

// "Table ingredients, key (P1, M7), column amount_per_unit"
std::string Where(std::string_view table, const std::string& key, std::string_view column);
// One part of a row's key as the row holds it: its text (a long one cut short), or NULL.
std::string KeyPart(const Row& row, int column);
std::string ShownKey(std::string_view text);
std::string Quoted(std::string_view text);

// The column in SQL, cut one character past the longest text a plan holds, so that a
// huge text never reaches this program whole: the cut one is still refused.
std::string Bounded(std::string_view column);

// The values of one load that a plan holds only rounded: the first are named, the
// others counted, so that a bill of materials of a million rounded amounts says so
// in a few lines.
class RoundingNotes {
public:
    void Add(const std::string& where, double value, const std::string& held);
    void AppendTo(std::vector<std::string>& warnings) const;

private:
    static constexpr size_t kNamed = 20;
    std::vector<std::string> named_;
    int64_t others_ = 0;
};

// What a plan makes of a price, cost or amount read as `number` (`text`: as the row
// held it, needed only for a NaN: SQLite makes a text of a number only when asked). Held: `value` is it. Rounded: `value` is it, and `said` what the plan
// file's two decimals make of it. Refused: `said` is why, for it is no finite number
// of 0 or more (the entry fields take no sign) that fits a 32-bit float, or, with
// `needed` (an amount a production needs), the two decimals make it 0.
enum class AmountFate { Held, Rounded, Refused };
AmountFate CheckAmount(double number, std::string_view text, bool needed, float& value, std::string& said);

// The reads of one row's values, each refusing what a plan cannot hold.
class RowReader {
public:
    RowReader(const Row& row, std::string_view table, std::string key, DbResult& failure,
              RoundingNotes* notes = nullptr)
        : row_(row), table_(table), key_(std::move(key)), failure_(failure), notes_(notes) {}

    bool Amount(int column, std::string_view name, float& value) { return ReadAmount(column, name, false, value); }
    // An amount that a production needs of a material.
    bool NeededAmount(int column, std::string_view name, float& value) { return ReadAmount(column, name, true, value); }
    bool Count(int column, std::string_view name, uint16_t& value);
    bool Real(int column, std::string_view name, double& value);
    // A name or an ID, at most as long as a plan holds.
    bool Name(int column, std::string_view name, Text& value);
    bool Day(int column, std::string_view name, Date& value);
    bool Fail(std::string_view column, const std::string& what);

private:
    bool ReadAmount(int column, std::string_view name, bool needed, float& value);
    bool Number(int column, std::string_view name, double& value);

    const Row& row_;
    std::string_view table_;
    std::string key_;
    DbResult& failure_;
    RoundingNotes* notes_;
};

// Fails naming a row of `table` whose period_start is not a day: none at all, or on
// SQLite, which keeps days as text, anything but the ISO text of a real day. Without
// this such a row would drop out of every period unseen. `keyColumn` names the row.
DbResult CheckDays(Connection& c, std::string_view table, std::string_view keyColumn);

}  // namespace tarnwick::data::detail

// SPDX-License-Identifier: MIT
#pragma once
// Calendar days of the plant database: `period_start` and the dates asked for.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick::data {

// A calendar day (proleptic Gregorian, years 1 to 9999).
struct Date {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    auto operator<=>(const Date&) const = default;
    bool Valid() const;
};

// "YYYY-MM-DD" (exactly that form, a real day) into `date`; false otherwise.
bool ParseIsoDate(std::string_view text, Date& date);
std::string FormatIsoDate(const Date& date);
// `days` later (earlier when negative).
Date AddDays(const Date& date, int days);
// Days from `from` to `to`: negative when `to` comes first.
int64_t DaysBetween(const Date& from, const Date& to);
// Today in the local time zone.
Date Today();

}  // namespace tarnwick::data

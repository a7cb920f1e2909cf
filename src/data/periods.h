// SPDX-License-Identifier: MIT
#pragma once
// The periods of production_limits: which period a day falls in, and one period's
// minimum and maximum of each production.
#include <cstdint>
#include <unordered_map>

#include "connection.h"
#include "data/plant_database.h"
#include "row_checks.h"

namespace tarnwick::data::detail {

// The period `day` falls in: the latest period_start not after it, unless `day` is
// past the end of the last period (as long as the one before it). NotFound then.
DbResult FindPeriod(Connection& c, const Date& day, Date& periodStart);

// A production's minimum and maximum, the maximum not below the minimum, as the
// entry fields take them.
bool ReadBounds(RowReader& read, int column, uint16_t& minimum, uint16_t& maximum);

struct Limits {
    Text id;  // trimmed, as the row spells it
    uint16_t minimum = 0;
    uint16_t maximum = 0;
};

// The production_limits rows of one period, by folded ID.
DbResult ReadLimits(Connection& c, const Date& period, std::unordered_map<Text, Limits>& limits);

}  // namespace tarnwick::data::detail

// SPDX-License-Identifier: MIT
#include "schema_sql.h"

namespace tarnwick::data::detail {

// Built on the first call and kept until the program ends, so callers may hold the reference. C++
// makes that first call thread-safe. The views point at string literals, so nothing here owns or
// frees text.
const std::vector<TableColumns>& DocumentedTables() {
    static const std::vector<TableColumns> tables{
        {"materials", {"id", "name", "price"}},
        {"productions", {"id", "name", "price", "cost"}},
        {"ingredients", {"production_id", "material_id", "amount_per_unit"}},
        {"material_stock", {"material_id", "period_start", "available"}},
        {"production_limits", {"production_id", "period_start", "minimum", "maximum"}},
        {"production_history", {"production_id", "period_start", "made", "price", "cost"}},
        {"planned_production",
         {"plan_name", "period_start", "production_id", "number_to_make", "total_profit", "published_at"}},
    };
    return tables;
}

}  // namespace tarnwick::data::detail

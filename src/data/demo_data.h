// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <vector>

#include "data/plant_database.h"

namespace tarnwick::data::detail {

// The rows that `db init --demo` writes, drawn from a fresh copy of the plan's random
// source, so that the same `today` always gives the same rows.
struct DemoData {
    struct MaterialRow { std::string id, name; double price; };
    struct ProductionRow { std::string id, name; double price, cost; };
    struct IngredientRow { std::string productionId, materialId; double amountPerUnit; };
    struct StockRow { std::string materialId; Date periodStart; double available; };
    struct LimitsRow { std::string productionId; Date periodStart; int minimum, maximum; };
    struct HistoryRow { std::string productionId; Date periodStart; double made, price, cost; };

    std::vector<MaterialRow> materials;
    std::vector<ProductionRow> productions;
    std::vector<IngredientRow> ingredients;
    std::vector<StockRow> stock;
    std::vector<LimitsRow> limits;
    std::vector<HistoryRow> history;
};

// The Monday that starts the week of `day`.
Date WeekStart(const Date& day);

// The demo plan's 15 materials and 10 productions; stock and limits for the 4 weeks
// before `today`'s week, that week and the 4 after; 52 weeks of history before it.
DemoData MakeDemoData(const Date& today);

}  // namespace tarnwick::data::detail

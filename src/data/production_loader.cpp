// SPDX-License-Identifier: MIT
// LoadProduction: one production's master data for Add Production.
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "database_session.h"
#include "periods.h"
#include "row_checks.h"

namespace tarnwick::data {

namespace {

// Sorts by name without regard to ASCII case; materials of equal name keep the order in which the
// query gave them. Each pointer is released to `Add`, and a return of 0 is taken to mean that the
// material is already in the list. `twice` is only ever set, so the caller must start it at false.
void AddIngredientsInNameOrder(Production& production, std::vector<std::unique_ptr<Material>>& ingredients,
                               bool& twice) {
    std::stable_sort(ingredients.begin(), ingredients.end(), [](const auto& a, const auto& b) {
        return CompareIgnoringAsciiCase(a->name, b->name) < 0;
    });
    for (auto& m : ingredients)
        if (production.ingredients.Add(m.release()) == 0) twice = true;
    ingredients.clear();
    ingredients.shrink_to_fit();
}

}  // namespace

// Reads the production's row, then the limits and stock of the period if a day is given, then the
// ingredients, all within one `InTransaction` call. The values are gathered in locals, and
// `production` is not touched until every query has succeeded.
DbResult PlantDatabase::LoadProduction(TextView id, const Date* day, Production& production,
                                       ProductionDetails& details) {
    details = ProductionDetails();
    Connection* c = nullptr;
    // The limits and stock tables are named only when a day is given, the one case in which they
    // are queried.
    if (DbResult r = day ? state_->Start(c, {"materials", "productions", "ingredients", "material_stock",
                                             "production_limits"})
                         : state_->Start(c, {"materials", "productions", "ingredients"});
        !r)
        return r;
    const DatabaseKind kind = c->Kind();
    const std::string idText = ToUtf8(Trimmed(id));
    return detail::InTransaction(*c, false, [&]() -> DbResult {
        DbResult bad;
        detail::RoundingNotes rounded;
        // Counts the rows instead of taking the first, so that IDs such as "p1" and "P1", which
        // count as one, are noticed and not picked from at random.
        int found = 0;
        Text foundId, name;
        float price = 0, cost = 0;
        // The cast in `$1::text` gives the parameter its type, since the PostgreSQL connection
        // prepares statements without naming any.
        DbResult r = c->Query("SELECT " + detail::Bounded("id") + ", " + detail::Bounded("name") +
                                  ", price, cost FROM productions WHERE " + detail::SameId(kind, "id", "$1::text"),
                              {SqlValue::OfText(idText)}, [&](const Row& row) {
                                  RowReader read(row, "productions", KeyPart(row, 0), bad, &rounded);
                                  ++found;
                                  return read.Name(0, "id", foundId) && read.Name(1, "name", name) &&
                                         read.Amount(2, "price", price) && read.Amount(3, "cost", cost);
                              });
        // `bad` has to be tested before `r`. A row reader that finds a bad value returns false,
        // which the PostgreSQL connection reports as a plain "Cancelled."; the message that names
        // the table and key is in `bad`. The same order follows each query below.
        if (!bad) return bad;
        if (!r) return r;
        if (found == 0) return DbResult::Failure("The database has no production " + idText + ".", DbCode::NotFound);
        if (found > 1)
            return DbResult::Failure("Table productions has two rows for production " + idText +
                                     " (IDs differing only in the case of A-Z are one).");

        // Stock by folded material ID, so that spellings differing only in case meet. It stays
        // empty when no day is given or no period is found.
        std::unordered_map<Text, float> stock;
        uint16_t minimum = 0, maximum = 0;
        if (day) {
            Date period;
            r = detail::FindPeriod(*c, *day, period);
            // A day before the first period is no failure: the master data is still loaded, only
            // without limits and stock.
            if (!r && r.code != DbCode::NotFound) return r;
            if (r) {
                const std::string periodText = FormatIsoDate(period);
                r = c->Query("SELECT minimum, maximum FROM production_limits WHERE " +
                                 detail::SameId(kind, "production_id", "$1::text") + " AND period_start = $2::date",
                             {SqlValue::OfText(idText), SqlValue::OfText(periodText)}, [&](const Row& row) {
                                 RowReader read(row, "production_limits", detail::ShownKey(idText) + ", " + periodText,
                                                bad);
                                 // Reached only if the period offers this production. Otherwise
                                 // `hasLimits` stays false, yet the stock of the period is still
                                 // read below.
                                 details.hasLimits = true;
                                 details.periodStart = period;
                                 return detail::ReadBounds(read, 0, minimum, maximum);
                             });
                if (!bad) return bad;
                if (!r) return r;
                if (r = detail::CheckDays(*c, "material_stock", "material_id"); !r) return r;
                // Reads the stock of every material in the period; the ingredient query below
                // picks out what it needs through the map.
                r = c->Query("SELECT " + detail::Bounded("material_id") +
                                 ", available FROM material_stock WHERE period_start = $1::date",
                             {SqlValue::OfText(periodText)}, [&](const Row& row) {
                                 RowReader read(row, "material_stock", KeyPart(row, 0) + ", " + periodText, bad,
                                                &rounded);
                                 if (row.IsNull(0)) return read.Fail("material_id", "it has no value.");
                                 float available = 0;
                                 if (!read.Amount(1, "available", available)) return false;
                                 stock[detail::FoldedId(row.Text(0))] = available;
                                 return true;
                             });
                if (!bad) return bad;
                if (!r) return r;
            }
        }

        std::vector<std::unique_ptr<Material>> ingredients;
        // The LEFT JOIN keeps an ingredient whose material is missing, with NULL in the `m`
        // columns, so that it can be reported. An inner join would silently drop it and the
        // production would look cheaper in materials than it is.
        r = c->Query("SELECT " + detail::Bounded("i.material_id") + ", " + detail::Bounded("m.id") + ", " +
                         detail::Bounded("m.name") + ", m.price, i.amount_per_unit FROM ingredients i "
                         "LEFT JOIN materials m ON " +
                         detail::SameId(kind, "m.id", "i.material_id") + " WHERE " +
                         detail::SameId(kind, "i.production_id", "$1::text"),
                     {SqlValue::OfText(idText)}, [&](const Row& row) {
                         const std::string key = detail::ShownKey(idText) + ", " + KeyPart(row, 0);
                         RowReader read(row, "ingredients", key, bad, &rounded);
                         // Comes before the test of column 1: an empty `material_id` matches no
                         // material either, and would otherwise be reported as one missing from
                         // the materials table.
                         if (row.IsNull(0)) return read.Fail("material_id", "it has no value.");
                         if (row.IsNull(1)) {
                             bad = DbResult::Failure("Table ingredients, key (" + key + "): material " +
                                                     KeyPart(row, 0) + " is not in table materials.");
                             return false;
                         }
                         auto m = std::make_unique<Material>();
                         if (!read.NeededAmount(4, "amount_per_unit", m->amountPerUnit)) return false;
                         // A second reader over the same row, so that a bad name or price is
                         // reported against table materials and the material's own key, not
                         // against ingredients.
                         RowReader master(row, "materials", KeyPart(row, 1), bad, &rounded);
                         if (!master.Name(1, "id", m->id) || !master.Name(2, "name", m->name) ||
                             !master.Amount(3, "price", m->price))
                             return false;
                         // A material without a stock row keeps the `available` of a new Material.
                         if (auto s = stock.find(detail::FoldedId(row.Text(1))); s != stock.end())
                             m->available = s->second;
                         ingredients.push_back(std::move(m));
                         return true;
                     });
        if (!bad) return bad;
        if (!r) return r;
        // Old ingredients go first, so that a production that is loaded again does not mix two
        // sets.
        production.ingredients.Clear();
        production.id = foundId;
        production.name = name;
        Trim(production.id);
        Trim(production.name);
        production.price = price;
        production.cost = cost;
        // Without a limits row, the minimum and maximum that the caller had in `production` stay
        // as they were.
        if (details.hasLimits) {
            production.minimum = minimum;
            production.maximum = maximum;
        }
        // Two rows for one material, say "M1" and "m1", both pass the query and show up only when
        // the second is added.
        bool twice = false;
        AddIngredientsInNameOrder(production, ingredients, twice);
        if (twice)
            return DbResult::Failure("Table ingredients lists one material twice for production " + idText +
                                     " (IDs differing only in the case of A-Z are one).");
        // Rounding notes reach the caller only when the load succeeds; a failure carries its one
        // message alone.
        rounded.AppendTo(details.warnings);
        return DbResult::Success();
    });
}

}  // namespace tarnwick::data

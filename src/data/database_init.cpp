// SPDX-License-Identifier: MIT
// Init: the documented tables in a database without any, empty or with the demo rows.
#include "database_session.h"
#include "demo_data.h"
#include "schema_check.h"
#include "schema_sql.h"

namespace tarnwick::data {

// Creates the schema in a database that has none of the documented tables and, when `demo` is set,
// fills it with generated rows. Start hands over the connection, then one write transaction holds
// the table check, the schema script and the inserts. The lambda's result decides how it ends:
// success commits, while a failed statement, a cancel or tables already present come back as a
// failed result and roll everything back.
DbResult PlantDatabase::Init(bool demo, const Date& today) {
    Connection* c = nullptr;
    if (DbResult r = state_->Start(c); !r) return r;
    // `today` matters only for demo rows. WeekStart uses its month less one as an array index, so
    // a month of 0 would read outside the array.
    if (demo && !today.Valid()) return DbResult::Failure("The date of today is not a valid day.");
    const detail::Session& session = *state_;
    return detail::InTransaction(*c, true, [&]() -> DbResult {
        DatabaseSummary summary;
        if (DbResult r = detail::FindTables(*c, summary); !r) return r;
        // A full set and a partial set get different messages but the same AlreadyExists code.
        // Both leave before the script runs, which is what makes "nothing was changed" true.
        if (summary.tablesFound.size() == detail::DocumentedTables().size())
            return DbResult::Failure("The database already has the tables; nothing was changed.", DbCode::AlreadyExists);
        if (!summary.tablesFound.empty()) {
            std::string found;
            for (const std::string& t : summary.tablesFound) found += (found.empty() ? "" : ", ") + t;
            return DbResult::Failure("The database already has some of the tables (" + found +
                                         "); db init creates them only in a database without any. Nothing was changed.",
                                     DbCode::AlreadyExists);
        }
        session.Report("Creating the tables", 0);
        if (session.cancelled) return detail::Cancelled();
        if (DbResult r = c->ExecuteScript(detail::SchemaSql()); !r) return r;
        // Success here still goes through the commit, so the empty tables stay.
        if (!demo) return DbResult::Success();
        const detail::DemoData data = detail::MakeDemoData(today);
        using V = SqlValue;
        int64_t written = 0;
        // Looks at the flag before each row, so a cancel between two statements stops the run
        // there and the rows already sent are rolled back.
        auto insert = [&](const char* sql, std::vector<SqlValue> values) {
            if (session.cancelled) return detail::Cancelled();
            // Reports at rows 256, 512 and so on, counted across all the loops below, just before
            // that row is sent.
            if (++written % 256 == 0) session.Report("Writing demo data", written);
            return c->Execute(sql, values);
        };
        for (const auto& m : data.materials)
            if (DbResult r = insert("INSERT INTO materials (id, name, price) VALUES ($1, $2, $3)",
                                    {V::OfText(m.id), V::OfText(m.name), V::OfReal(m.price)});
                !r)
                return r;
        for (const auto& p : data.productions)
            if (DbResult r = insert("INSERT INTO productions (id, name, price, cost) VALUES ($1, $2, $3, $4)",
                                    {V::OfText(p.id), V::OfText(p.name), V::OfReal(p.price), V::OfReal(p.cost)});
                !r)
                return r;
        // Ingredients, stock, limits and history name their material or production by ID, so they
        // follow the two loops that write those.
        for (const auto& i : data.ingredients)
            if (DbResult r = insert(
                    "INSERT INTO ingredients (production_id, material_id, amount_per_unit) VALUES ($1, $2, $3)",
                    {V::OfText(i.productionId), V::OfText(i.materialId), V::OfReal(i.amountPerUnit)});
                !r)
                return r;
        // Nine weeks for each material, from -4 to 4 around this week: 15 materials make 135 rows.
        for (const auto& s : data.stock)
            if (DbResult r = insert(
                    "INSERT INTO material_stock (material_id, period_start, available) VALUES ($1, $2::date, $3)",
                    {V::OfText(s.materialId), V::OfText(FormatIsoDate(s.periodStart)), V::OfReal(s.available)});
                !r)
                return r;
        for (const auto& l : data.limits)
            if (DbResult r = insert("INSERT INTO production_limits (production_id, period_start, minimum, maximum) "
                                    "VALUES ($1, $2::date, $3, $4)",
                                    {V::OfText(l.productionId), V::OfText(FormatIsoDate(l.periodStart)),
                                     V::OfInteger(l.minimum), V::OfInteger(l.maximum)});
                !r)
                return r;
        for (const auto& h : data.history)
            if (DbResult r = insert("INSERT INTO production_history (production_id, period_start, made, price, cost) "
                                    "VALUES ($1, $2::date, $3, $4, $5)",
                                    {V::OfText(h.productionId), V::OfText(FormatIsoDate(h.periodStart)),
                                     V::OfReal(h.made), V::OfReal(h.price), V::OfReal(h.cost)});
                !r)
                return r;
        return DbResult::Success();
    });
}

}  // namespace tarnwick::data

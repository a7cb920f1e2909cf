// SPDX-License-Identifier: MIT
// LoadPlan: a period's plan read whole from the plant database, in steps that each
// read one table once. The bill of materials (ingredients) is the big read: it may
// hold millions of rows, so its rows are matched by their text before any is
// converted, and a message is made only for a row that needs one.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>

#include "database_session.h"
#include "periods.h"
#include "row_checks.h"
#include "text/number.h"

namespace tarnwick::data {

namespace {

// Builds one period's plan by reading the tables in turn and joining them in memory. The steps run
// in a fixed order, since each needs what earlier ones left in the PlanLoad: the limits say which
// productions to keep, productions and materials must be in their maps before ingredient rows can
// point at them, and stock is taken only for materials marked as used. Assemble then hands the
// finished objects to the plan. The first failure ends the load, and LoadPlan empties the plan
// again, so a caller gets a whole plan or none.
constexpr int64_t kProgressEvery = 65536;

// One row of materials, kept whether needed or not, since only the ingredient rows tell which are.
// The price stays as read until CheckPrice fills heldPrice; `used` and `stocked` are set by later
// steps, and `available` stays 0 without a stock row.
struct MaterialRow {
    Text id;
    Text name;
    double price = 0;
    bool hasPrice = false;
    std::string priceText;  // only where `price` is not a number
    bool priceChecked = false;
    float heldPrice = 0;  // once checked
    std::string rawId;
    bool used = false;
    // Set where a second row folds to the same ID; it becomes a failure only once an ingredient
    // needs the material.
    bool twice = false;
    float available = 0;
    bool stocked = false;
    uint32_t rank = 0;  // place in name order among the materials
};

// The plan's order of materials: by name, then by ID.
bool InNameOrder(const MaterialRow* a, const MaterialRow* b) {
    const int byName = CompareIgnoringAsciiCase(a->name, b->name);
    return byName != 0 ? byName < 0 : CompareIgnoringAsciiCase(a->id, b->id) < 0;
}

// A material's price, read with the whole table, checked once a plan needs it.
DbResult CheckPrice(MaterialRow& m, detail::RoundingNotes& notes) {
    // A price is checked once however many productions use the material, so a rounding is noted
    // once too.
    if (m.priceChecked) return DbResult::Success();
    const std::string where = detail::Where("materials", detail::ShownKey(m.rawId), "price");
    if (!m.hasPrice) return DbResult::Failure(where + ": it has no value.");
    std::string said;
    switch (detail::CheckAmount(m.price, m.priceText, false, m.heldPrice, said)) {
    case detail::AmountFate::Held: break;
    case detail::AmountFate::Rounded: notes.Add(where, m.price, said); break;
    case detail::AmountFate::Refused: return DbResult::Failure(where + ": " + said);
    }
    m.priceChecked = true;
    return DbResult::Success();
}

// Lets the map be searched with a string_view straight from the row, with no std::string built for
// each lookup. That takes is_transparent here together with the transparent std::equal_to<> in the
// map's type.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// The name Bread with minimum 5 and maximum 20 gives Bread[5,20]. The name must be trimmed and
// both bounds set before this is called.
Text LabelOf(const Production& p) {
    return p.name + u'[' + FormatCount(p.minimum) + u',' + FormatCount(p.maximum) + u']';
}

// One load: what each step has read so far. What the plan does not own yet is
// owned here, so that a failure at any step frees it.
class PlanLoad {
public:
    PlanLoad(Connection& c, const detail::Session& session, LoadReport& report)
        : c_(c), session_(session), report_(report) {}

    DbResult Run(const Date& day, const std::vector<Text>& onlyIds, Plan& plan);

private:
    // A production of the period with the ingredients it collects, each with its
    // material's place in name order, so that they reach its list already ordered, as
    // the list takes them fastest.
    struct Pending {
        std::unique_ptr<Production> production;
        // The row pointers lead into materials_: an unordered_map keeps its elements in place as
        // it grows, so they stay valid for the whole load.
        std::vector<std::pair<const MaterialRow*, std::unique_ptr<Material>>> ingredients;
    };

    // Reports the step first and looks at the cancel flag second, so a cancel made from within the
    // progress call already stops the load here.
    DbResult Stage(std::string_view stage, int64_t rows = 0) const {
        session_.Report(stage, rows);
        return session_.cancelled ? detail::Cancelled() : DbResult::Success();
    }
    DbResult ChooseProductions(const std::vector<Text>& onlyIds);
    DbResult ReadProductions();
    DbResult ReadMaterials();
    DbResult ReadIngredients();
    DbResult ReadStock();
    DbResult Assemble(Plan& plan);

    Connection& c_;
    const detail::Session& session_;
    LoadReport& report_;
    std::string periodText_;
    std::unordered_map<Text, detail::Limits> limits_;
    std::unordered_map<Text, Pending> productions_;
    std::unordered_map<Text, MaterialRow> materials_;
    int64_t ingredientRows_ = 0;
    DbResult bad_;  // a row that the plan cannot take
    detail::RoundingNotes rounded_;
};

DbResult PlanLoad::Run(const Date& day, const std::vector<Text>& onlyIds, Plan& plan) {
    if (DbResult r = Stage("Finding the period"); !r) return r;
    Date period;
    if (DbResult r = detail::FindPeriod(c_, day, period); !r) return r;
    report_.periodStart = period;
    // Serves the messages of later steps and is the parameter of the stock query, so it must be
    // set before they run.
    periodText_ = FormatIsoDate(period);
    if (DbResult r = detail::ReadLimits(c_, period, limits_); !r) return r;
    if (DbResult r = ChooseProductions(onlyIds); !r) return r;
    if (DbResult r = ReadProductions(); !r) return r;
    if (DbResult r = ReadMaterials(); !r) return r;
    if (DbResult r = ReadIngredients(); !r) return r;
    if (DbResult r = ReadStock(); !r) return r;
    return Assemble(plan);
}

// Only the productions asked for, when some are.
DbResult PlanLoad::ChooseProductions(const std::vector<Text>& onlyIds) {
    if (onlyIds.empty()) return DbResult::Success();
    std::unordered_map<Text, detail::Limits> chosen;
    for (const Text& id : onlyIds) {
        Text key = detail::FoldedId(id);
        auto found = limits_.find(key);
        if (found == limits_.end()) {
            // An ID asked for twice was moved out of limits_ the first time, so it is looked for
            // among the chosen before being called missing: of A1 and a1, the second is passed
            // over.
            if (chosen.count(key)) continue;
            return DbResult::Failure("Production " + ToUtf8(Trimmed(id)) + " is not offered in the period " +
                                         periodText_ + " (it has no production_limits row there).",
                                     DbCode::NotFound);
        }
        // extract moves the map node itself, leaving in limits_ just what was not asked for; that
        // is dropped when `chosen` takes its place.
        chosen.insert(limits_.extract(found));
    }
    limits_ = std::move(chosen);
    return DbResult::Success();
}

DbResult PlanLoad::ReadProductions() {
    if (DbResult r = Stage("Reading productions"); !r) return r;
    DbResult r = c_.Query("SELECT " + detail::Bounded("id") + ", " + detail::Bounded("name") +
                              ", price, cost FROM productions",
                          {}, [&](const Row& row) {
        RowReader read(row, "productions", KeyPart(row, 0), bad_, &rounded_);
        Text key = detail::FoldedId(row.Text(0));
        auto found = limits_.find(key);
        // Rows outside the period end here, before their price and cost are converted, so a bad
        // amount in one of them does not stop the load.
        if (found == limits_.end()) {
            // A row without an ID may be any production's.
            if (row.IsNull(0)) return read.Fail("id", "it has no value.");
            return true;
        }
        auto p = std::make_unique<Production>();
        if (!read.Name(0, "id", p->id) || !read.Name(1, "name", p->name) || !read.Amount(2, "price", p->price) ||
            !read.Amount(3, "cost", p->cost))
            return false;
        Trim(p->id);
        Trim(p->name);
        p->minimum = found->second.minimum;
        p->maximum = found->second.maximum;
        p->label = LabelOf(*p);
        if (!productions_.emplace(std::move(key), Pending{std::move(p), {}}).second) {
            bad_ = DbResult::Failure("Table productions has two rows for production " + KeyPart(row, 0) +
                                     " (IDs differing only in the case of A-Z are one).");
            return false;
        }
        return true;
    });
    if (!bad_) return bad_;
    if (!r) return r;
    // The rows cannot show what is absent, so the limits are gone through once more: each must
    // have got its production.
    for (const auto& [key, l] : limits_)
        if (!productions_.count(key))
            return DbResult::Failure("Table production_limits, key (" + ToUtf8(l.id) + ", " + periodText_ +
                                     "): production " + ToUtf8(l.id) + " is not in table productions.");
    return DbResult::Success();
}

// Reads the whole table, since which materials are needed is not known yet. An ID or name that
// cannot be taken stops the load even for an unused material, while a bad price waits for
// CheckPrice.
DbResult PlanLoad::ReadMaterials() {
    if (DbResult r = Stage("Reading materials"); !r) return r;
    DbResult r = c_.Query("SELECT " + detail::Bounded("id") + ", " + detail::Bounded("name") + ", price FROM materials",
                          {}, [&](const Row& row) {
                              MaterialRow m;
                              m.rawId = row.Text(0);
                              RowReader read(row, "materials", KeyPart(row, 0), bad_);
                              if (!read.Name(0, "id", m.id) || !read.Name(1, "name", m.name)) return false;
                              Trim(m.id);
                              Trim(m.name);
                              // Checked once a production of the period needs the material.
                              m.hasPrice = !row.IsNull(2);
                              // NaN marks a price that is there but is no number; its text is kept
                              // for CheckAmount, which is given both.
                              if (m.hasPrice && !row.Number(2, m.price)) m.price = std::nan("");
                              if (std::isnan(m.price)) m.priceText = row.Text(2);
                              auto [at, added] = materials_.emplace(detail::FoldedId(row.Text(0)), std::move(m));
                              if (!added) at->second.twice = true;
                              return true;
                          });
    if (!bad_) return bad_;
    if (!r) return r;
    std::vector<MaterialRow*> byName;
    for (auto& [key, m] : materials_) byName.push_back(&m);
    std::sort(byName.begin(), byName.end(), InNameOrder);
    // Ranks are given once the map is complete. Sorting a production's ingredients then compares
    // two integers instead of two names: Butter, Flour and Salt get 0, 1 and 2.
    for (size_t i = 0; i < byName.size(); ++i) byName[i]->rank = static_cast<uint32_t>(i);
    return DbResult::Success();
}

// The bill of materials in one pass over the table.
DbResult PlanLoad::ReadIngredients() {
    if (DbResult r = Stage("Reading ingredients"); !r) return r;
    // Materials already found and checked, by the exact bytes of the ID. FLOUR and flour get an
    // entry each, both leading to the same row, so the folding and the checks below run once per
    // spelling.
    std::unordered_map<std::string, MaterialRow*, TextHash, std::equal_to<>> materialByRawId;
    std::string lastProductionRaw;
    Pending* lastProduction = nullptr;
    // Needed apart from lastProductionRaw: that starts out empty, so an empty ID in the first row
    // would otherwise pass for one already looked up.
    bool haveLast = false;  // rows of one production mostly come together
    int64_t& rows = ingredientRows_;
    DbResult r = c_.QueryMany("SELECT production_id, material_id, amount_per_unit FROM ingredients", [&](const Row& row) {
        // The first report comes at row 65,536 and the next at 131,072; the cancel flag is read at
        // every row.
        if (++rows % kProgressEvery == 0) session_.Report("Reading ingredients", rows);
        if (session_.cancelled.load(std::memory_order_relaxed)) return false;
        auto key = [&] { return KeyPart(row, 0) + ", " + KeyPart(row, 1); };
        const std::string_view productionRaw = row.Text(0);
        // A row without a production may be any production's: it is never passed over.
        if (productionRaw.empty() && row.IsNull(0))
            return RowReader(row, "ingredients", key(), bad_).Fail("production_id", "it has no value.");
        // Rows for P1, P1, P2 cost two searches, not three. Another row order gives the same
        // result, only slower. A miss is remembered too, as a null pointer, so a run of rows for a
        // production outside the plan is passed over with one text comparison each.
        if (!haveLast || productionRaw != lastProductionRaw) {
            // An ID longer than a plan holds is no production's of the plan.
            auto found = productionRaw.size() > detail::kLongestTextBytes
                             ? productions_.end()
                             : productions_.find(detail::FoldedId(productionRaw));
            lastProduction = found == productions_.end() ? nullptr : &found->second;
            lastProductionRaw = productionRaw;
            haveLast = true;
        }
        if (!lastProduction) return true;
        const std::string_view materialRaw = row.Text(1);
        MaterialRow* material = nullptr;
        // A NULL and an empty ID both read as empty text, so a NULL must not be served from an
        // entry that a row with an empty ID made; it goes on to the failure below.
        if (auto cached = materialByRawId.find(materialRaw);
            cached != materialByRawId.end() && (!materialRaw.empty() || !row.IsNull(1))) {
            material = cached->second;
        } else {
            if (row.IsNull(1)) return RowReader(row, "ingredients", key(), bad_).Fail("material_id", "it has no value.");
            auto found = materialRaw.size() > detail::kLongestTextBytes ? materials_.end()
                                                                        : materials_.find(detail::FoldedId(materialRaw));
            if (found == materials_.end()) {
                bad_ = DbResult::Failure("Table ingredients, key (" + key() + "): material " + KeyPart(row, 1) +
                                         " is not in table materials.");
                return false;
            }
            material = &found->second;
            if (material->twice) {
                bad_ = DbResult::Failure("Table materials has two rows for material " + KeyPart(row, 1) +
                                         " (IDs differing only in the case of A-Z are one).");
                return false;
            }
            if (DbResult checked = CheckPrice(*material, rounded_); !checked) {
                bad_ = checked;
                return false;
            }
            // Entered after the checks, so a later hit needs none of them again.
            materialByRawId.emplace(std::string(materialRaw), material);
        }
        auto ingredient = std::make_unique<Material>();
        double number = 0;
        if (!row.Number(2, number))
            return RowReader(row, "ingredients", key(), bad_).NeededAmount(2, "amount_per_unit", ingredient->amountPerUnit);
        std::string said;
        switch (detail::CheckAmount(number, std::isnan(number) ? row.Text(2) : std::string_view(), true,
                                    ingredient->amountPerUnit, said)) {
        case detail::AmountFate::Held: break;
        case detail::AmountFate::Rounded:
            rounded_.Add(detail::Where("ingredients", key(), "amount_per_unit"), number, said);
            break;
        case detail::AmountFate::Refused:
            bad_ = DbResult::Failure(detail::Where("ingredients", key(), "amount_per_unit") + ": " + said);
            return false;
        }
        // Each production gets its own Material, filled from the shared row, as the amount differs
        // from one to the next. `available` waits for Assemble, because the stock has not been
        // read yet.
        ingredient->id = material->id;
        ingredient->name = material->name;
        ingredient->price = material->heldPrice;
        material->used = true;
        lastProduction->ingredients.emplace_back(material, std::move(ingredient));
        return true;
    });
    if (!bad_) return bad_;
    if (!r) return r;
    // Counts the rows of the whole table, including those passed over for productions outside the
    // plan.
    report_.ingredients = rows;
    return DbResult::Success();
}

// The period's stock of the materials that the plan needs.
DbResult PlanLoad::ReadStock() {
    session_.Report("Reading stock", ingredientRows_);
    if (DbResult r = detail::CheckDays(c_, "material_stock", "material_id"); !r) return r;
    DbResult r = c_.Query("SELECT " + detail::Bounded("material_id") +
                              ", available FROM material_stock WHERE period_start = $1::date",
                          {SqlValue::OfText(periodText_)}, [&](const Row& row) {
                              RowReader read(row, "material_stock", KeyPart(row, 0) + ", " + periodText_, bad_,
                                             &rounded_);
                              if (row.IsNull(0)) return read.Fail("material_id", "it has no value.");
                              auto found = materials_.find(detail::FoldedId(row.Text(0)));
                              // Stock of a material that no chosen production uses is passed over
                              // unread. ReadIngredients must have finished by now: before it,
                              // `used` is false everywhere.
                              if (found == materials_.end() || !found->second.used) return true;
                              MaterialRow& m = found->second;
                              if (m.stocked) {
                                  bad_ = DbResult::Failure("Table material_stock has two rows for material " +
                                                           KeyPart(row, 0) + " in the period " + periodText_ + ".");
                                  return false;
                              }
                              // `stocked` tells a row saying 0 from no row at all: the first is
                              // taken as it is, the second brings a warning in Assemble. It also
                              // catches a second row for one material.
                              m.stocked = read.Amount(1, "available", m.available);
                              return m.stocked;
                          });
    if (!bad_) return bad_;
    return r;
}

// The plan: its materials and its productions, each list in the name order it keeps.
DbResult PlanLoad::Assemble(Plan& plan) {
    std::vector<const MaterialRow*> needed;
    for (const auto& [key, m] : materials_)
        if (m.used) needed.push_back(&m);
    std::sort(needed.begin(), needed.end(), InNameOrder);
    for (const MaterialRow* m : needed) {
        if (!m->stocked)
            report_.warnings.push_back("Material " + ToUtf8(m->id) + " has no stock row for the period " + periodText_ +
                                       "; it is taken as available 0.");
        auto planMaterial = std::make_unique<Material>();
        planMaterial->id = m->id;
        planMaterial->name = m->name;
        planMaterial->price = m->heldPrice;
        planMaterial->available = m->available;
        plan.materials.Add(planMaterial.release());
    }

    std::vector<Pending*> ordered;
    for (auto& [key, pending] : productions_) ordered.push_back(&pending);
    std::sort(ordered.begin(), ordered.end(), [](const Pending* a, const Pending* b) {
        return CompareIgnoringAsciiCase(a->production->name, b->production->name) < 0;
    });
    std::string twiceIn;
    for (Pending* pending : ordered) {
        auto& ingredients = pending->ingredients;
        std::sort(ingredients.begin(), ingredients.end(),
                  [](const auto& a, const auto& b) { return a.first->rank < b.first->rank; });
        bool twice = false;
        for (auto& [material, ingredient] : ingredients) {
            ingredient->available = material->available;
            // Zero from Add is taken to mean that the list has this material already, as when
            // Flour is listed twice. The loop goes on, and the failure returned after it names the
            // first such production in name order.
            if (pending->production->ingredients.Add(ingredient.release()) == 0) twice = true;
        }
        // Gives back each working list as soon as it is used up, so that they do not all stand
        // beside the finished plan.
        ingredients.clear();
        ingredients.shrink_to_fit();
        if (twice && twiceIn.empty()) twiceIn = ToUtf8(pending->production->id);
        plan.productions.Add(pending->production.release());
    }
    if (!twiceIn.empty())
        return DbResult::Failure("Table ingredients lists one material twice for production " + twiceIn +
                                 " (IDs differing only in the case of A-Z are one).");
    // Rounding notes reach the report only when the load succeeds, after the warnings about
    // missing stock.
    rounded_.AppendTo(report_.warnings);
    report_.productions = plan.productions.count;
    report_.materials = plan.materials.count;
    session_.Report("Done", ingredientRows_);
    return DbResult::Success();
}

}  // namespace

DbResult PlantDatabase::LoadPlan(const Date& day, const std::vector<Text>& onlyIds, Plan& plan, LoadReport& report) {
    // Emptied before anything can fail, so a plan from an earlier call is not left beside the new
    // report.
    plan.productions.Clear();
    plan.materials.Clear();
    report = LoadReport();
    Connection* c = nullptr;
    if (DbResult r = state_->Start(c, {"materials", "productions", "ingredients", "material_stock", "production_limits"});
        !r)
        return r;
    // The PlanLoad lives for this one call: its maps and what they still own are freed when it
    // ends, whatever the outcome.
    DbResult outcome = detail::InTransaction(*c, false, [&] { return PlanLoad(*c, *state_, report).Run(day, onlyIds, plan); });
    if (!outcome) {
        // Assemble may have filled the lists before it failed.
        plan.productions.Clear();
        plan.materials.Clear();
    }
    return outcome;
}

}  // namespace tarnwick::data

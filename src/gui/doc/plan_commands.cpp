// SPDX-License-Identifier: MIT
#include "doc/plan_commands.h"

#include <type_traits>
#include <utility>

#include "doc/ctarnwickdoc.h"
#include "model/plan_copy.h"

using tarnwick::Material;
using tarnwick::Production;

namespace {

// A record that a command puts into a list or takes out of it. The first time in, a
// new record goes where Add puts it; afterwards it goes back before the record that
// followed it when it was taken out, which undo guarantees is where it stood.
template <typename Record>
class ListEntry {
public:
    // `listed` says where the record is at the start: false for a new one, which this entry owns
    // until Put, true for one that its list already holds.
    ListEntry(tarnwick::RecordList<Record>& list, Record* record, bool listed)
        : list_(list), record_(record), listed_(listed) {}
    // Two copies would both free the same record.
    ListEntry(const ListEntry&) = delete;
    ListEntry& operator=(const ListEntry&) = delete;
    ~ListEntry() {
        // Frees an added record whose step was undone and then dropped from the stack, or a
        // removed one whose step still stands. A listed record belongs to its list.
        if (!listed_) delete record_;
    }

    void Put() {
        // placed_ tells a first Put from a later one. A null following_ could not, since a record
        // taken from the end has none after it either.
        if (placed_) list_.InsertBefore(record_, following_);
        else list_.Add(record_);
        listed_ = true;
    }
    void Take() {
        // Taking the second of three records remembers the third. The pointer is still good at
        // Put: a later step that took the third out has been undone by then, and undo puts back
        // the same record, not a copy.
        following_ = list_.Unlink(record_);
        placed_ = true;
        listed_ = false;
    }

private:
    // Part of the plan or of a production; it must outlive each Put and Take, but the destructor
    // doesn't use it.
    tarnwick::RecordList<Record>& list_;
    Record* record_;
    Record* following_ = nullptr;
    bool placed_ = false;
    bool listed_;
};

// A production, or a material of the plan, put into its list or taken out of it.
template <typename Record>
class RecordEntryCommand : public QUndoCommand {
public:
    // A record to be removed is in the list already, hence `!adding` for the entry. Building the
    // command changes nothing; pushing it on the stack calls redo for the first time.
    RecordEntryCommand(CTarnwickDoc& doc, tarnwick::RecordList<Record>& list, Record* record, bool adding,
                       const QString& text, QUndoCommand* parent = nullptr)
        : QUndoCommand(text, parent), doc_(doc), record_(record), entry_(list, record, !adding), adding_(adding) {}

    void redo() override {
        if (adding_) Put(); else Take();
    }
    void undo() override {
        if (adding_) Take(); else Put();
    }

private:
    void Put() {
        entry_.Put();
        // After the list has changed, so that receivers see the plan as it is now. On removal the
        // record is still alive, held by entry_.
        Notify(true);
    }
    void Take() {
        entry_.Take();
        Notify(false);
    }
    void Notify(bool added) {
        using Kind = PlanChange::Kind;
        // Has to be decided at compile time: record_ is a pointer to one type only, and the branch
        // for the other type would not compile.
        if constexpr (std::is_same_v<Record, Production>)
            doc_.NotifyPlanChanged({added ? Kind::ProductionAdded : Kind::ProductionRemoved, record_});
        else
            doc_.NotifyPlanChanged({added ? Kind::MaterialAdded : Kind::MaterialRemoved, nullptr, record_});
    }

    CTarnwickDoc& doc_;
    // Only for the notification; entry_ decides who frees the record.
    Record* record_;
    ListEntry<Record> entry_;
    bool adding_;
};

// Does for a production's own ingredient list what RecordEntryCommand does for the plan's lists,
// but reports a change of the production. The reference to the production holds across a delete
// and its undo, because the deleting command keeps that same record alive.
class IngredientEntryCommand : public QUndoCommand {
public:
    IngredientEntryCommand(CTarnwickDoc& doc, Production& production, Material* ingredient, bool adding,
                           const QString& text, QUndoCommand* parent = nullptr)
        : QUndoCommand(text, parent),
          doc_(doc),
          production_(production),
          entry_(production.ingredients, ingredient, !adding),
          adding_(adding) {}

    void redo() override {
        if (adding_) entry_.Put(); else entry_.Take();
        Notify();
    }
    void undo() override {
        if (adding_) entry_.Take(); else entry_.Put();
        Notify();
    }

private:
    void Notify() {
        // The label does not change here, so the present one is also the previous one.
        doc_.NotifyPlanChanged({PlanChange::Kind::ProductionChanged, &production_, nullptr, production_.label});
    }

    CTarnwickDoc& doc_;
    Production& production_;
    ListEntry<Material> entry_;
    bool adding_;
};

// Swaps a value between the record and the command: redo and undo are the same step.
class ProductionValuesCommand : public QUndoCommand {
public:
    ProductionValuesCommand(CTarnwickDoc& doc, Production& production, const ProductionValues& values,
                            QUndoCommand* parent)
        : QUndoCommand(parent), doc_(doc), production_(production), values_(values) {}

    void redo() override { Swap(); }
    void undo() override { Swap(); }

private:
    // With a price of 5 and a new price of 7, redo leaves 7 in the production and 5 in the
    // command, and undo swaps them back. This relies on the stack calling redo and undo strictly
    // in turn.
    void Swap() {
        // Copied before the swap, since receivers need the label shown until now and
        // production_.label holds the new one afterwards.
        tarnwick::Text shown = production_.label;
        std::swap(production_.price, values_.price);
        std::swap(production_.cost, values_.cost);
        std::swap(production_.minimum, values_.minimum);
        std::swap(production_.maximum, values_.maximum);
        std::swap(production_.label, values_.label);
        doc_.NotifyPlanChanged({PlanChange::Kind::ProductionChanged, &production_, nullptr, shown});
    }

    CTarnwickDoc& doc_;
    Production& production_;
    // The new values while the step is undone, the old ones while it is done.
    ProductionValues values_;
};

// Swaps one amount. The ingredient is held by reference, which stays good because an ingredient
// taken out by a later step lives on in that step's command. The text shows in the menu only when
// the command has no parent.
class IngredientAmountCommand : public QUndoCommand {
public:
    IngredientAmountCommand(CTarnwickDoc& doc, Production& production, Material& ingredient, float value,
                            QUndoCommand* parent)
        : QUndoCommand(QStringLiteral("Edit Amount"), parent),
          doc_(doc),
          production_(production),
          ingredient_(ingredient),
          value_(value) {}

    void redo() override { Swap(); }
    void undo() override { Swap(); }

private:
    void Swap() {
        std::swap(ingredient_.amountPerUnit, value_);
        doc_.NotifyPlanChanged({PlanChange::Kind::ProductionChanged, &production_, nullptr, production_.label});
    }

    CTarnwickDoc& doc_;
    Production& production_;
    Material& ingredient_;
    float value_;
};

// Swaps the price or the available amount of a plan material. Ingredients with the same ID are
// records of their own and keep their values.
class MaterialValueCommand : public QUndoCommand {
public:
    MaterialValueCommand(CTarnwickDoc& doc, Material& material, MaterialField field, float value,
                         QUndoCommand* parent)
        : QUndoCommand(field == MaterialField::Price ? QStringLiteral("Edit Price")
                                                     : QStringLiteral("Edit Available Amount"),
                       parent),
          doc_(doc),
          material_(material),
          field_(field),
          value_(value) {}

    void redo() override { Swap(); }
    void undo() override { Swap(); }

private:
    void Swap() {
        // With both operands float fields, the conditional yields the field itself, not a copy, so
        // the swap reaches the record.
        std::swap(field_ == MaterialField::Price ? material_.price : material_.available, value_);
        doc_.NotifyPlanChanged({PlanChange::Kind::MaterialChanged, nullptr, &material_});
    }

    CTarnwickDoc& doc_;
    Material& material_;
    MaterialField field_;
    float value_;
};

// Children that copy into the plan materials each ingredient whose ID they lack, as the
// tree view's AddMissingMaterials does.
void AddMissingMaterialSteps(CTarnwickDoc& doc, const Production& production, QUndoCommand* parent) {
    for (const Material* ingredient = production.ingredients.head; ingredient; ingredient = ingredient->next) {
        // Looked up when the command is built, not when it runs, so the plan must not change
        // before the push. Two ingredients sharing a missing ID would both get a child, hence IDs
        // have to be unique within a production. With ingredients 7, 8 and 9 and a plan that has
        // 8, two children result.
        if (doc.plan.materials.FindById(ingredient->id)) continue;
        // The parent owns the child. The plan gets a copy because a record can be in one list
        // only, and the ingredient stays in its production.
        new RecordEntryCommand<Material>(doc, doc.plan.materials, tarnwick::CopyMaterial(*ingredient), true,
                                         QString(), parent);
    }
}

}  // namespace

QUndoCommand* NewAddProductionCommand(CTarnwickDoc& doc, std::unique_ptr<Production> production,
                                      const QString& text) {
    // The production goes in first and the materials it brings after it; undo takes them
    // out in the reverse order.
    auto* step = new QUndoCommand(text);
    // Taken before release() empties the pointer; the record itself lives on in the child built
    // next.
    const Production& added = *production;
    new RecordEntryCommand<Production>(doc, doc.plan.productions, production.release(), true, text, step);
    AddMissingMaterialSteps(doc, added, step);
    return step;
}

QUndoCommand* NewDeleteProductionCommand(CTarnwickDoc& doc, Production& production, const QString& text) {
    // The production stays in the plan until the push, and a command dropped before that leaves it
    // there.
    return new RecordEntryCommand<Production>(doc, doc.plan.productions, &production, false, text);
}

QUndoCommand* NewEditProductionCommand(CTarnwickDoc& doc, Production& production, const ProductionValues& values) {
    auto* step = new QUndoCommand(QStringLiteral("Edit Production"));
    // The first child, so the production has its new values and label before the materials arrive.
    // When the plan lacks none of the ingredients, this is the only child.
    new ProductionValuesCommand(doc, production, values, step);
    AddMissingMaterialSteps(doc, production, step);
    return step;
}

QUndoCommand* NewAddIngredientCommand(CTarnwickDoc& doc, Production& production,
                                      std::unique_ptr<Material> ingredient, const QString& text) {
    // The command owns the ingredient from here on and frees it if it is never pushed.
    return new IngredientEntryCommand(doc, production, ingredient.release(), true, text);
}

QUndoCommand* NewRemoveIngredientCommand(CTarnwickDoc& doc, Production& production, Material& ingredient,
                                         const QString& text) {
    // `ingredient` must be in this production's list now, as the command takes it to be listed.
    return new IngredientEntryCommand(doc, production, &ingredient, false, text);
}

QUndoCommand* NewIngredientAmountCommand(CTarnwickDoc& doc, Production& production, Material& ingredient,
                                         float amountPerUnit, QUndoCommand* parent) {
    // With a parent the command runs as a child of that step and must not be pushed itself;
    // without one the caller pushes it.
    return new IngredientAmountCommand(doc, production, ingredient, amountPerUnit, parent);
}

QUndoCommand* NewAddMaterialCommand(CTarnwickDoc& doc, std::unique_ptr<Material> material) {
    // Does not look for a material with the same ID; the caller has to.
    return new RecordEntryCommand<Material>(doc, doc.plan.materials, material.release(), true,
                                            QStringLiteral("Add Material"));
}

QUndoCommand* NewRemoveMaterialCommand(CTarnwickDoc& doc, Material& material) {
    // Productions that use this ID keep their own ingredient records.
    return new RecordEntryCommand<Material>(doc, doc.plan.materials, &material, false,
                                            QStringLiteral("Remove Material"));
}

QUndoCommand* NewMaterialValueCommand(CTarnwickDoc& doc, Material& material, MaterialField field, float value,
                                      QUndoCommand* parent) {
    return new MaterialValueCommand(doc, material, field, value, parent);
}

void AddIngredientStep(CTarnwickDoc& doc, Production& production, std::unique_ptr<Material> ingredient,
                       QUndoCommand* parent) {
    // Returns nothing because the parent owns the step. Children redo in the order they were built
    // and undo in reverse.
    new IngredientEntryCommand(doc, production, ingredient.release(), true, QString(), parent);
}

void RemoveIngredientStep(CTarnwickDoc& doc, Production& production, Material& ingredient, QUndoCommand* parent) {
    // The ingredient is still listed after this call, until the parent is pushed, so code that
    // builds further steps must not expect it to be gone.
    new IngredientEntryCommand(doc, production, &ingredient, false, QString(), parent);
}

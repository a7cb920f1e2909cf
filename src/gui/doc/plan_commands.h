// SPDX-License-Identifier: MIT
#pragma once
// Every edit of a plan is one of these commands on its document's undo stack: a view
// or a dialog builds it and pushes it, and the command changes the plan and tells the
// document what changed. A command built of several (a production with the plan
// materials it brings) undoes as one step.
//
// Records that an edit takes out of a list stay alive in its command, so undoing puts
// back the same record at the same place; a command frees only a record that is out of
// its list when the command goes.
//
//   doc->PushEdit(NewDeleteProductionCommand(*doc, *production));
#include <QString>
#include <QUndoCommand>
#include <memory>
#include <utility>

#include "model/plan.h"

class CTarnwickDoc;

// What one step of a command changed, for the views that follow the plan.
struct PlanChange {
    enum class Kind {
        ProductionAdded,    // `production` is in the plan now
        ProductionRemoved,  // `production` left the plan (the record lives on in the command)
        ProductionChanged,  // its values or ingredients changed; the tree showed `previousLabel`
        MaterialAdded,      // plan material `material`
        MaterialRemoved,
        MaterialChanged,    // its price or available amount
    };
    PlanChange(Kind what, tarnwick::Production* changedProduction, tarnwick::Material* changedMaterial = nullptr,
               tarnwick::Text labelBefore = {})
        : kind(what), production(changedProduction), material(changedMaterial), previousLabel(std::move(labelBefore)) {}

    Kind kind;
    tarnwick::Production* production;
    tarnwick::Material* material;
    tarnwick::Text previousLabel;
};

// "Add Production" (or `text`): files `production` into the plan with a copy of each
// of its ingredients whose ID the plan materials lack. The production's ID must be new.
QUndoCommand* NewAddProductionCommand(CTarnwickDoc& doc, std::unique_ptr<tarnwick::Production> production,
                                      const QString& text = QStringLiteral("Add Production"));

// "Delete Production" (or `text`): takes the production out of the plan with its
// ingredients; the plan materials stay.
QUndoCommand* NewDeleteProductionCommand(CTarnwickDoc& doc, tarnwick::Production& production,
                                         const QString& text = QStringLiteral("Delete Production"));

// "Edit Production": the values an Edit Production OK stores, with the plan materials
// the production's ingredients bring.
struct ProductionValues {
    float price = 0;
    float cost = 0;
    uint16_t minimum = 0;
    uint16_t maximum = 0;
    tarnwick::Text label;
};
QUndoCommand* NewEditProductionCommand(CTarnwickDoc& doc, tarnwick::Production& production,
                                       const ProductionValues& values);

// "Add Resource": `ingredient` joins the production's ingredients; its ID must be new there.
QUndoCommand* NewAddIngredientCommand(CTarnwickDoc& doc, tarnwick::Production& production,
                                      std::unique_ptr<tarnwick::Material> ingredient,
                                      const QString& text = QStringLiteral("Add Resource"));
// "Remove Resource": the ingredient leaves the production.
QUndoCommand* NewRemoveIngredientCommand(CTarnwickDoc& doc, tarnwick::Production& production,
                                         tarnwick::Material& ingredient,
                                         const QString& text = QStringLiteral("Remove Resource"));
// "Edit Amount": the amount one unit of the production needs of an ingredient.
QUndoCommand* NewIngredientAmountCommand(CTarnwickDoc& doc, tarnwick::Production& production,
                                         tarnwick::Material& ingredient, float amountPerUnit,
                                         QUndoCommand* parent = nullptr);

// Plan materials: "Add Material" (its ID must be new), "Remove Material", and their price
// and available amount.
QUndoCommand* NewAddMaterialCommand(CTarnwickDoc& doc, std::unique_ptr<tarnwick::Material> material);
QUndoCommand* NewRemoveMaterialCommand(CTarnwickDoc& doc, tarnwick::Material& material);
enum class MaterialField { Price, Available };
QUndoCommand* NewMaterialValueCommand(CTarnwickDoc& doc, tarnwick::Material& material, MaterialField field,
                                      float value, QUndoCommand* parent = nullptr);

// The child variants, for one step made of several edits (a paste).
void AddIngredientStep(CTarnwickDoc& doc, tarnwick::Production& production,
                       std::unique_ptr<tarnwick::Material> ingredient, QUndoCommand* parent);
void RemoveIngredientStep(CTarnwickDoc& doc, tarnwick::Production& production, tarnwick::Material& ingredient,
                          QUndoCommand* parent);

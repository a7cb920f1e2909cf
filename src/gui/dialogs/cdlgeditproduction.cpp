// SPDX-License-Identifier: MIT
#include "dialogs/cdlgeditproduction.h"

#include <QTreeWidget>

#include "dialogs/entry_message.h"
#include "dialogs/resource_list.h"
#include "doc/ctarnwickdoc.h"
#include "platform/text_edge.h"
#include "platform/window_message.h"
#include "rules/entry_rules.h"
#include "text/number.h"

using platform::ControlKind;
using platform::kStatic;

namespace {
// Edits one production of the plan, with its values held as text until OK and its resources
// changed straight away. The caller sets editProduction, and document where edits are to be
// undoable, and then calls LoadProduction on a dialog whose controls exist. With a document,
// changes become commands handed over by Push; without one, the production is written directly.
// While Push runs, applying_ keeps the resulting change from rebuilding the resource rows, which
// already show it.
constexpr int kTitleLabel = 1015;
constexpr int kPriceEdit = 1013;
constexpr int kCostEdit = 1014;
constexpr int kMinimumEdit = 1011;
constexpr int kMaximumEdit = 1012;
constexpr int kResourceList = 1022;
constexpr int kAddResource = 1023;
constexpr int kRemoveResource = 1024;
}  // namespace

const platform::DialogTemplate kEditProductionTemplate{
    318, QStringLiteral("Edit Production"), 285, 356,
    {
        {kTitleLabel, ControlKind::Label, QStringLiteral("Production Name"), 20, 21, 219, 11},
        {1016, ControlKind::Label, QStringLiteral("Price"), 21, 47, 19, 12},
        {kPriceEdit, ControlKind::Edit, QString(), 41, 47, 61, 12},
        {1017, ControlKind::Label, QStringLiteral("Cost"), 144, 47, 18, 13},
        {kCostEdit, ControlKind::Edit, QString(), 165, 47, 61, 12},
        {kStatic, ControlKind::GroupBox, QStringLiteral("Number to Make"), 14, 71, 228, 46},
        {kStatic, ControlKind::Label, QStringLiteral("Minimum"), 28, 90, 30, 14},
        {kMinimumEdit, ControlKind::Edit, QString(), 64, 90, 42, 12},
        {kStatic, ControlKind::Label, QStringLiteral("Maximum"), 137, 90, 38, 14},
        {kMaximumEdit, ControlKind::Edit, QString(), 186, 90, 42, 12},
        {1025, ControlKind::GroupBox, QStringLiteral("Required Resources"), 12, 132, 267, 187},
        {kResourceList, ControlKind::ListView, QString(), 19, 143, 243, 137},
        {kAddResource, ControlKind::PushButton, QStringLiteral("Add Resource"), 45, 289, 71, 19},
        {kRemoveResource, ControlKind::PushButton, QStringLiteral("Remove Resource"), 152, 289, 71, 19},
        {platform::kIdOk, ControlKind::DefPushButton, QStringLiteral("OK"), 57, 330, 50, 14},
        {platform::kIdCancel, ControlKind::PushButton, QStringLiteral("Cancel"), 169, 330, 50, 14},
    }};

// resourceDialog is both a member and a child of this dialog. As a member it is destroyed before
// the QWidget base, and so leaves the child list before Qt would delete the children.
CDLGEditProduction::CDLGEditProduction(QWidget* parent)
    : TemplateDialog(kEditProductionTemplate, parent), resourceDialog(this) {}

// Prepares the list once; LoadProduction and ReloadResourceRows only replace its rows.
void CDLGEditProduction::OnInitDialog() {
    if (auto* list = ControlAs<QTreeWidget>(kResourceList)) SetUpResourceList(*list);
}

void CDLGEditProduction::LoadProduction() {
    if (!editProduction) return;
    const tarnwick::Production& p = *editProduction;
    SetControlText(kTitleLabel, platform::ToQString(p.name + u" (Production ID: " + p.id + u")"));
    SetControlText(kPriceEdit, platform::ToQString(tarnwick::FormatAmount(p.price)));
    SetControlText(kCostEdit, platform::ToQString(tarnwick::FormatAmount(p.cost)));
    SetControlText(kMinimumEdit, platform::ToQString(tarnwick::FormatCount(p.minimum)));
    SetControlText(kMaximumEdit, platform::ToQString(tarnwick::FormatCount(p.maximum)));
    // ReloadResourceRows returns at once while applying_ is set, so it is cleared first; otherwise
    // the rows of the production shown before could stay.
    applying_ = false;
    ReloadResourceRows();
}

void CDLGEditProduction::ReloadResourceRows() {
    auto* list = ControlAs<QTreeWidget>(kResourceList);
    // editProduction is checked here as well because an undo or redo can ask for a reload while no
    // production is loaded.
    if (!list || !editProduction || applying_) return;
    const tarnwick::Production& p = *editProduction;
    list->clear();
    for (const tarnwick::Material* m = p.ingredients.head; m; m = m->next)
        AppendResourceRow(*list, platform::ToQString(m->name), platform::ToQString(m->id), platform::ToQString(tarnwick::FormatAmount(m->amountPerUnit)),
                          platform::ToQString(tarnwick::FormatAmount(m->available)));
}

void CDLGEditProduction::OnCommand(int id) {
    if (id == kAddResource) AddResource();
    else if (id == kRemoveResource) RemoveResource();
}

// QUndoStack runs a command's redo as it is pushed, so the document can report the change before
// PushEdit returns. The flag has to cover that whole call.
void CDLGEditProduction::Push(QUndoCommand* command) {
    // The rows already show this edit as typed; only undo and redo reload them.
    applying_ = true;
    document->PushEdit(command);
    applying_ = false;
}

void CDLGEditProduction::AddResource() {
    if (!editProduction) return;
    // editProduction is tested again after DoModal: the modal dialog runs an event loop, during
    // which the production can be taken away from this dialog.
    if (resourceDialog.DoModal() != platform::kIdOk || !editProduction) return;
    // Without a document (the dialog on its own) the production is changed directly.
    if (!document) {
        FileNewResource(ControlAs<QTreeWidget>(kResourceList), editProduction->ingredients, resourceDialog);
        return;
    }
    // An empty text means that the ID is still free. The check comes before both the row and the
    // command, so a refused resource leaves list and production alone.
    const tarnwick::Text duplicate = tarnwick::CheckNewResource(editProduction->ingredients, resourceDialog.idText);
    if (!duplicate.empty()) {
        ShowEntryMessage(duplicate);
        return;
    }
    if (auto* list = ControlAs<QTreeWidget>(kResourceList))
        AppendResourceRow(*list, platform::ToQString(resourceDialog.nameText), platform::ToQString(resourceDialog.idText),
                          platform::ToQString(resourceDialog.requiredText),
                          platform::ToQString(resourceDialog.availableText));
    // The new ingredient goes straight into a unique_ptr, which the command receives by value and
    // so owns from then on.
    Push(NewAddIngredientCommand(
        *document, *editProduction,
        std::unique_ptr<tarnwick::Material>(NewIngredient(resourceDialog.nameText, resourceDialog.idText,
                                                          resourceDialog.requiredText, resourceDialog.availableText))));
}

void CDLGEditProduction::RemoveResource() {
    if (!document) {
        RemoveSelectedResource(ControlAs<QTreeWidget>(kResourceList),
                               editProduction ? &editProduction->ingredients : nullptr);
        return;
    }
    // With a document, the selected row only supplies an ID; the ingredient is looked up by that
    // ID in the production itself.
    auto* list = ControlAs<QTreeWidget>(kResourceList);
    QTreeWidgetItem* row = list ? SelectedResourceRow(*list) : nullptr;
    if (!row) return;
    tarnwick::Material* ingredient = editProduction ? editProduction->ingredients.FindById(ResourceRowId(*row)) : nullptr;
    // Deleting the item also takes it out of the tree. It must come after the lookup above, which
    // still reads the ID from the row.
    delete row;
    if (ingredient && document) Push(NewRemoveIngredientCommand(*document, *editProduction, *ingredient));
}

void CDLGEditProduction::OnOK() {
    // All four texts are checked together before any is used. Passed() is what allows the
    // optionals in the outcome to be dereferenced further down.
    const tarnwick::EditProductionOutcome outcome = tarnwick::CheckEditProduction({
        platform::ToText(ControlText(kPriceEdit)),
        platform::ToText(ControlText(kCostEdit)),
        platform::ToText(ControlText(kMinimumEdit)),
        platform::ToText(ControlText(kMaximumEdit)),
    });
    if (!outcome.Passed()) {
        // Nothing is written: a refused OK leaves the production as it was.
        ShowEntryMessage(outcome.message);
        return;
    }
    if (editProduction && !document) {
        tarnwick::Production& p = *editProduction;
        p.price = *outcome.price;
        p.cost = *outcome.cost;
        p.minimum = *outcome.minimum;
        p.maximum = *outcome.maximum;
        // Renewed last, since ProductionLabel reads the production and has to find the new minimum
        // and maximum there.
        p.label = ProductionLabel(p);
        platform::PostWindowMessage(owner, WM_PRODUCTION_CHANGED, reinterpret_cast<quintptr>(editProduction));
    } else if (editProduction) {
        tarnwick::Production& p = *editProduction;
        ProductionValues values{*outcome.price, *outcome.cost, *outcome.minimum, *outcome.maximum, {}};
        // Built by hand from the new values, because p still holds the old ones until the command
        // runs. A production named Chair with minimum 5 and maximum 20 becomes Chair[5,20], given
        // plain digits from FormatCount.
        values.label = p.name + u'[' + tarnwick::FormatCount(values.minimum) + u',' +
                       tarnwick::FormatCount(values.maximum) + u']';
        // One undo step with the plan materials that its resources bring; an OK that
        // changes nothing is no step.
        std::unique_ptr<QUndoCommand> step(NewEditProductionCommand(*document, p, values));
        // The label is compared too, so a label out of date with its name or numbers is renewed
        // even when the four values are equal.
        const bool same = values.price == p.price && values.cost == p.cost && values.minimum == p.minimum &&
                          values.maximum == p.maximum && values.label == p.label;
        // Even with equal values, a command with more than one child still carries other work and
        // is pushed. release() hands the command over; if it is not pushed, the unique_ptr deletes
        // it here.
        if (!same || step->childCount() > 1) Push(step.release());
        // Posted even when no step was pushed. The message carries the bare pointer, so the
        // production must still exist when the owner handles it.
        platform::PostWindowMessage(owner, WM_PRODUCTION_CHANGED, reinterpret_cast<quintptr>(editProduction));
    }
    EndDialog(platform::kIdOk);
}

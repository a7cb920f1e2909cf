// SPDX-License-Identifier: MIT
#include "dialogs/cdlgaddproduction.h"

#include <QTreeWidget>

#include "database/database_progress.h"
#include "database/plant_access.h"
#include "dialogs/cdlg_historydata.h"
#include "dialogs/entry_message.h"
#include "dialogs/resource_list.h"
#include "platform/dialog_builder.h"
#include "platform/text_edge.h"
#include "platform/window_message.h"
#include "rules/entry_rules.h"

using platform::ControlKind;
using platform::kStatic;

namespace {
// Control numbers are looked up within one dialog, so 1010 can be the ID entry both here and in
// the history dialog.
constexpr int kIdEdit = 1010;
constexpr int kNameEdit = 1015;
constexpr int kMinimumEdit = 1011;
constexpr int kMaximumEdit = 1012;
constexpr int kPriceEdit = 1013;
constexpr int kCostEdit = 1014;
constexpr int kDatabaseBox = 1018;
constexpr int kResourceList = 1022;
constexpr int kAddResource = 1023;
constexpr int kRemoveResource = 1024;
constexpr int kHistoryData = 1035;

// What a checked database box disables: price, cost and the resources.
constexpr int kDatabaseControls[] = {1016, kPriceEdit, 1017, kCostEdit, 1025, kResourceList, kAddResource,
                                     kRemoveResource};

// Below the buttons: the progress line of the database work.
constexpr int kProgressX = 7, kProgressY = 347, kProgressWidth = 257, kProgressHeight = 24;

// Filled by QString::arg, which wants %1. The two failure texts below go through
// platform::FormatMessage and carry %s, so the two kinds of text are not interchangeable.
const QString kRetrieving = QStringLiteral("Retrieving production %1 from the database...");
}  // namespace

const QString CDLGAddProduction::kNotInDatabase =
    QStringLiteral("The database has no production %s. Nothing was added.");
const QString CDLGAddProduction::kNoIngredientsInDatabase =
    QStringLiteral("The database lists no ingredients of production %s. Nothing was added.");

// Each row gives number, kind, text, x, y, width and height in dialog units. The labels 1016 and
// 1017 and the box 1025 have numbers instead of kStatic because kDatabaseControls disables them.
// The buttons end at 329 + 14 = 343 and the progress line runs from 347 to 371, inside the height
// of 377.
const platform::DialogTemplate kAddProductionTemplate{
    314, QStringLiteral("Add Production"), 271, 377,
    {
        {1028, ControlKind::Label, QStringLiteral("ID"), 21, 14, 9, 11},
        {kIdEdit, ControlKind::Edit, QString(), 36, 12, 54, 14},
        {1029, ControlKind::Label, QStringLiteral("Name"), 102, 14, 24, 11},
        {kNameEdit, ControlKind::Edit, QString(), 126, 12, 138, 14},
        {kStatic, ControlKind::GroupBox, QStringLiteral("Number to Make"), 15, 36, 225, 36},
        {kStatic, ControlKind::Label, QStringLiteral("Minimum"), 33, 52, 52, 14},
        {kMinimumEdit, ControlKind::Edit, QString(), 69, 52, 42, 12},
        {kStatic, ControlKind::Label, QStringLiteral("Maximum"), 135, 52, 34, 14},
        {kMaximumEdit, ControlKind::Edit, QString(), 171, 52, 42, 12},
        {kHistoryData, ControlKind::PushButton, QStringLiteral("Retrieve The History Data of This production"), 18, 78,
         222, 18},
        {kDatabaseBox, ControlKind::AutoCheckBox, QStringLiteral("Retrieve The Following Data From Database"), 19, 102,
         216, 14},
        {1016, ControlKind::Label, QStringLiteral("Price"), 17, 129, 18, 10},
        {kPriceEdit, ControlKind::Edit, QString(), 35, 126, 75, 15},
        {1017, ControlKind::Label, QStringLiteral("Cost"), 123, 127, 25, 14},
        {kCostEdit, ControlKind::Edit, QString(), 140, 126, 70, 15},
        {1025, ControlKind::GroupBox, QStringLiteral("Required Resources"), 7, 146, 257, 179},
        {kResourceList, ControlKind::ListView, QString(), 14, 158, 243, 137},
        {kAddResource, ControlKind::PushButton, QStringLiteral("Add Resource"), 36, 300, 71, 19},
        {kRemoveResource, ControlKind::PushButton, QStringLiteral("Remove Resource"), 144, 300, 71, 19},
        {platform::kIdOk, ControlKind::DefPushButton, QStringLiteral("Add"), 59, 329, 50, 14},
        {platform::kIdCancel, ControlKind::PushButton, QStringLiteral("Cancel"), 143, 329, 50, 14},
    }};

CDLGAddProduction::CDLGAddProduction(QWidget* parent)
    : TemplateDialog(kAddProductionTemplate, parent), resourceDialog(this) {
    // The dialog is the Qt parent and deletes the line, so a plain pointer is enough.
    progress_ = new DatabaseProgressLine(this);
    progress_->Watch(task_);
}

CDLGAddProduction::~CDLGAddProduction() = default;

void CDLGAddProduction::OnInitDialog() {
    const platform::DialogBuilder units(Template());
    // The progress line is not in the template, so its place is converted from dialog units to
    // pixels here.
    progress_->setGeometry(units.ToPixels(kProgressX, kProgressY, kProgressWidth, kProgressHeight));
    if (auto* list = ControlAs<QTreeWidget>(kResourceList)) SetUpResourceList(*list);
    SetChecked(kDatabaseBox, false);
}

// The running retrieval is cancelled before its production is dropped, and fromDatabase is cleared
// before EnableDatabaseControls, which reads the member and not the box. The Add button is enabled
// because a retrieval may have left it disabled. An answer that still arrives finds the new
// production's empty ID instead of the one it was asked for, and is dropped.
void CDLGAddProduction::Reset() {
    task_.Cancel();
    progress_->ShowStatus(QString());
    EnableControl(platform::kIdOk, true);
    pendingProduction.reset();
    if (auto* list = ControlAs<QTreeWidget>(kResourceList)) list->clear();
    SetChecked(kDatabaseBox, false);
    fromDatabase = false;
    EnableDatabaseControls();
    for (int id : {kIdEdit, kNameEdit, kMinimumEdit, kMaximumEdit, kPriceEdit, kCostEdit}) SetControlText(id, {});
    pendingProduction = std::make_unique<tarnwick::Production>();
}

// Minimum and maximum are not among these controls: the typed values count whenever the database
// supplies no limits.
void CDLGAddProduction::EnableDatabaseControls() {
    for (int id : kDatabaseControls) EnableControl(id, !fromDatabase);
}

void CDLGAddProduction::OnCommand(int id) {
    switch (id) {
    case kDatabaseBox:
        fromDatabase = IsChecked(kDatabaseBox);
        EnableDatabaseControls();
        break;
    case kAddResource: AddResource(); break;
    case kRemoveResource: RemoveResource(); break;
    case kHistoryData: ShowHistoryData(); break;
    default: break;
    }
}

void CDLGAddProduction::ShowHistoryData() {
    CDLG_HISTORYDATA history(this);
    // With an empty ID the history dialog opens without reading anything.
    history.productionId = ControlText(kIdEdit).trimmed();
    history.DoModal();
}

void CDLGAddProduction::AddResource() {
    if (!pendingProduction) return;
    // The lookup warns at once about an ID the production lists already.
    resourceDialog.targetProduction = pendingProduction.get();
    const int result = resourceDialog.DoModal();
    resourceDialog.targetProduction = nullptr;
    // The production may have been discarded while the resource dialog was open, so it is tested
    // again before its ingredients are touched.
    if (result != platform::kIdOk || !pendingProduction) return;
    FileNewResource(ControlAs<QTreeWidget>(kResourceList), pendingProduction->ingredients, resourceDialog);
}

void CDLGAddProduction::RemoveResource() {
    RemoveSelectedResource(ControlAs<QTreeWidget>(kResourceList),
                           pendingProduction ? &pendingProduction->ingredients : nullptr);
}

// Checks all entries in one call, stores what passed, then either starts a retrieval or hands over
// at once. While a retrieval runs Add does nothing, because the answer writes into the same
// production.
void CDLGAddProduction::OnOK() {
    if (!pendingProduction || task_.IsRunning()) return;
    auto* list = ControlAs<QTreeWidget>(kResourceList);
    const tarnwick::AddProductionEntries entries{
        platform::ToText(ControlText(kIdEdit)),
        platform::ToText(ControlText(kNameEdit)),
        platform::ToText(ControlText(kMinimumEdit)),
        platform::ToText(ControlText(kMaximumEdit)),
        platform::ToText(ControlText(kPriceEdit)),
        platform::ToText(ControlText(kCostEdit)),
        fromDatabase,
        list ? list->topLevelItemCount() : 0,
    };
    // Stands in when no plan is set, so the search for duplicates has nothing to match.
    static const tarnwick::ProductionList noProductions;
    const tarnwick::AddProductionOutcome outcome =
        tarnwick::CheckAddProduction(entries, plan ? plan->productions : noProductions);
    // What passed stays in the production under construction; only a full pass
    // lets it reach the plan.
    tarnwick::Production& production = *pendingProduction;
    // A field without a value leaves the production as it was; the next Add overwrites whatever
    // passes then.
    if (outcome.id) production.id = *outcome.id;
    if (outcome.name) production.name = *outcome.name;
    if (outcome.minimum) production.minimum = *outcome.minimum;
    if (outcome.maximum) production.maximum = *outcome.maximum;
    if (outcome.price) production.price = *outcome.price;
    if (outcome.cost) production.cost = *outcome.cost;
    if (!outcome.Passed()) {
        ShowEntryMessage(outcome.message);
        return;
    }
    // With no database set up the box means demo values, which the tree view gives.
    if (fromDatabase && !plant::CurrentTarget().target.isEmpty()) {
        // Returns before the answer is there. The answer handler calls HandOver itself, so handing
        // over here too would post a production without its price, cost and resources.
        RetrieveFromDatabase();
        return;
    }
    HandOver();
}

// The label is made last, from the finished values. The message carries the address of the
// unique_ptr member, not of the production, so that the owner can move the production out. For
// that reason pendingProduction must not be reset here: the owner would find it empty.
void CDLGAddProduction::HandOver() {
    pendingProduction->label = ProductionLabel(*pendingProduction);
    platform::PostWindowMessage(owner, WM_PRODUCTION_ADDED, reinterpret_cast<quintptr>(&pendingProduction));
    EndDialog(platform::kIdOk);
}

void CDLGAddProduction::RetrieveFromDatabase() {
    const QString id = platform::ToQString(pendingProduction->id);
    const QDate period = databasePeriod;
    EnableControl(platform::kIdOk, false);
    // A cancelled retrieval has to give the Add button back as well, not only one that answers.
    // Single-shot keeps connections from piling up over repeated retrievals.
    connect(&task_, &DatabaseTask::ended, this, [this] { EnableControl(platform::kIdOk, true); },
            Qt::SingleShotConnection);
    // The answer type is spelled out because it cannot be deduced from lambdas. Both lambdas copy
    // the ID, since the entries may change while the worker runs.
    RunDatabaseWork<RetrievedProduction>(
        task_, kRetrieving.arg(id), plant::CurrentTarget(),
        [id, period](const DatabaseTarget& target, const DatabaseTask::CancelFlag& cancel) {
            // Uses the target passed in, not CurrentTarget(): on a second run it carries the
            // password just typed.
            return plant::RetrieveProduction(target, id, period, cancel);
        },
        [this, id](RetrievedProduction answer) {
            EnableControl(platform::kIdOk, true);
            // The dialog was reset or cancelled meanwhile: the answer has nowhere to go.
            if (!pendingProduction || platform::ToQString(pendingProduction->id) != id) return;
            QString failure;
            // The order protects the last test: answer.production is looked into only when the
            // work succeeded and found something. For an unknown ID P9 the text becomes "The
            // database has no production P9. Nothing was added."
            if (!answer.Ok()) failure = answer.failure;
            else if (!answer.found) failure = platform::FormatMessage(kNotInDatabase, id);
            else if (answer.production->ingredients.count == 0)
                failure = platform::FormatMessage(kNoIngredientsInDatabase, id);
            if (!failure.isEmpty()) {
                // The dialog stays open with the pending production intact, so the planner can
                // correct the ID and press Add again.
                progress_->ShowStatus(failure);
                platform::ShowMessage(failure);
                return;
            }
            if (!answer.warnings.isEmpty()) {
                platform::ShowMessage(answer.warnings.join(u'\n'), platform::MessageIcon::Information);
                // The production may be gone once the message is closed, so the references below
                // are taken only after this test.
                if (!pendingProduction) return;
            }
            tarnwick::Production& production = *pendingProduction;
            tarnwick::Production& retrieved = *answer.production;
            production.price = retrieved.price;
            production.cost = retrieved.cost;
            // With typed limits 10 and 50 and a period that holds 20 and 40, the production gets
            // 20 and 40; without limits from the period it keeps 10 and 50.
            if (answer.hasLimits) {
                production.minimum = retrieved.minimum;
                production.maximum = retrieved.maximum;
            }
            // The database's bill of materials replaces any resource added by hand.
            production.ingredients.Clear();
            // Unlinking moves head on to the next ingredient, which is what ends the loop. It also
            // takes the ingredient out of the retrieved list before the production's list links
            // it, so that no ingredient is in both lists when the answer is released.
            while (tarnwick::Material* ingredient = retrieved.ingredients.head) {
                retrieved.ingredients.Unlink(ingredient);
                production.ingredients.Add(ingredient);
            }
            HandOver();
        });
}

// The answer handler tests pendingProduction for null, so an answer that comes after this changes
// nothing.
void CDLGAddProduction::OnCancel() {
    task_.Cancel();
    pendingProduction.reset();
    EndDialog(platform::kIdCancel);
}

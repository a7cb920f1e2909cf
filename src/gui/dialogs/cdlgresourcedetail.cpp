// SPDX-License-Identifier: MIT
#include "dialogs/cdlgresourcedetail.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <utility>

#include "dialogs/entry_message.h"
#include "dialogs/resource_list.h"
#include "platform/text_edge.h"
#include "rules/entry_rules.h"
#include "text/number.h"

using platform::ControlKind;
using platform::kStatic;

namespace {
// An event filter watches the focus leave the name and ID fields and runs their lookups, which
// fill in the available amount from the plan's materials. A move to "Cancel" only marks the lookup
// as pending, and leaving "Cancel" for another control runs it. OnOK does not depend on the
// lookups: it reads all four fields again, checks them and closes only when they pass.
constexpr int kNameEdit = 1031;
constexpr int kIdEdit = 1028;
constexpr int kRequiredEdit = 1029;
constexpr int kAvailableEdit = 1030;
}  // namespace

const platform::DialogTemplate kResourceDetailTemplate{
    320, QStringLiteral("Resource Details"), 261, 144,
    {
        {kStatic, ControlKind::Label, QStringLiteral("Name"), 15, 20, 29, 10},
        {kNameEdit, ControlKind::Edit, QString(), 56, 19, 184, 14},
        {kStatic, ControlKind::Label, QStringLiteral("ID"), 15, 43, 29, 10},
        {kIdEdit, ControlKind::Edit, QString(), 56, 42, 184, 14},
        {kStatic, ControlKind::Label, QStringLiteral("Required Amount Per Unit of Production"), 15, 72, 131, 10},
        {kRequiredEdit, ControlKind::Edit, QString(), 149, 70, 88, 14},
        {kStatic, ControlKind::Label, QStringLiteral("Available Amount"), 15, 94, 131, 10},
        {kAvailableEdit, ControlKind::Edit, QString(), 149, 92, 88, 14},
        {platform::kIdOk, ControlKind::DefPushButton, QStringLiteral("Add"), 64, 123, 50, 14},
        {platform::kIdCancel, ControlKind::PushButton, QStringLiteral("Cancel"), 149, 123, 50, 14},
    }};

CDLGResourceDetail::CDLGResourceDetail(QWidget* parent) : TemplateDialog(kResourceDetailTemplate, parent) {}

void CDLGResourceDetail::OnInitDialog() {
    // The object can be run more than once, so a lookup left pending when the last run was
    // cancelled must not fire in this one.
    nameLookupPending_ = false;
    idLookupPending_ = false;
    // Every run builds fresh controls, so the watch is set up again each time.
    for (int id : {kNameEdit, kIdEdit, platform::kIdCancel})
        if (QWidget* control = Control(id)) control->installEventFilter(this);
}

bool CDLGResourceDetail::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusOut) return TemplateDialog::eventFilter(watched, event);
    // Only a move to another control of this dialog counts as leaving an entry: the
    // dialog closing or another window coming to the front is no lookup.
    QWidget* next = QApplication::focusWidget();
    // Qt has already moved the focus when this event arrives, so the focus widget is the new one,
    // or null when the application has lost the focus.
    if (!next || !isAncestorOf(next)) return false;
    QWidget* cancel = Control(platform::kIdCancel);
    if (watched == Control(kNameEdit)) {
        // Assigned both ways, so leaving the field for an ordinary control also clears a mark from
        // before.
        nameLookupPending_ = next == cancel;
        if (!nameLookupPending_) LookUpName();
    } else if (watched == Control(kIdEdit)) {
        idLookupPending_ = next == cancel;
        if (!idLookupPending_) LookUpId();
    } else if (watched == cancel) {
        // The user went to "Cancel" and on elsewhere without pressing it.
        if (std::exchange(nameLookupPending_, false)) LookUpName();
        // The mark is cleared before the lookup runs, so it runs once even though its message box
        // moves the focus again.
        if (std::exchange(idLookupPending_, false)) LookUpId();
    }
    // False lets the control handle the event itself; swallowing it would upset its own focus
    // handling.
    return false;
}

void CDLGResourceDetail::SetAvailableText(const tarnwick::Text& text) {
    SetControlText(kAvailableEdit, platform::ToQString(text));
}

// The first material with the name wins when several share it. Without a match the available
// amount stays as it is, unlike in LookUpId.
void CDLGResourceDetail::LookUpName() {
    nameText = platform::ToText(ControlText(kNameEdit));
    if (!planMaterials) return;
    // Names are no keys: only the exact text, as typed, finds a material.
    for (const tarnwick::Material* m = planMaterials->head; m; m = m->next) {
        if (m->name == nameText) {
            SetAvailableText(tarnwick::FormatAmount(m->available));
            return;
        }
    }
}

void CDLGResourceDetail::LookUpId() {
    idText = platform::ToText(ControlText(kIdEdit));
    if (targetProduction) {
        // A duplicate is only reported: the ID stays in its field, the focus is not pulled back
        // and the available amount is left alone.
        const tarnwick::Text duplicate = tarnwick::CheckNewResource(targetProduction->ingredients, idText);
        if (!duplicate.empty()) {
            ShowEntryMessage(duplicate);
            return;
        }
    }
    // An ID that matches no material, or a dialog with no plan bound, empties the available
    // amount, including one typed by hand.
    const tarnwick::Material* material = planMaterials ? planMaterials->FindById(idText) : nullptr;
    SetAvailableText(material ? tarnwick::FormatAmount(material->available) : tarnwick::Text());
}

void CDLGResourceDetail::OnOK() {
    const tarnwick::ResourceOutcome outcome = tarnwick::CheckResource({
        platform::ToText(ControlText(kNameEdit)),
        platform::ToText(ControlText(kIdEdit)),
        platform::ToText(ControlText(kRequiredEdit)),
        platform::ToText(ControlText(kAvailableEdit)),
    });
    // Stored even when the check fails, so these fields alone do not show that the entries passed;
    // the result of the dialog does. Duplicates are not checked here but by FileNewResource.
    nameText = outcome.name;
    idText = outcome.id;
    requiredText = outcome.required;
    availableText = outcome.available;
    if (!outcome.Passed()) {
        ShowEntryMessage(outcome.message);
        return;
    }
    EndDialog(platform::kIdOk);
}

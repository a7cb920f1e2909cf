// SPDX-License-Identifier: MIT
// The editing side of the plan tree: "Add Production" and "Edit Production" from the
// context menus, the two modeless production dialogs they open, and the filing of
// what those dialogs hand back into the plan, the tree and the right pane.
#include "doc/ctarnwickdoc.h"
#include "model/demo_plan.h"
#include "platform/modal.h"
#include "platform/text_edge.h"
#include "platform/window_message.h"
#include "views/cleftview.h"
#include "views/ctarnwickview.h"

namespace {
const QString kProductionAlreadyInPlan = QStringLiteral("This production is already in the plan.");
}  // namespace

void CLeftView::WireProductionDialogs() {
    m_editDlg.owner = this;
    m_addDlg.owner = this;
    m_addDlg.plan = m_pPlan;
    m_addDlg.resourceDialog.planMaterials = &m_pPlan->materials;
    m_editDlg.resourceDialog.planMaterials = &m_pPlan->materials;
}

void CLeftView::OnAddProduction() {
    if (!m_addDlg.HasWindow()) m_addDlg.Create(this);
    m_addDlg.Reset();
    m_addDlg.show();
    m_addDlg.raise();
    m_addDlg.activateWindow();
}

void CLeftView::OnEditProduction() {
    m_editDlg.editItem = m_hClickedItem;
    if (!m_editDlg.HasWindow()) m_editDlg.Create(this);
    tarnwick::Production* production = ProductionOfItem(m_hClickedItem);
    if (!production) return;
    m_editDlg.editProduction = production;
    m_editDlg.LoadProduction();
    m_editDlg.show();
    m_editDlg.raise();
    m_editDlg.activateWindow();
}

void CLeftView::OnProductionAdded(const platform::WindowMessage&) {
    if (!m_addDlg.pendingProduction) return;
    AddProduction(std::move(m_addDlg.pendingProduction));
}

void CLeftView::OnProductionChanged(const platform::WindowMessage&) {
    tarnwick::Production* production = m_editDlg.editProduction;
    if (!production) return;
    AddMissingMaterials(*production);
    if (m_pListView) {
        m_pListView->DetailWindow().m_pProduction = production;
        m_pListView->DetailWindow().update();
    }
    // The item is one of the root's children unless the tree was refilled meanwhile.
    if (m_editDlg.editItem && m_hRoot && m_hRoot->indexOfChild(m_editDlg.editItem) >= 0)
        m_editDlg.editItem->setText(0, platform::ToQString(production->label));
    viewport()->update();
    GetDocument()->SetModifiedFlag(true);
}

void CLeftView::AddProduction(std::unique_ptr<tarnwick::Production> production) {
    if (!production || !m_pPlan) return;
    // The list would refuse it and free it; the dialog's own check should have caught
    // this, so nothing is lost: the user hears of it and gets the entries back.
    if (m_pPlan->productions.FindById(tarnwick::Trimmed(production->id))) {
        platform::ShowMessage(kProductionAlreadyInPlan);
        if (!m_addDlg.pendingProduction && m_addDlg.HasWindow()) {
            m_addDlg.pendingProduction = std::move(production);
            m_addDlg.show();
        }
        return;
    }
    if (production->ingredients.count == 0) tarnwick::CompleteDemoProduction(*production);
    tarnwick::Production& added = *production;
    m_pPlan->productions.Add(production.release());
    GetDocument()->SetModifiedFlag(true);
    InsertProductionItem(platform::ToQString(added.label));
    viewport()->update();
    ShowPlanMatrix();
    AddMissingMaterials(added);
}

void CLeftView::AddMissingMaterials(const tarnwick::Production& production) {
    for (const tarnwick::Material* ingredient = production.ingredients.head; ingredient; ingredient = ingredient->next) {
        if (m_pPlan->materials.FindById(ingredient->id)) continue;
        auto* material = new tarnwick::Material;
        material->name = ingredient->name;
        material->price = ingredient->price;
        material->amountPerUnit = ingredient->amountPerUnit;
        material->available = ingredient->available;
        material->id = ingredient->id;
        m_pPlan->materials.Add(material);
    }
}

// SPDX-License-Identifier: MIT
// The editing side of the plan tree: "Add Production" and "Edit Production" from the
// context menus, the two modeless production dialogs they open, and the filing of
// what those dialogs hand back into the plan, the tree and the right pane.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "doc/ctarnwickdoc.h"
#include "model/demo_plan.h"
#include "platform/modal.h"
#include "platform/text_edge.h"
#include "platform/window_message.h"
#include "views/cleftview.h"
#include "views/ctarnwickview.h"
#include "views/production_clipboard.h"
#include "views/tree_view_constants.h"

namespace {
const QString kProductionAlreadyInPlan = QStringLiteral("This production is already in the plan.");
}  // namespace

void CLeftView::WireProductionDialogs() {
    m_editDlg.owner = this;
    m_addDlg.owner = this;
    m_addDlg.plan = m_pPlan;
    m_addDlg.resourceDialog.planMaterials = &m_pPlan->materials;
    m_editDlg.resourceDialog.planMaterials = &m_pPlan->materials;
    m_editDlg.document = GetDocument();
    connect(GetDocument(), &CTarnwickDoc::planChanged, this, &CLeftView::OnPlanChanged, Qt::UniqueConnection);
}

void CLeftView::OnAddProduction() {
    if (!m_addDlg.HasWindow()) m_addDlg.Create(this);
    m_addDlg.Reset();
    m_addDlg.databasePeriod = GetDocument()->databasePeriod;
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
    // The Edit Production dialog's step has filed the values and the plan materials its
    // resources bring; what is left is to show them.
    tarnwick::Production* production = m_editDlg.editProduction;
    if (!production) return;
    if (m_pListView) {
        m_pListView->DetailWindow().m_pProduction = production;
        m_pListView->DetailWindow().update();
    }
    // The item is one of the root's children unless the tree was refilled meanwhile.
    if (m_editDlg.editItem && m_hRoot && m_hRoot->indexOfChild(m_editDlg.editItem) >= 0)
        m_editDlg.editItem->setText(0, platform::ToQString(production->label));
    viewport()->update();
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
    // The step files the production and the plan materials it brings; the tree gets its
    // item as the production comes in (OnPlanChanged).
    GetDocument()->PushEdit(NewAddProductionCommand(*GetDocument(), std::move(production)));
    viewport()->update();
    ShowPlanMatrix();
}

void CLeftView::DeleteProductionOfItem(QTreeWidgetItem* item) {
    if (!item || item == m_hRoot) return;
    tarnwick::Production* production = ProductionOfItem(item);
    if (!production) return;
    if (!platform::AskYesNo(kDeleteProductionQuestion.arg(platform::ToQString(production->name),
                                                          platform::ToQString(production->id))))
        return;
    GetDocument()->PushEdit(NewDeleteProductionCommand(*GetDocument(), *production));
}

void CLeftView::OnEditCopy(bool cut) {
    QTreeWidgetItem* item = currentItem();
    tarnwick::Production* production = item && item != m_hRoot ? ProductionOfItem(item) : nullptr;
    if (!production) return;
    CopyProduction(*production, *m_pPlan);
    if (cut) GetDocument()->PushEdit(NewDeleteProductionCommand(*GetDocument(), *production, QStringLiteral("Cut Production")));
}

void CLeftView::OnEditPaste() {
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    if (clipboard && HoldsProduction(*clipboard)) PasteProduction(*GetDocument(), *clipboard);
}

QTreeWidgetItem* CLeftView::ProductionItemWithText(const QString& text) const {
    if (!m_hRoot) return nullptr;
    // With equal labels any of the items will do: they all lead to the same production.
    for (int i = m_hRoot->childCount() - 1; i >= 0; --i)
        if (m_hRoot->child(i)->text(0) == text) return m_hRoot->child(i);
    return nullptr;
}

void CLeftView::OnPlanChanged(const PlanChange& change) {
    tarnwick::Production* production = change.production;
    switch (change.kind) {
    case PlanChange::Kind::ProductionAdded:
        if (m_hRoot) InsertProductionItem(platform::ToQString(production->label));
        break;
    case PlanChange::Kind::ProductionRemoved: {
        if (QTreeWidgetItem* item = ProductionItemWithText(platform::ToQString(production->label))) {
            if (item == m_hClickedItem) m_hClickedItem = nullptr;
            if (item == m_editDlg.editItem) m_editDlg.editItem = nullptr;
            delete item;
        }
        if (m_editDlg.editProduction == production) {
            m_editDlg.editProduction = nullptr;
            m_editDlg.hide();
        }
        if (m_pListView && m_pListView->DetailWindow().m_pProduction == production) ShowPlanMatrix();
        break;
    }
    case PlanChange::Kind::ProductionChanged:
        if (change.previousLabel != production->label)
            if (QTreeWidgetItem* item = ProductionItemWithText(platform::ToQString(change.previousLabel)))
                item->setText(0, platform::ToQString(production->label));
        if (m_editDlg.editProduction == production && m_editDlg.isVisible()) m_editDlg.ReloadResourceRows();
        break;
    default:
        break;
    }
    viewport()->update();
}

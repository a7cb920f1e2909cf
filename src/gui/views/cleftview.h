// SPDX-License-Identifier: MIT
#pragma once
// The left pane of a plan window: the plan as a tree (root = plan, one child per
// production) and the window's navigator. A click on the root shows the matrix, a
// click on a production its detail page; right clicks open the "Edit Plan" (312) and
// "Edit Production" (313) menus. Items carry no link to their production: the link is
// the label (ProductionList::FindByLabel).
//
// The editing side (the commands of menus 312/313, the two modeless production dialogs
// and their window messages) lives in cleftview_production.cpp.
#include <QPoint>
#include <QTreeWidget>
#include <memory>

#include "dialogs/cdlgaddproduction.h"
#include "dialogs/cdlgeditproduction.h"
#include "doc/plan_commands.h"
#include "platform/menu_template.h"
#include "platform/view.h"

class CChildFrame;
class CTarnwickDoc;
class CTarnwickView;
namespace platform {
class WindowMessage;
}
namespace tarnwick {
struct Plan;
struct Production;
}

class CLeftView : public QTreeWidget, public platform::View {
    Q_OBJECT
public:
    explicit CLeftView(CTarnwickDoc* document, QWidget* parent = nullptr);
    ~CLeftView() override;

    CTarnwickDoc* GetDocument() const;

    void OnInitialUpdate() override;
    // Rebuilds every item from the plan; trims labels and names empty ones "Untitled".
    void FillTree();
    // Right pane to the matrix, rebuilt from the plan.
    void ShowPlanMatrix();
    // Right pane to the detail page of `production` (none: background only).
    void ShowProductionDetail(tarnwick::Production* production);

    // The production of an item: the first with the item's trimmed text as label.
    tarnwick::Production* ProductionOfItem(const QTreeWidgetItem* item) const;
    // Inserts a child of the root with `label`, in sorted order.
    QTreeWidgetItem* InsertProductionItem(const QString& label);

    QTreeWidgetItem* RootItem() const { return m_hRoot; }
    QTreeWidgetItem* ClickedItem() const { return m_hClickedItem; }
    CTarnwickView* ListView() const { return m_pListView; }
    CChildFrame* ChildFrame() const { return m_pChildFrame; }
    tarnwick::Plan* Plan() const { return m_pPlan; }

    // Files a new production into the plan and the tree and takes it over. One
    // confirmed without resources (the Add dialog's database option) is first given
    // demo values. A production whose ID the plan holds already is not filed: the user
    // is told, and it goes back to the Add dialog when that has none.
    // The production and the plan materials it brings are one undo step.
    void AddProduction(std::unique_ptr<tarnwick::Production> production);

    // Asks, naming the production of `item`, and takes it out of the plan (one undo step).
    void DeleteProductionOfItem(QTreeWidgetItem* item);

    CDLGAddProduction& AddDialog() { return m_addDlg; }
    CDLGEditProduction& EditDialog() { return m_editDlg; }

protected:
    // Production commands. The commands arrive from the context menus; the messages
    // are posted by the production dialogs.
    virtual void WireProductionDialogs();
    virtual void OnAddProduction();                                  // 32784, menu 312
    virtual void OnEditProduction();                                 // 32785, menu 313
    virtual void OnProductionAdded(const platform::WindowMessage&);    // WM_PRODUCTION_ADDED
    virtual void OnProductionChanged(const platform::WindowMessage&);  // WM_PRODUCTION_CHANGED

    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void customEvent(QEvent* event) override;

    // Left click at `point` (viewport coordinates), before the tree's own handling.
    void OnLButtonDown(QPoint point);
    // Right click; false when the tree's own handling must not follow.
    bool OnRButtonDown(QPoint point);

private:
    void ShowPopup(const platform::MenuTemplate& menu);
    // The tree, the edit dialog and the detail page follow every change of the plan.
    void OnPlanChanged(const PlanChange& change);
    QTreeWidgetItem* ProductionItemWithText(const QString& text) const;
    void OnEditCopy(bool cut);
    void OnEditPaste();
    void OnPlanTitleChanged();

    CChildFrame* m_pChildFrame = nullptr;
    QTreeWidgetItem* m_hClickedItem = nullptr;
    QTreeWidgetItem* m_hRoot = nullptr;
    CTarnwickView* m_pListView = nullptr;
    QPoint m_ptMenu;
    tarnwick::Plan* m_pPlan = nullptr;
    CDLGEditProduction m_editDlg;
    CDLGAddProduction m_addDlg;
};

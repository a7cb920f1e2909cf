// SPDX-License-Identifier: MIT
#pragma once
// "Edit Production" (template 318): changes a production of the plan in place. Modeless,
// one per tree view. Resources added or removed change the production at once; "OK"
// writes price, cost, minimum and maximum only when all four pass their checks, renews
// the label and posts WM_PRODUCTION_CHANGED to its owner.
#include "dialogs/cdlgresourcedetail.h"

class QUndoCommand;

class CTarnwickDoc;
class QTreeWidgetItem;

extern const platform::DialogTemplate kEditProductionTemplate;

class CDLGEditProduction : public platform::TemplateDialog {
    Q_OBJECT
public:
    explicit CDLGEditProduction(QWidget* parent = nullptr);

    QObject* owner = nullptr;                          // receives WM_PRODUCTION_CHANGED
    QTreeWidgetItem* editItem = nullptr;                // the tree item, read back by the tree view
    tarnwick::Production* editProduction = nullptr;     // the plan's own production
    CDLGResourceDetail resourceDialog;                  // its target production stays unset
    CTarnwickDoc* document = nullptr;                   // whose undo stack takes the edits

    // Fills the controls from `editProduction`; without one nothing changes.
    void LoadProduction();
    // The resource rows again from `editProduction`, after an undo or redo changed its
    // ingredients; the typed values stay. Nothing while the dialog's own edit is applied.
    void ReloadResourceRows();

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnOK() override;

private:
    void AddResource();
    void RemoveResource();
    void Push(QUndoCommand* command);

    bool applying_ = false;
};

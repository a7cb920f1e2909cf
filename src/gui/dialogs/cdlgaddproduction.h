// SPDX-License-Identifier: MIT
#pragma once
// "Add Production" (template 314): builds one new production. Modeless, one per tree
// view. The production under construction belongs to the dialog until an "Add" that
// passes every check; the dialog then posts WM_PRODUCTION_ADDED to its owner, which
// takes the production out of `pendingProduction`. Cancel discards it.
#include <memory>

#include "dialogs/cdlgresourcedetail.h"
#include "model/plan.h"

extern const platform::DialogTemplate kAddProductionTemplate;

class CDLGAddProduction : public platform::TemplateDialog {
    Q_OBJECT
public:
    explicit CDLGAddProduction(QWidget* parent = nullptr);
    ~CDLGAddProduction() override;

    QObject* owner = nullptr;           // receives WM_PRODUCTION_ADDED
    tarnwick::Plan* plan = nullptr;     // searched for duplicate IDs and names
    bool fromDatabase = false;          // mirrors box 1018
    std::unique_ptr<tarnwick::Production> pendingProduction;
    CDLGResourceDetail resourceDialog;

    // Starts a new production: the list emptied, the box cleared with the controls
    // it disables enabled, the six entries emptied, a new empty pending production.
    // The window must exist.
    void Reset();

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void EnableDatabaseControls();
    void AddResource();
    void RemoveResource();
};

// SPDX-License-Identifier: MIT
#pragma once
// "Add Production" (template 314): builds one new production. Modeless, one per tree
// view. The production under construction belongs to the dialog until an "Add" that
// passes every check; the dialog then posts WM_PRODUCTION_ADDED to its owner, which
// takes the production out of `pendingProduction`. Cancel discards it.
//
// With the database box checked and a database set up, "Add" takes price, cost and
// the resources (and, for a plan loaded from the database, minimum and maximum for
// its period) from the database for the ID typed, off the window's thread.
#include <QDate>
#include <memory>

#include "database/database_task.h"
#include "dialogs/cdlgresourcedetail.h"
#include "model/plan.h"

class DatabaseProgressLine;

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
    // The period of a plan loaded from the database; invalid for any other plan.
    QDate databasePeriod;

    // Starts a new production: the list emptied, the box cleared with the controls
    // it disables enabled, the six entries emptied, a new empty pending production.
    // The window must exist.
    void Reset();

    DatabaseTask& Task() { return task_; }
    DatabaseProgressLine* ProgressLine() const { return progress_; }

    static const QString kNotInDatabase;
    static const QString kNoIngredientsInDatabase;

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void EnableDatabaseControls();
    void AddResource();
    void RemoveResource();
    void ShowHistoryData();
    // The production has passed its checks: hand it to the owner and hide.
    void HandOver();
    void RetrieveFromDatabase();

    DatabaseTask task_;
    DatabaseProgressLine* progress_ = nullptr;
};

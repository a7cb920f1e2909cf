// SPDX-License-Identifier: MIT
#pragma once
// One plan from New or Open to its close: owns the plan and the plan settings dialog,
// knows the views it notifies (by posted window messages), and saves the plan file
// with its workbook (Save, Save As, and the save when a modified plan closes).
#include <QList>
#include <QString>

#include "dialogs/cdlgperiod.h"
#include "model/plan.h"
#include "platform/document.h"

class CLeftView;
class CTarnwickView;
class PlanFileGuard;
class RecoveryKeeper;
struct RecoveryEntry;

class CTarnwickDoc : public platform::Document {
    Q_OBJECT
public:
    static constexpr int ID_FILE_SAVE = 57603;
    static constexpr int ID_FILE_SAVE_AS = 57604;

    CTarnwickDoc();
    ~CTarnwickDoc() override;

    tarnwick::Plan plan;
    // The views the document notifies: the last registered of each kind.
    CLeftView* treeView = nullptr;
    CTarnwickView* listView = nullptr;
    CDLGPERIOD settingsDialog;
    QString savePath;

    // Views register when they are created and leave when they are destroyed, so a
    // closed second window ("New Window") never stays the target of a message.
    void RegisterTreeView(CLeftView* view);
    void RegisterListView(CTarnwickView* view);
    void UnregisterView(const QObject* view);

    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& path) override;
    // The framework's save with a plan file's path: writes the plan file and, beside
    // it, the workbook. True when both were written.
    bool OnSaveDocument(const QString& path) override;
    // The save from the close question writes where Save would.
    bool DoFileSave() override;

    void OnFileSave();
    void OnFileSaveAs();

    // Opens the unsaved edits a run left behind as a modified plan that saves to its
    // original file (or asks for a name, for a plan never saved).
    bool OnRecoverDocument(const RecoveryEntry& entry);

    RecoveryKeeper& Recovery() const { return *recovery_; }
    PlanFileGuard& FileGuard() const { return *fileGuard_; }

    // The document's messages, with %s for the path.
    static const QString kOpeningFailed;
    static const QString kParsingFailed;
    static const QString kSaveFailed;

private:
    // Writes the plan file at `planPath` and the workbook beside it; clears the
    // modified flag when both are on disk.
    // Unless `confirmed`, first asks when another program holds or changed the file.
    bool WriteBothFiles(const QString& planPath, bool confirmed = false);

    QList<CLeftView*> treeViews_;
    QList<CTarnwickView*> listViews_;
    RecoveryKeeper* recovery_;
    PlanFileGuard* fileGuard_;
};

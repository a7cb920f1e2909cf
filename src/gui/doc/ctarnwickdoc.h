// SPDX-License-Identifier: MIT
#pragma once
// One plan from New or Open to its close: owns the plan, tells its views when the
// plan was loaded or renamed (signals they turn into posted window messages), and
// saves the plan file with its workbook (Save, Save As, and the save when a modified
// plan closes). What New asks the planner comes from the application (askNewPlan).
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUndoStack>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "doc/plan_commands.h"
#include "model/plan.h"
#include "platform/document.h"

class CLeftView;
class CTarnwickView;
class PlanFileGuard;
class PlanSolveSession;
class RecoveryKeeper;
struct RecoveryEntry;

// What New takes from the planner: the plan settings dialog's answer.
struct NewPlanSettings {
    QString planName;
    QString startDateText;
    bool fromDatabase = false;
    // The plan loaded for the chosen lines, its period and what the load warned
    // about, when it came from the database.
    std::shared_ptr<tarnwick::Plan> loadedPlan;
    QDate periodStart;
    QStringList loadWarnings;
};

class CTarnwickDoc : public platform::Document {
    Q_OBJECT
public:
    static constexpr int ID_FILE_SAVE = 57603;
    static constexpr int ID_FILE_SAVE_AS = 57604;
    static constexpr int ID_EDIT_UNDO = 57643;
    static constexpr int ID_EDIT_REDO = 57644;

    CTarnwickDoc();
    ~CTarnwickDoc() override;

    tarnwick::Plan plan;
    // The views the document notifies: the last registered of each kind.
    CLeftView* treeView = nullptr;
    CTarnwickView* listView = nullptr;
    // Asks what New makes (the plan settings dialog); nothing on Cancel. Without it
    // New makes nothing.
    std::function<std::optional<NewPlanSettings>()> askNewPlan;
    QString savePath;
    // The period a plan loaded from the database was loaded for; invalid for any
    // other plan. Add Production takes minimum and maximum for it.
    QDate databasePeriod;

    // Views register when they are created and leave when they are destroyed, so a
    // closed second window ("New Window") never stays the last of its kind.
    void RegisterTreeView(CLeftView* view);
    void RegisterListView(CTarnwickView* view);
    void UnregisterView(const CLeftView* view);
    void UnregisterView(const CTarnwickView* view);

    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& path) override;
    // The framework's save with a plan file's path: writes the plan file and, beside
    // it, the workbook. True when both were written.
    bool OnSaveDocument(const QString& path) override;
    // The save from the close question writes where Save would.
    bool DoFileSave() override;

    void OnFileSave();
    void OnFileSaveAs();
    // The name Save As offers: the plan's name, or for a plan opened read-only a free
    // name beside its file.
    QString ProposedSaveName() const;

    // Edits of the plan: every change goes through this stack (see plan_commands.h).
    // The document is modified while the stack is away from its state when the plan
    // was last saved or opened, and a new plan until it is first saved.
    QUndoStack& UndoStack() { return undoStack_; }
    // Runs the command and keeps it for undo.
    void PushEdit(QUndoCommand* command) { undoStack_.push(command); }
    // Called by the commands for each change they make, redo and undo alike.
    void NotifyPlanChanged(const PlanChange& change) { emit planChanged(change); }

    // True: modified whatever the stack says, until the next save (a new plan).
    // False: the plan as it stands is saved; the stack's present state becomes clean.
    void SetModifiedFlag(bool modified = true) override;

    // Reads the plan file at `path` for a new window in place of this plan's (Reload):
    // false, with the reason shown, when it does not read whole.
    bool OnReloadDocument(const QString& path);

    // Moves with every change of the plan, undo and redo included, and never comes
    // back: what was worked out from the plan at one revision is out of date at any
    // other, even where undo has made the plan equal to the saved one again.
    quint64 Revision() const { return revision_; }

    // Opens the unsaved edits a run left behind as a modified plan that saves to its
    // original file (or asks for a name, for a plan never saved).
    bool OnRecoverDocument(const RecoveryEntry& entry);

    RecoveryKeeper& Recovery() const { return *recovery_; }
    PlanFileGuard& FileGuard() const { return *fileGuard_; }
    // The plan's solve (Plan > Solve and its result), made on first use; none before.
    PlanSolveSession& SolveSession();
    PlanSolveSession* FindSolveSession() const { return solveSession_.get(); }

    // The document's messages, with %s for the path.
    static const QString kOpeningFailed;
    static const QString kParsingFailed;
    static const QString kSaveFailed;
    // kSaveFailed for `path`, with the system's reason (or the text the file cannot
    // carry) below it.
    static QString SaveFailedMessage(const QString& path, const std::string& reason);

signals:
    // The plan was replaced whole (New, Open, Reload, Recover): the matrix is built anew.
    void planLoaded();
    // The plan's name or file changed: the tree's root and the captions follow.
    void titleChanged();
    // Each change of the plan, as it happens. modifiedFlagSet follows once per step.
    void planChanged(const PlanChange& change);
    // A whole step was done, undone or redone: views that wait for the plan to be
    // complete again (a production with the materials it brings) catch up now.
    void editApplied();

private:
    void OnUndoStackMoved();

    // Writes the plan file at `planPath` and then the workbook beside it; clears the
    // modified flag when both are on disk. A failure is shown with its reason.
    // Unless `confirmed`, first asks when another program holds or changed the file.
    bool WriteBothFiles(const QString& planPath, bool confirmed = false);

    QList<CLeftView*> treeViews_;
    QList<CTarnwickView*> listViews_;
    QUndoStack undoStack_;
    bool modifiedUntilSaved_ = false;
    quint64 revision_ = 0;

    RecoveryKeeper* recovery_;
    PlanFileGuard* fileGuard_;
    std::unique_ptr<PlanSolveSession> solveSession_;
};

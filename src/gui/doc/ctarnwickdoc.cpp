// SPDX-License-Identifier: MIT
#include "doc/ctarnwickdoc.h"

#include <QDir>
#include <QFileInfo>

#include "doc/plan_file_guard.h"
#include "doc/plan_solve_session.h"
#include "doc/recovery_keeper.h"
#include "export/workbook.h"
#include "model/demo_plan.h"
#include "model/plan_copy.h"
#include "planfile/plan_file.h"
#include "platform/document_template.h"
#include "platform/modal.h"
#include "platform/text_edge.h"

using platform::FormatMessage;
using platform::ShowMessage;
using platform::ToQString;
using platform::ToText;

// Moves one plan between disk, undo stack and views. New, Open, Reload and Recover fill the same
// `plan` object in place and post messages to the views only after it has been filled. Save and
// Save As meet in WriteBothFiles, which writes the plan file, then the workbook, and clears the
// modified flag last. That flag joins two sources, a bool that holds until the next save and the
// undo stack's distance from its clean state. The file guard is asked before a path is opened,
// recovered or written, while a reload skips that question.
const QString CTarnwickDoc::kOpeningFailed = QStringLiteral("Opening %s failed.");
const QString CTarnwickDoc::kParsingFailed = QStringLiteral("Parsing %s failed.");
const QString CTarnwickDoc::kSaveFailed =
    QStringLiteral("Failed to save file as %s. Maiby it is opened in another application.");

namespace {

// The load's warnings in one message, the first few of a long list.
QString LoadWarningsText(const QStringList& warnings) {
    constexpr qsizetype kShown = 10;
    // mid stops at the end of a shorter list: 4 warnings give 4 lines, 10 give 10, and 13 give 10
    // plus "... and 3 more."
    QStringList lines = warnings.mid(0, kShown);
    if (warnings.size() > kShown) lines.append(QStringLiteral("... and %1 more.").arg(warnings.size() - kShown));
    return lines.join(u'\n');
}

}  // namespace

QString CTarnwickDoc::SaveFailedMessage(const QString& path, const std::string& reason) {
    const QString message = FormatMessage(kSaveFailed, path);
    QString why = QString::fromStdString(reason);
    // Has to come before why[0], which would be out of range in an empty string. Otherwise "disk
    // full" ends up as "Disk full." under a blank line.
    if (why.isEmpty()) return message;
    why[0] = why[0].toUpper();
    if (!why.endsWith(u'.')) why += u'.';
    return message + QStringLiteral("\n\n") + why;
}

CTarnwickDoc::CTarnwickDoc()
    : recovery_(new RecoveryKeeper(*this)), fileGuard_(new PlanFileGuard(*this)) {
    recovery_->setParent(this);
    fileGuard_->setParent(this);
    OnCommand(ID_FILE_SAVE, [this] { OnFileSave(); });
    OnCommand(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
    OnCommand(ID_EDIT_UNDO, [this] { undoStack_.undo(); }, [this](platform::CommandState& state) {
        state.enabled = undoStack_.canUndo();
        state.text = undoStack_.canUndo() ? QStringLiteral("&Undo %1\tCtrl+Z").arg(undoStack_.undoText())
                                          : QStringLiteral("&Undo\tCtrl+Z");
    });
    OnCommand(ID_EDIT_REDO, [this] { undoStack_.redo(); }, [this](platform::CommandState& state) {
        state.enabled = undoStack_.canRedo();
        state.text = undoStack_.canRedo() ? QStringLiteral("&Redo %1\tCtrl+Y").arg(undoStack_.redoText())
                                          : QStringLiteral("&Redo\tCtrl+Y");
    });
    connect(&undoStack_, &QUndoStack::indexChanged, this, [this] { OnUndoStackMoved(); });
}

void CTarnwickDoc::SetModifiedFlag(bool modified) {
    // Marking the plan modified says it changed outside the undo stack.
    if (modified) ++revision_;
    modifiedUntilSaved_ = modified;
    // Must precede the isClean() below: with the stack three steps past its last clean state, the
    // flag would otherwise stay set right after a save.
    if (!modified) undoStack_.setClean();
    platform::Document::SetModifiedFlag(modified || !undoStack_.isClean());
}

void CTarnwickDoc::OnUndoStackMoved() {
    // Every step, so that whatever was worked out from the plan learns that it changed.
    ++revision_;
    // Saved at step 2, an undo to step 1 sets the flag and a redo to step 2 clears it again, while
    // revision_ has moved on by two.
    platform::Document::SetModifiedFlag(modifiedUntilSaved_ || !undoStack_.isClean());
    // Last, so that a receiver finds the new revision and flag. During the planChanged signals of
    // the same step, Revision() still gives the old number.
    emit editApplied();
}

CTarnwickDoc::~CTarnwickDoc() {
    // The solver process ends before the plan it was handed goes.
    solveSession_.reset();
    plan.materials.Clear();
    plan.productions.Clear();
}

PlanSolveSession& CTarnwickDoc::SolveSession() {
    if (!solveSession_) solveSession_ = std::make_unique<PlanSolveSession>(*this);
    return *solveSession_;
}

// The newest view becomes the target; the list keeps the older ones for UnregisterView to fall
// back on.
void CTarnwickDoc::RegisterTreeView(CLeftView* view) {
    treeViews_.append(view);
    treeView = view;
}

void CTarnwickDoc::RegisterListView(CTarnwickView* view) {
    listViews_.append(view);
    listView = view;
}

void CTarnwickDoc::UnregisterView(const CLeftView* view) {
    treeViews_.removeAll(view);
    if (treeView == view) treeView = treeViews_.isEmpty() ? nullptr : treeViews_.constLast();
}

void CTarnwickDoc::UnregisterView(const CTarnwickView* view) {
    listViews_.removeAll(view);
    if (listView == view) listView = listViews_.isEmpty() ? nullptr : listViews_.constLast();
}

bool CTarnwickDoc::OnNewDocument() {
    std::optional<NewPlanSettings> settings = askNewPlan ? askNewPlan() : std::nullopt;
    if (!settings) return false;
    if (!platform::Document::OnNewDocument()) return false;
    QString name = settings->planName + u' ' + settings->startDateText;
    name.replace(u'/', u'-');
    plan.name = ToText(name);
    SetTitle(name);
    if (settings->loadedPlan) {
        tarnwick::CopyPlan(*settings->loadedPlan, plan);
        settings->loadedPlan.reset();
        plan.name = ToText(name);
        databasePeriod = settings->periodStart;
        // Before the notification, so that the views are built once the plan is complete.
        if (!settings->loadWarnings.isEmpty())
            ShowMessage(LoadWarningsText(settings->loadWarnings), platform::MessageIcon::Information);
    } else if (settings->fromDatabase) {
        // No database set up: demo data, as always.
        tarnwick::GenerateDemoPlan(plan, tarnwick::SharedRandomSource());
    }
    emit planLoaded();
    SetModifiedFlag(true);
    return true;
}

bool CTarnwickDoc::OnOpenDocument(const QString& path) {
    // Saves, the lock and the recovery copies' index name the file whatever folder a
    // later run starts in; messages name it as it was given.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!fileGuard_->BeforeOpen(absolute)) {
        SetOpenCancelled();
        return false;
    }
    if (!platform::Document::OnOpenDocument(path)) return false;
    savePath = absolute;
    switch (tarnwick::ReadPlanFile(plan, ToText(path))) {
    case tarnwick::ReadOutcome::NotOpened:
        ShowMessage(FormatMessage(kOpeningFailed, path));
        return false;
    case tarnwick::ReadOutcome::NotParsed:
        ShowMessage(FormatMessage(kParsingFailed, path));
        return false;
    case tarnwick::ReadOutcome::Read:
        break;
    }
    fileGuard_->Opened(absolute);
    emit titleChanged();
    emit planLoaded();
    return true;
}

bool CTarnwickDoc::OnReloadDocument(const QString& path) {
    const auto outcome = tarnwick::ReadPlanFile(plan, ToText(path));
    if (outcome != tarnwick::ReadOutcome::Read) {
        const QString& failed = outcome == tarnwick::ReadOutcome::NotOpened ? kOpeningFailed : kParsingFailed;
        ShowMessage(FormatMessage(failed, path) + QStringLiteral("\n\n") + PlanFileGuard::kNotReloaded);
        return false;
    }
    savePath = path;
    SetPathName(path, false);
    emit titleChanged();
    emit planLoaded();
    return true;
}

bool CTarnwickDoc::OnRecoverDocument(const RecoveryEntry& entry) {
    // Saves go to the original file, and only when the user saves. Cancel at the lock
    // question leaves the edits for the next start. An original that is gone, or named
    // relative to a folder that is not known (as older versions stored it), is never
    // guessed at: Save asks for a name.
    const QFileInfo original(entry.originalPath);
    const QString originalPath =
        !entry.originalPath.isEmpty() && original.isAbsolute() && original.exists() ? entry.originalPath : QString();
    if (!originalPath.isEmpty() && !fileGuard_->BeforeOpen(originalPath)) return false;
    const auto snapshot = recovery_store::ReadableSnapshot(entry);
    if (!snapshot || tarnwick::ReadPlanFile(plan, ToText(*snapshot)) != tarnwick::ReadOutcome::Read) {
        ShowMessage(FormatMessage(kParsingFailed, snapshot.value_or(recovery_store::IndexPath(entry.key))));
        return false;
    }
    plan.name = ToText(entry.planName);
    savePath = originalPath;
    if (!savePath.isEmpty()) {
        SetPathName(savePath, false);
        fileGuard_->Opened(savePath);
    }
    SetTitle(entry.planName);
    SetModifiedFlag(true);
    recovery_->Adopt(entry);
    emit titleChanged();
    emit planLoaded();
    return true;
}

bool CTarnwickDoc::WriteBothFiles(const QString& planPath, bool confirmed) {
    if (!confirmed && !fileGuard_->MayWrite(planPath)) return false;
    std::string reason;
    // The workbook is only written beside a plan file that was: it would otherwise
    // hold edits that the plan file, the one that is read back, does not.
    if (!tarnwick::WritePlanFile(plan, ToText(planPath), &reason)) {
        ShowMessage(SaveFailedMessage(planPath, reason));
        return false;
    }
    fileGuard_->Written(planPath);
    // The workbook's name never equals the plan file's: a path without ".tkw" gets
    // ".xml" appended instead of being used as it is.
    const QString workbookPath = ToQString(tarnwick::WorkbookPathFor(ToText(planPath)));
    if (!tarnwick::WriteWorkbook(plan, ToText(workbookPath), &reason,
                                 tarnwick::WorkbookFileOptions(ToText(planPath)))) {
        ShowMessage(SaveFailedMessage(workbookPath, reason));
        return false;
    }
    SetModifiedFlag(false);
    if (GetDocTemplate()) GetDocTemplate()->AddToRecentFileList(planPath);
    return true;
}

bool CTarnwickDoc::OnSaveDocument(const QString& path) { return WriteBothFiles(path); }

bool CTarnwickDoc::DoFileSave() {
    // A plan opened read-only is saved under a new name.
    if (fileGuard_->ReadOnly()) {
        OnFileSaveAs();
        // OnFileSaveAs returns nothing, so its success is read from the state: a cancel leaves the
        // guard read-only, a failed write leaves the plan modified.
        return !fileGuard_->ReadOnly() && !IsModified();
    }
    if (savePath.isEmpty()) return platform::Document::DoFileSave();
    return WriteBothFiles(savePath);
}

QString CTarnwickDoc::ProposedSaveName() const {
    if (!fileGuard_->ReadOnly() || savePath.isEmpty()) return ToQString(plan.name);
    // Another program holds the file: a free name beside it, never the file itself.
    const QFileInfo file(savePath);
    const QString base = file.completeBaseName();
    // Ends at the first free name: "North (copy).tkw", then "North (copy 2).tkw", and so on.
    // completeBaseName cuts only the last suffix, so "north.v2.tkw" gives "north.v2 (copy).tkw".
    for (int copy = 1;; ++copy) {
        const QString name = copy == 1 ? QStringLiteral("%1 (copy).tkw").arg(base)
                                       : QStringLiteral("%1 (copy %2).tkw").arg(base).arg(copy);
        const QString candidate = file.dir().filePath(name);
        if (!QFileInfo::exists(candidate)) return candidate;
    }
}

void CTarnwickDoc::OnFileSaveAs() {
    const auto chosen = platform::AskSaveFileName(ProposedSaveName(), QStringLiteral("Tarnwick  (*.tkw)"),
                                                  QStringLiteral("tkw"));
    if (!chosen || !fileGuard_->MayWrite(*chosen)) return;
    savePath = *chosen;
    // The name is the file name less its last four characters, taken to be ".tkw".
    const QString fileName = QFileInfo(savePath).fileName();
    plan.name = ToText(fileName.left(qMax<qsizetype>(0, fileName.size() - 4)));
    if (WriteBothFiles(savePath, true)) SetPathName(savePath, false);
    SetTitle(ToQString(plan.name));
    emit titleChanged();
}

void CTarnwickDoc::OnFileSave() {
    // Unlike DoFileSave, which leaves a plan without a path to the framework, both cases go to
    // Save As here.
    if (savePath.isEmpty() || fileGuard_->ReadOnly()) {
        OnFileSaveAs();
        return;
    }
    WriteBothFiles(savePath);
}

// SPDX-License-Identifier: MIT
#include "platform/document.h"

#include <QFileInfo>

#include "platform/document_template.h"
#include "platform/modal.h"

namespace platform {

// Keeps a document's title, path and modified flag, and runs its save sequence. SaveModified leads
// through DoFileSave to DoSave, which finds a name, calls the virtual OnSaveDocument and only then
// takes the new path. A false result at any step travels back to the caller, which is how a
// cancelled dialog stops a window from closing.
Document::Document() = default;
Document::~Document() = default;

void Document::SetTitle(const QString& title) {
    title_ = title;
    emit titleChanged(title_);
}

void Document::SetPathName(const QString& path, bool addToRecentFiles) {
    // DocumentTemplate::MakeDocument compares absolute paths to find a document that is already
    // open, so the path is stored in that form.
    pathName_ = QFileInfo(path).absoluteFilePath();
    SetTitle(QFileInfo(path).fileName());
    if (addToRecentFiles && template_) template_->AddToRecentFileList(pathName_);
}

void Document::SetModifiedFlag(bool modified) {
    modified_ = modified;
    emit modifiedFlagSet(modified);
}

bool Document::OnNewDocument() {
    pathName_.clear();
    SetModifiedFlag(false);
    return true;
}

bool Document::OnOpenDocument(const QString&) {
    SetModifiedFlag(false);
    return true;
}

bool Document::OnSaveDocument(const QString&) {
    SetModifiedFlag(false);
    return true;
}

bool Document::SaveModified() {
    if (!IsModified()) return true;
    switch (AskSaveChanges(title_)) {
    case SaveChangesAnswer::Cancel: return false;
    case SaveChangesAnswer::Discard: return true;
    case SaveChangesAnswer::Save: break;
    }
    return DoFileSave();
}

bool Document::DoFileSave() { return DoSave(pathName_); }

bool Document::DoSave(const QString& path) {
    QString target = path;
    if (target.isEmpty()) {
        FileDialogRequest request;
        request.save = true;
        request.initialName = title_;
        request.confirmOverwrite = true;
        if (template_) {
            request.filters = {template_->FileDialogFilter()};
            // Drops the leading dot: ".tkw" becomes "tkw".
            request.defaultSuffix = template_->Strings().filterExtension.mid(1);
        }
        const auto chosen = AskFileName(request);
        if (!chosen) return false;
        target = *chosen;
    }
    // A failed save returns before SetPathName, so the document keeps its former name and path.
    if (!OnSaveDocument(target)) return false;
    SetPathName(target);
    return true;
}

}  // namespace platform

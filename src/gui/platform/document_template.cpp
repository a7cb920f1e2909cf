// SPDX-License-Identifier: MIT
#include "platform/document_template.h"

#include <QFileInfo>
#include <QMdiArea>

#include "platform/document.h"
#include "platform/mdi_child_frame.h"
#include "platform/modal.h"
#include "platform/recent_file_list.h"
#include "platform/view.h"

namespace platform {

// Builds each document with its frame, and ties the document's life to its frames. MakeDocument
// registers the document, creates the frame, runs the set-up step and only then updates and shows
// the views. Closing runs the other way: a deleted MdiChildFrame calls RemoveFrame, and the last
// one leads to DestroyDocument. The raw pointers in documents_ are owning.
DocumentTemplate::DocumentTemplate(TemplateStrings strings, DocumentFactory makeDocument,
                                   FrameFactory makeFrame)
    : strings_(std::move(strings)), makeDocument_(std::move(makeDocument)),
      makeFrame_(std::move(makeFrame)) {}

// Nothing is asked about unsaved changes here; SaveAllModified has to run earlier for that.
DocumentTemplate::~DocumentTemplate() { CloseAllDocuments(); }

QString DocumentTemplate::FileDialogFilter() const {
    return strings_.filterName + QStringLiteral(" (*") + strings_.filterExtension + u')';
}

void DocumentTemplate::AddToRecentFileList(const QString& path) {
    if (!recentFiles_) return;
    recentFiles_->Add(path);
    recentFiles_->WriteList();
    emit recentFilesChanged();
}

MdiChildFrame* DocumentTemplate::CreateNewFrame(Document& document) {
    MdiChildFrame* frame = makeFrame_(document);
    if (!frame) return nullptr;
    // A frame that fails here is not yet in frames_, so RemoveFrame, called from its destructor,
    // finds nothing and leaves the document alive for the caller.
    if (!frame->OnCreateClient()) {
        delete frame;
        return nullptr;
    }
    document.frames_.append(frame);
    if (mdiArea_) mdiArea_->addSubWindow(frame);
    return frame;
}

void DocumentTemplate::InitialUpdateFrame(MdiChildFrame* frame) {
    // The views are brought up to date before the frame is shown.
    for (View* view : frame->Views()) view->OnInitialUpdate();
    // A tab shows its window whole, even before the main window is first activated.
    if (mdiArea_ && mdiArea_->viewMode() == QMdiArea::TabbedView) frame->showMaximized();
    else frame->show();
    if (mdiArea_) mdiArea_->setActiveSubWindow(frame);
}

Document* DocumentTemplate::OpenDocumentFile(const QString& path) {
    return MakeDocument(
        [&path](Document& made) { return path.isEmpty() ? made.OnNewDocument() : made.OnOpenDocument(path); }, path);
}

Document* DocumentTemplate::OpenDocumentWith(const std::function<bool(Document&)>& setUp) {
    return MakeDocument(setUp, QString());
}

Document* DocumentTemplate::MakeDocument(const std::function<bool(Document&)>& setUp, const QString& path) {
    if (!path.isEmpty()) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        for (Document* open : documents_) {
            // A document without frames has no window to activate, and constFirst needs a
            // non-empty list.
            if (open->GetPathName() == absolute && !open->Frames().isEmpty()) {
                if (mdiArea_) mdiArea_->setActiveSubWindow(open->Frames().constFirst());
                return open;
            }
        }
    }
    lastOpenCancelled_ = false;
    std::unique_ptr<Document> owned = makeDocument_();
    Document* document = owned.get();
    // Must be set before any frame can be deleted, since the frame's destructor reaches
    // RemoveFrame through this pointer.
    document->template_ = this;
    // Ownership passes from the unique_ptr to documents_; from here on DestroyDocument deletes the
    // document.
    documents_.append(owned.release());

    MdiChildFrame* frame = CreateNewFrame(*document);
    if (!frame) {
        ShowMessage(QStringLiteral("Failed to create empty document."));
        DestroyDocument(document);
        return nullptr;
    }
    if (!setUp(*document)) {
        // Read before the frame is deleted, because the document is gone afterwards.
        lastOpenCancelled_ = document->OpenCancelled();
        // Deleting the last frame takes the document with it.
        delete frame;
        return nullptr;
    }
    // New and OpenDocumentWith pass an empty path, so their documents keep the modified flag that
    // the set-up left, and no path is set here.
    if (!path.isEmpty()) {
        document->SetPathName(path);
        document->SetModifiedFlag(false);
    }
    InitialUpdateFrame(frame);
    emit documentsChanged();
    return document;
}

MdiChildFrame* DocumentTemplate::OpenNewWindow(Document& document) {
    MdiChildFrame* frame = CreateNewFrame(document);
    if (!frame) return nullptr;
    InitialUpdateFrame(frame);
    return frame;
}

bool DocumentTemplate::SaveAllModified() {
    // Works on a copy, so the loop stays valid if documents_ changes while a question is open. The
    // first refusal ends it, and documents saved before that stay saved.
    const QList<Document*> documents = documents_;
    for (Document* document : documents)
        if (!document->SaveModified()) return false;
    return true;
}

void DocumentTemplate::CloseAllDocuments() {
    // Each pass shortens documents_ or the first document's frames_, so the list is read afresh
    // every time instead of iterated.
    while (!documents_.isEmpty()) {
        Document* document = documents_.constFirst();
        if (document->frames_.isEmpty()) {
            DestroyDocument(document);
            continue;
        }
        // Each deleted frame removes itself; the last one destroys the document.
        delete document->frames_.constLast();
    }
}

bool DocumentTemplate::CanCloseFrame(MdiChildFrame* frame) {
    Document* document = frame->GetDocument();
    // Other windows still show the document, so closing this one loses nothing and no question is
    // asked.
    if (document->frames_.size() > 1) return true;
    return document->SaveModified();
}

void DocumentTemplate::RemoveFrame(MdiChildFrame* frame) {
    Document* document = frame->GetDocument();
    if (document->frames_.removeAll(frame) == 0) return;  // never fully created
    if (document->frames_.isEmpty()) DestroyDocument(document);
}

void DocumentTemplate::DestroyDocument(Document* document) {
    // Taken off the list before deletion, so that documents_ never holds a dangling pointer;
    // listeners are told last.
    documents_.removeAll(document);
    delete document;
    emit documentsChanged();
}

}  // namespace platform

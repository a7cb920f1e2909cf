// SPDX-License-Identifier: MIT
#pragma once
// Makes a document together with its child frame and views for New and Open, keeps
// the open documents, and closes a document with its last frame. Also holds the
// template's strings (file filter, extension) and feeds the recent-file list.
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QMdiArea;

namespace platform {

class Document;
class MdiChildFrame;
class RecentFileList;

class DocumentTemplate : public QObject {
    Q_OBJECT
public:
    struct TemplateStrings {
        QString windowTitle;
        QString documentName;
        QString fileNewName;
        QString filterName;        // "Tarnwick files  (.tkw)"
        QString filterExtension;   // ".tkw"
        QString fileTypeId;
        QString fileTypeName;
    };
    using DocumentFactory = std::function<std::unique_ptr<Document>()>;
    using FrameFactory = std::function<MdiChildFrame*(Document&)>;

    DocumentTemplate(TemplateStrings strings, DocumentFactory makeDocument, FrameFactory makeFrame);
    ~DocumentTemplate() override;

    const TemplateStrings& Strings() const { return strings_; }
    // The filter of the framework's own file dialogs, in Qt's form.
    QString FileDialogFilter() const;

    void SetMdiArea(QMdiArea* area) { mdiArea_ = area; }
    void SetRecentFileList(RecentFileList* list) { recentFiles_ = list; }
    void AddToRecentFileList(const QString& path);

    // New (empty path) or Open. Returns the document, or null when it was not made;
    // a document already open from `path` is activated instead.
    Document* OpenDocumentFile(const QString& path);
    // A document set up by `setUp` in place of New or Open (a recovered plan, say);
    // null when `setUp` returns false.
    Document* OpenDocumentWith(const std::function<bool(Document&)>& setUp);
    // A further window on `document` ("New Window").
    MdiChildFrame* OpenNewWindow(Document& document);

    const QList<Document*>& Documents() const { return documents_; }

    // Asks about every modified document; false when the user cancelled.
    bool SaveAllModified();
    void CloseAllDocuments();

    // Frame life: called by MdiChildFrame.
    bool CanCloseFrame(MdiChildFrame* frame);
    void RemoveFrame(MdiChildFrame* frame);

    // Whether the last New or Open ended because the user cancelled it, not because it failed.
    bool LastOpenCancelled() const { return lastOpenCancelled_; }

signals:
    void documentsChanged();
    // A file joined or moved up the recent-file list.
    void recentFilesChanged();

private:
    // For a `path` already open, activates its document instead; a path given is
    // the document's path name once `setUp` succeeds.
    Document* MakeDocument(const std::function<bool(Document&)>& setUp, const QString& path);
    MdiChildFrame* CreateNewFrame(Document& document);
    void InitialUpdateFrame(MdiChildFrame* frame);
    void DestroyDocument(Document* document);

    TemplateStrings strings_;
    DocumentFactory makeDocument_;
    FrameFactory makeFrame_;
    QMdiArea* mdiArea_ = nullptr;
    RecentFileList* recentFiles_ = nullptr;
    QList<Document*> documents_;
    bool lastOpenCancelled_ = false;
};

}  // namespace platform

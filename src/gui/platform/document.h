// SPDX-License-Identifier: MIT
#pragma once
// The framework's side of a document: title, path name, modified flag, and the
// save of a modified document when its last window closes. The document template
// creates a document with its frame and views for New and Open.
#include <QList>
#include <QObject>
#include <QString>

#include "platform/command_target.h"

namespace platform {

class DocumentTemplate;
class MdiChildFrame;

class Document : public QObject, public CommandTarget {
    Q_OBJECT
public:
    Document();
    ~Document() override;

    const QString& GetTitle() const { return title_; }
    virtual void SetTitle(const QString& title);
    // The path the framework opened or saved the document under; empty for a new one.
    const QString& GetPathName() const { return pathName_; }
    // Also titles the document with the file's name and, when asked, adds it to the
    // recent-file list.
    void SetPathName(const QString& path, bool addToRecentFiles = true);

    bool IsModified() const { return modified_; }
    virtual void SetModifiedFlag(bool modified = true);

    // The framework's standard steps; subclasses call them first.
    virtual bool OnNewDocument();                       // clears path name and modified flag
    virtual bool OnOpenDocument(const QString& path);   // clears the modified flag
    virtual bool OnSaveDocument(const QString& path);   // clears the modified flag

    // Asked when the document's last window closes: for a modified document, asks
    // whether to save and saves on Yes. False when closing must not go on.
    virtual bool SaveModified();
    // Saves under the path name, asking for one first when there is none.
    virtual bool DoFileSave();
    // Saves under `path`, or under a name asked for when `path` is empty; on success
    // the document takes the name.
    bool DoSave(const QString& path);

    // Set by a New or Open that the user cancelled part way, so that the caller can
    // tell a cancel from a failure.
    void SetOpenCancelled() { openCancelled_ = true; }
    bool OpenCancelled() const { return openCancelled_; }

    DocumentTemplate* GetDocTemplate() const { return template_; }
    const QList<MdiChildFrame*>& Frames() const { return frames_; }

signals:
    void titleChanged(const QString& title);
    // Every call of SetModifiedFlag, so that what was worked out from the document can
    // learn that it changed.
    void modifiedFlagSet(bool modified);

private:
    friend class DocumentTemplate;
    DocumentTemplate* template_ = nullptr;
    QList<MdiChildFrame*> frames_;
    QString title_;
    QString pathName_;
    bool modified_ = false;
    bool openCancelled_ = false;
};

}  // namespace platform

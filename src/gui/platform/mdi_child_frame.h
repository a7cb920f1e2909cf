// SPDX-License-Identifier: MIT
#pragma once
// The window of one document inside the main frame's MDI area. A subclass builds
// its client area and views in OnCreateClient. Closing the last frame of a modified
// document asks whether to save it first (Document::SaveModified).
#include <QList>
#include <QMdiSubWindow>

#include "platform/command_target.h"

namespace platform {

class Document;
class View;

class MdiChildFrame : public QMdiSubWindow, public CommandTarget {
    Q_OBJECT
public:
    explicit MdiChildFrame(Document& document);
    ~MdiChildFrame() override;

    Document* GetDocument() const { return document_; }

    // Creates the client area and the views; false when that failed.
    virtual bool OnCreateClient() = 0;

    // The frame's views in creation order.
    QList<View*> Views() const;
    // The view that has or last had the focus, else the first view.
    View* GetActiveView() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Document* document_;
};

}  // namespace platform

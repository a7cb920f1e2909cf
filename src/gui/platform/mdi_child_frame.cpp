// SPDX-License-Identifier: MIT
#include "platform/mdi_child_frame.h"

#include <QCloseEvent>

#include "platform/document.h"
#include "platform/document_template.h"
#include "platform/view.h"

namespace platform {

// Ties a window to its document: closing first asks the template, and destruction reports back to
// it. Because the frame deletes itself on close, an accepted close leads to the destructor, where
// RemoveFrame may destroy the document.
MdiChildFrame::MdiChildFrame(Document& document) : document_(&document) {
    setAttribute(Qt::WA_DeleteOnClose);
}

MdiChildFrame::~MdiChildFrame() {
    // The views go before the document may go with its last frame.
    delete widget();
    if (DocumentTemplate* docTemplate = document_->GetDocTemplate())
        docTemplate->RemoveFrame(this);
}

QList<View*> MdiChildFrame::Views() const {
    QList<View*> views;
    // The search is recursive, so views nested inside other widgets are found too.
    const auto children = findChildren<QWidget*>();
    for (QWidget* child : children)
        if (auto* view = dynamic_cast<View*>(child)) views.append(view);
    return views;
}

View* MdiChildFrame::GetActiveView() const {
    // Climbs from the focused widget to the nearest enclosing view; without one, the first view
    // found stands in.
    for (QWidget* w = focusWidget(); w && w != this; w = w->parentWidget())
        if (auto* view = dynamic_cast<View*>(w)) return view;
    const QList<View*> views = Views();
    return views.isEmpty() ? nullptr : views.first();
}

void MdiChildFrame::closeEvent(QCloseEvent* event) {
    DocumentTemplate* docTemplate = document_->GetDocTemplate();
    // An ignored event keeps the window open. A document without a template closes unasked.
    if (docTemplate && !docTemplate->CanCloseFrame(this)) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

}  // namespace platform

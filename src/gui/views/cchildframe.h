// SPDX-License-Identifier: MIT
#pragma once
// The window of one open plan: a splitter of one row and two panes, the plan tree
// (300 pixels wide at first) on the left and the matrix list on the right. Its caption
// is the plan's name, set by the tree view, with the modified mark while the plan has
// unsaved changes; it has no minimise or maximise box.
#include <QSplitter>

#include "platform/mdi_child_frame.h"

class CLeftView;
class CTarnwickDoc;
class CTarnwickView;

class CChildFrame : public platform::MdiChildFrame {
    Q_OBJECT
public:
    explicit CChildFrame(CTarnwickDoc& document);

    bool OnCreateClient() override;

    // The view of pane (0, 1) when it is the matrix list view, else none.
    CTarnwickView* GetRightPane() const;
    CLeftView* GetLeftPane() const;
    // Puts the split bar back where it started.
    void ResetSplit();
    // The plan's name as the caption (and tab), marked "(read-only)" for a plan that
    // Save may not write back, with the modified mark following the document.
    void SetCaption(const QString& planName);

    QSplitter* m_wndSplitter = nullptr;
};

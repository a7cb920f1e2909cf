// SPDX-License-Identifier: MIT
#include "views/cchildframe.h"

#include <QApplication>

#include "dialogs/cdlgmaterials.h"
#include "doc/ctarnwickdoc.h"
#include "doc/plan_file_guard.h"
#include "platform/window_caption.h"
#include "views/child_frame_constants.h"
#include "views/cleftview.h"
#include "views/ctarnwickview.h"
#include "views/tree_view_constants.h"

CChildFrame::CChildFrame(CTarnwickDoc& document) : MdiChildFrame(document) {
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The list-view style commands: the list is in report style, so "Lin&e up Icons"
    // is disabled and the others are enabled and change nothing.
    OnCommandRange(ID_VIEW_SMALLICON, ID_VIEW_BYNAME, [](int) {},
                   [this](int id, platform::CommandState& state) {
                       state.enabled = GetRightPane() != nullptr && id != ID_VIEW_LINEUP;
                       state.checked = false;
                   });
    // Plan > Materials (and the tree's menu): the plan's materials, edited in place.
    OnCommand(ID_PLAN_MATERIALS, [this] {
        CDLGMaterials materials(*static_cast<CTarnwickDoc*>(GetDocument()), QApplication::activeWindow());
        materials.DoModal();
    });
    // The placeholder is there before the document first reports its modified flag.
    setWindowTitle(platform::kModifiedPlaceholder);
    connect(&document, &platform::Document::modifiedFlagSet, this, [this] {
        setWindowModified(GetDocument()->IsModified());
    });
}

void CChildFrame::SetCaption(const QString& planName) {
    auto* doc = static_cast<CTarnwickDoc*>(GetDocument());
    QString caption = platform::CaptionText(planName);
    if (doc->FileGuard().ReadOnly()) caption += kReadOnlyCaptionMark;
    setWindowTitle(caption + platform::kModifiedPlaceholder);
    setWindowModified(doc->IsModified());
}

bool CChildFrame::OnCreateClient() {
    auto* doc = static_cast<CTarnwickDoc*>(GetDocument());
    m_wndSplitter = new QSplitter(Qt::Horizontal);
    m_wndSplitter->setChildrenCollapsible(false);
    m_wndSplitter->addWidget(new CLeftView(doc));
    m_wndSplitter->addWidget(new CTarnwickView(doc));
    // The tree keeps its width when the window grows; the matrix takes the rest.
    m_wndSplitter->setStretchFactor(0, 0);
    m_wndSplitter->setStretchFactor(1, 1);
    m_wndSplitter->setSizes({kTreePaneWidth, kListPaneWidth});
    setWidget(m_wndSplitter);
    resize(kTreePaneWidth + kListPaneWidth + 20, 400);
    return true;
}

CTarnwickView* CChildFrame::GetRightPane() const {
    return m_wndSplitter ? qobject_cast<CTarnwickView*>(m_wndSplitter->widget(1)) : nullptr;
}

CLeftView* CChildFrame::GetLeftPane() const {
    return m_wndSplitter ? qobject_cast<CLeftView*>(m_wndSplitter->widget(0)) : nullptr;
}

void CChildFrame::ResetSplit() {
    if (!m_wndSplitter) return;
    const int total = m_wndSplitter->width();
    m_wndSplitter->setSizes({kTreePaneWidth, qMax(0, total - kTreePaneWidth)});
}

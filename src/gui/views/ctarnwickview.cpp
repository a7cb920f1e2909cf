// SPDX-License-Identifier: MIT
#include "views/ctarnwickview.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

#include "doc/ctarnwickdoc.h"
#include "platform/mdi_child_frame.h"
#include "platform/modal.h"
#include "platform/window_message.h"
#include "views/matrix_view_constants.h"

CTarnwickView::CTarnwickView(CTarnwickDoc* document, QWidget* parent)
    : QTableView(parent), View(document), m_wndDetail(this) {
    setModel(&m_model);
    setShowGrid(false);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // Fixed sizes: nothing measures the contents of a large matrix.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultSectionSize(kMatrixColumnWidth);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    if (document) document->RegisterListView(this);
}

CTarnwickView::~CTarnwickView() {
    if (CTarnwickDoc* doc = GetDocument()) doc->UnregisterView(this);
}

CTarnwickDoc* CTarnwickView::GetDocument() const {
    return static_cast<CTarnwickDoc*>(View::GetDocument());
}

void CTarnwickView::OnInitialUpdate() {
    CTarnwickDoc* doc = GetDocument();
    m_pProductions = &doc->plan.productions;
    m_pMaterials = &doc->plan.materials;
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(kPlanViewBackground));
    colours.setColor(QPalette::Window, QColor(kPlanViewBackground));
    colours.setColor(QPalette::Text, QColor(kPlanViewText));
    setPalette(colours);
    m_wndDetail.hide();
}

void CTarnwickView::BuildColumns() {
    if (!m_pProductions) return;
    m_model.BuildColumns(*m_pProductions);
    horizontalHeader()->resizeSection(m_model.columnCount() - 1, kMatrixAvailableColumnWidth);
}

void CTarnwickView::FillRows() {
    if (!m_pProductions || !m_pMaterials) return;
    m_model.FillRows(*m_pProductions, *m_pMaterials);
}

void CTarnwickView::DeleteAllColumns() { m_model.DeleteAllColumns(); }

void CTarnwickView::customEvent(QEvent* event) {
    if (platform::IsWindowMessage(event, WM_PLAN_LOADED)) {
        BuildColumns();
        FillRows();
        m_wndDetail.m_pProduction = nullptr;
        return;
    }
    QTableView::customEvent(event);
}

void CTarnwickView::contextMenuEvent(QContextMenuEvent* event) {
    ShowContextMenu(event->globalPos());
    event->accept();
}

void CTarnwickView::ShowContextMenu(QPoint screenPos) {
    QMenu popup(this);
    platform::BuildPopupMenu(popup, kEditContextMenu.popups.front());
    // No part of the plan window handles these commands, so they show disabled.
    platform::MdiChildFrame* frame = nullptr;
    for (QWidget* w = parentWidget(); w && !frame; w = w->parentWidget())
        frame = qobject_cast<platform::MdiChildFrame*>(w);
    const platform::CommandRoute route{this, GetDocument(), frame};
    for (QAction* action : platform::CommandActions(popup))
        action->setEnabled(platform::RouteUpdate(route, action->data().toInt()).enabled);
    const int command = platform::TrackPopupMenu(popup, screenPos, this);
    if (command) platform::RouteCommand(route, command);
}

// SPDX-License-Identifier: MIT
#include "views/cleftview.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <algorithm>

#include "doc/ctarnwickdoc.h"
#include "platform/modal.h"
#include "platform/text_edge.h"
#include "platform/window_message.h"
#include "text/text.h"
#include "views/cchildframe.h"
#include "views/ctarnwickview.h"
#include "views/matrix_view_constants.h"
#include "views/production_clipboard.h"
#include "views/tree_view_constants.h"

namespace {

// Label editing may start, but the tree keeps its text when it ends.
class KeepLabelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Throws the typed text away on purpose: an item's text is the key by which ProductionOfItem
    // finds its production, so a text changed here alone would no longer match the label in the
    // plan.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
};

// Ignores case, so "bolt" and "Bolt" count as equal and neither sorts before the other. FillTree
// and InsertProductionItem must share this order, because the binary search relies on children
// already sorted by it.
bool SortsBefore(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

}  // namespace

CLeftView::CLeftView(CTarnwickDoc* document, QWidget* parent) : QTreeWidget(parent), View(document) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setItemDelegate(new KeepLabelDelegate(this));
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // Keeps Qt from raising context menu events of its own; right presses reach mousePressEvent,
    // and OnRButtonDown opens the menu from there.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setFrameShape(QFrame::Box);
    OnCommand(ID_ADD_PRODUCTION, [this] { OnAddProduction(); });
    OnCommand(ID_EDIT_PRODUCTION, [this] { OnEditProduction(); });
    // Delete works on the item last right-clicked, whereas Copy and Cut work on the current item.
    OnCommand(ID_DELETE_PRODUCTION, [this] { DeleteProductionOfItem(m_hClickedItem); });
    OnCommand(ID_EDIT_COPY, [this] { OnEditCopy(false); });
    OnCommand(ID_EDIT_CUT, [this] { OnEditCopy(true); });
    OnCommand(ID_EDIT_PASTE, [this] { OnEditPaste(); });
    if (document) {
        document->RegisterTreeView(this);
        connect(document, &CTarnwickDoc::titleChanged, this,
                [this] { platform::PostWindowMessage(this, WM_PLAN_TITLE_CHANGED); });
    }
}

CLeftView::~CLeftView() {
    if (CTarnwickDoc* doc = GetDocument()) doc->UnregisterView(this);
}

CTarnwickDoc* CLeftView::GetDocument() const { return static_cast<CTarnwickDoc*>(View::GetDocument()); }

// Needs a document. The plan pointer comes first because WireProductionDialogs takes the address
// of the plan's materials and FillTree walks its productions; the frame must be found before the
// list view can be asked of it.
void CLeftView::OnInitialUpdate() {
    m_pPlan = &GetDocument()->plan;
    WireProductionDialogs();
    // Climbs to the nearest enclosing plan window. If there is none, m_pChildFrame and m_pListView
    // stay null, and the methods that use them skip the caption and the right pane.
    for (QWidget* w = parentWidget(); w && !m_pChildFrame; w = w->parentWidget())
        m_pChildFrame = qobject_cast<CChildFrame*>(w);
    if (m_pChildFrame) m_pListView = m_pChildFrame->GetRightPane();
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(kPlanViewBackground));
    colours.setColor(QPalette::Window, QColor(kPlanViewBackground));
    colours.setColor(QPalette::Text, QColor(kPlanViewText));
    setPalette(colours);
    FillTree();
    if (m_pChildFrame) m_pChildFrame->SetCaption(platform::ToQString(m_pPlan->name));
    viewport()->update();
}

// clear() deletes the items, so the pointers to the clicked item and to the root must be replaced
// before anything uses them again.
void CLeftView::FillTree() {
    clear();
    m_hClickedItem = nullptr;
    m_hRoot = new QTreeWidgetItem(this, {platform::ToQString(m_pPlan->name)});
    m_hRoot->setFlags(m_hRoot->flags() | Qt::ItemIsEditable);
    QList<QTreeWidgetItem*> children;
    children.reserve(m_pPlan->productions.count);
    for (tarnwick::Production* p = m_pPlan->productions.head; p; p = p->next) {
        // The trimmed label is written back to the plan, not just shown, so that item text and
        // label stay the same key: "  Bolt " becomes "Bolt" in both.
        tarnwick::Trim(p->label);
        if (p->label.empty()) p->label = platform::ToText(kUntitledProductionLabel);
        auto* item = new QTreeWidgetItem({platform::ToQString(p->label)});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        children.append(item);
    }
    // Sorted as one insertion after another would sort them; equal texts keep plan order.
    std::stable_sort(children.begin(), children.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return SortsBefore(a->text(0), b->text(0));
    });
    m_hRoot->addChildren(children);
}

// Binary search for the first child that sorts after `label`, so an equal text goes behind those
// already there, as in FillTree. With "Axe", "Bolt", "Nut" and the label "bolt", the middle child
// "Bolt" is not after it (lo = 2), "Nut" is (hi = 2), and the item goes in at 2.
QTreeWidgetItem* CLeftView::InsertProductionItem(const QString& label) {
    int at = 0;
    const int count = m_hRoot->childCount();
    for (int lo = 0, hi = count; lo < hi;) {
        const int mid = (lo + hi) / 2;
        if (SortsBefore(label, m_hRoot->child(mid)->text(0))) hi = mid;
        else lo = mid + 1;
        // Follows lo to the end of the search; without children the loop never runs and the item
        // goes in at 0.
        at = lo;
    }
    auto* item = new QTreeWidgetItem({label});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_hRoot->insertChild(at, item);
    return item;
}

// The root's text is the plan's name and would be looked up like a label, so the mouse handlers
// branch on the root before they call this.
tarnwick::Production* CLeftView::ProductionOfItem(const QTreeWidgetItem* item) const {
    if (!item || !m_pPlan) return nullptr;
    return m_pPlan->productions.FindByLabel(platform::ToText(item->text(0)));
}

// The detail page is hidden last, so the matrix is uncovered only after its columns and then its
// rows are back.
void CLeftView::ShowPlanMatrix() {
    if (!m_pListView) return;
    m_pListView->DetailWindow().m_pProduction = nullptr;
    m_pListView->DeleteAllColumns();
    m_pListView->viewport()->update();
    m_pListView->BuildColumns();
    m_pListView->FillRows();
    m_pListView->DetailWindow().hide();
}

// Taking the columns away also marks the matrix as not shown: edits made meanwhile do not rebuild
// it, and ShowPlanMatrix builds it afresh on the way back.
void CLeftView::ShowProductionDetail(tarnwick::Production* production) {
    if (!m_pListView) return;
    m_pListView->DeleteAllColumns();
    m_pListView->viewport()->update();
    m_pListView->DetailWindow().m_pProduction = production;
    m_pListView->DetailWindow().show();
    m_pListView->DetailWindow().raise();
    m_pListView->DetailWindow().update();
}

void CLeftView::OnLButtonDown(QPoint point) {
    QTreeWidgetItem* item = itemAt(point);
    if (!item) return;
    if (item == m_hRoot) ShowPlanMatrix();
    else ShowProductionDetail(ProductionOfItem(item));
}

bool CLeftView::OnRButtonDown(QPoint point) {
    m_hClickedItem = itemAt(point);
    if (!m_hClickedItem) return true;
    // Makes the clicked item current as well, so that Copy and Cut act on the same production as
    // the menu's Edit and Delete.
    setCurrentItem(m_hClickedItem);
    m_ptMenu = viewport()->mapToGlobal(point);
    if (m_hClickedItem == m_hRoot) {
        ShowPlanMatrix();
        ShowPopup(kEditPlanMenu);
        return true;
    }
    tarnwick::Production* production = ProductionOfItem(m_hClickedItem);
    // An item whose label finds no production gets no menu, and mousePressEvent then leaves out
    // the tree's own handling too.
    if (!production) return false;
    ShowProductionDetail(production);
    ShowPopup(kEditProductionMenu);
    return true;
}

// The template must hold at least one popup, as its first is taken unchecked. A result of zero
// from the tracking routes nothing.
void CLeftView::ShowPopup(const platform::MenuTemplate& menu) {
    QMenu popup(this);
    platform::BuildPopupMenu(popup, menu.popups.front());
    const int command = platform::TrackPopupMenu(popup, m_ptMenu, this);
    // Materials is the plan window's command, also on the Plan menu.
    if (command) platform::RouteCommand({this, GetDocument(), m_pChildFrame}, command);
}

void CLeftView::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        OnLButtonDown(point);
    } else if (event->button() == Qt::RightButton) {
        if (!OnRButtonDown(point)) return;
    }
    QTreeWidget::mousePressEvent(event);
}

void CLeftView::keyPressEvent(QKeyEvent* event) {
    // Plain Delete only, and not while a label is being edited, where the key belongs to the text.
    // On the root it falls through to the tree's own handling.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && state() != EditingState) {
        QTreeWidgetItem* item = currentItem();
        if (item && item != m_hRoot) {
            DeleteProductionOfItem(item);
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

void CLeftView::OnPlanTitleChanged() {
    const QString name = platform::ToQString(m_pPlan ? m_pPlan->name : tarnwick::Text());
    // Set before the main window's title, which is put together from the frame's windowTitle()
    // further down.
    if (m_pChildFrame) m_pChildFrame->SetCaption(name);
    if (m_hRoot) m_hRoot->setText(0, name);
    // The main window's caption carries the plan window's marks as well.
    window()->setWindowTitle(kMainWindowCaption.arg(m_pChildFrame ? m_pChildFrame->windowTitle() : name));
    if (m_pChildFrame) window()->setWindowModified(m_pChildFrame->isWindowModified());
}

// The casts to WindowMessage rest on the IsWindowMessage test before them. Events handled here
// still go on to the base class.
void CLeftView::customEvent(QEvent* event) {
    if (platform::IsWindowMessage(event, WM_PLAN_TITLE_CHANGED)) {
        OnPlanTitleChanged();
    } else if (platform::IsWindowMessage(event, WM_PRODUCTION_ADDED)) {
        OnProductionAdded(*static_cast<platform::WindowMessage*>(event));
    } else if (platform::IsWindowMessage(event, WM_PRODUCTION_CHANGED)) {
        OnProductionChanged(*static_cast<platform::WindowMessage*>(event));
    }
    QTreeWidget::customEvent(event);
}

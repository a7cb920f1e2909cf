// SPDX-License-Identifier: MIT
#include "platform/frozen_columns.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>

namespace platform {

// Lays a second view over the table's left edge and keeps it in step with the table. Model and
// selection are shared, while scroll positions and column widths are passed between the two by
// signals. Follow recomputes visibility, widths and geometry from the table, and runs at the end
// of construction, after model changes, after a frozen column is resized and when the table's
// viewport is resized. The event filter supplies that last trigger and hands context menu requests
// to the table.
FrozenColumns::FrozenColumns(QTableView& table, int count) : QTableView(&table), table_(table), count_(count) {
    setObjectName(QStringLiteral("frozenColumns"));
    setModel(table.model());
    // Has to come after setModel, which gives the view a new selection model of its own.
    setSelectionModel(table.selectionModel());
    // Keyboard focus stays with the table.
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(table.selectionBehavior());
    setSelectionMode(table.selectionMode());
    setFrameShape(QFrame::NoFrame);
    setShowGrid(table.showGrid());
    setWordWrap(table.wordWrap());
    // Following the current cell would scroll this view sideways.
    setAutoScroll(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(table.verticalScrollMode());
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(table.verticalHeader()->defaultSectionSize());
    horizontalHeader()->setDefaultAlignment(table.horizontalHeader()->defaultAlignment());
    horizontalHeader()->setHighlightSections(false);
    ownViewport_ = viewport();
    tableViewport_ = table.viewport();
    viewport()->installEventFilter(this);
    table.viewport()->installEventFilter(this);
    // The table's viewport and this view are siblings, and the frozen columns must be drawn on
    // top.
    table.viewport()->stackUnder(this);

    // Connecting both ways does not loop, because a scroll bar emits valueChanged only when its
    // value really changes.
    connect(table.verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, table.verticalScrollBar(), &QScrollBar::setValue);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value != 0) horizontalScrollBar()->setValue(0);
    });
    // A frozen column's width is one, whichever header the user drags.
    connect(table.horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (column >= count_) return;
        setColumnWidth(column, width);
        Follow();
    });
    // Dragging column 0 here from 80 to 120 sets the table's column to 120; the table's own signal
    // then calls Follow, which widens this view. Setting an equal width emits nothing, so the
    // exchange ends there.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (column < count_) table_.setColumnWidth(column, width);
    });
    // A table may own its model and let it go after the table itself: the connections
    // end with the table's header, which goes first.
    QAbstractItemModel* model = table.model();
    QObject* tableAlive = table.horizontalHeader();
    const auto follow = [this] { Follow(); };
    connect(model, &QAbstractItemModel::modelReset, tableAlive, follow);
    connect(model, &QAbstractItemModel::layoutChanged, tableAlive, follow);
    // One loop can connect all four signals because their signatures are the same.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                        &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(model, signal, tableAlive, follow);
    Follow();
}

int FrozenColumns::FrozenWidth() const {
    // Tests for an explicit hide, not for being on screen, so the width also counts before the
    // table is first shown.
    if (isHidden()) return 0;
    int width = 0;
    for (int column = 0; column < count_ && column < table_.model()->columnCount(); ++column)
        width += table_.columnWidth(column);
    return width;
}

void FrozenColumns::Follow() {
    const int columns = table_.model() ? table_.model()->columnCount() : 0;
    // Frozen columns are only worth showing beside a column that scrolls.
    const bool shown = columns > count_;
    setVisible(shown);
    if (!shown) return;
    int width = 0;
    for (int column = 0; column < count_; ++column) {
        setColumnWidth(column, table_.columnWidth(column));
        width += table_.columnWidth(column);
    }
    // Starts to the right of the table's row header, when visible, and at the top of its column
    // header, so that this view's own header covers the table's over the frozen columns.
    const int left = table_.frameWidth() + (table_.verticalHeader()->isVisible() ? table_.verticalHeader()->width() : 0);
    setGeometry(left, table_.frameWidth(), width, table_.viewport()->height() + table_.horizontalHeader()->height());
    verticalScrollBar()->setValue(table_.verticalScrollBar()->value());
}

bool FrozenColumns::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tableViewport_ && event->type() == QEvent::Resize) {
        Follow();
    } else if (watched == ownViewport_ && event->type() == QEvent::ContextMenu) {
        // The table's own context menu, wherever it is asked for.
        const auto* asked = static_cast<QContextMenuEvent*>(event);
        // The two viewports have different origins, so the local position is worked out again from
        // the global one.
        QContextMenuEvent passed(asked->reason(), table_.viewport()->mapFromGlobal(asked->globalPos()),
                                 asked->globalPos(), asked->modifiers());
        QCoreApplication::sendEvent(table_.viewport(), &passed);
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

}  // namespace platform

// SPDX-License-Identifier: MIT
#include "views/ctarnwickview.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QUndoCommand>
#include <memory>
#include <optional>
#include <QHeaderView>
#include <QMenu>

#include "dialogs/entry_message.h"
#include "doc/ctarnwickdoc.h"
#include "platform/mdi_child_frame.h"
#include "platform/modal.h"
#include "platform/text_edge.h"
#include "platform/window_message.h"
#include "rules/entry_rules.h"
#include "views/matrix_view_constants.h"
#include "views/production_clipboard.h"

CTarnwickView::CTarnwickView(CTarnwickDoc* document, QWidget* parent)
    : QTableView(parent), View(document), m_wndDetail(this) {
    setModel(&m_model);
    setShowGrid(false);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setSelectionBehavior(QAbstractItemView::SelectItems);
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
    // The edit is handled once the editor has closed, so that a refusal's message box
    // does not take the focus from an editor that is still committing.
    m_model.onCellEdited = [this](int row, int column, const QString& text) {
        QMetaObject::invokeMethod(this, [this, row, column, text] { EditCell(row, column, text); },
                                  Qt::QueuedConnection);
    };
    OnCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
    OnCommand(ID_EDIT_CUT, [this] { OnEditCut(); });
    OnCommand(ID_EDIT_PASTE, [this] { OnEditPaste(); });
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
    connect(doc, &CTarnwickDoc::planChanged, this, &CTarnwickView::OnPlanChanged);
    connect(doc, &CTarnwickDoc::editApplied, this, &CTarnwickView::OnEditApplied);
}

void CTarnwickView::OnPlanChanged(const PlanChange& change) {
    switch (change.kind) {
    case PlanChange::Kind::ProductionChanged: m_model.RefreshProduction(*change.production); break;
    case PlanChange::Kind::MaterialChanged: m_model.RefreshMaterial(*change.material); break;
    default: m_model.MarkOutdated(); break;
    }
    if (m_wndDetail.isVisible() && change.production && m_wndDetail.m_pProduction == change.production)
        m_wndDetail.update();
}

void CTarnwickView::OnEditApplied() {
    // Productions or materials came or went: once the step is complete, the matrix is
    // built again where it is shown (the detail page builds it when it leaves).
    if (!m_model.IsOutdated() || m_model.columnCount() == 0) return;
    const QModelIndex current = currentIndex();
    const int scrolledX = horizontalScrollBar()->value();
    const int scrolledY = verticalScrollBar()->value();
    DeleteAllColumns();
    BuildColumns();
    FillRows();
    if (current.isValid()) setCurrentIndex(m_model.index(current.row(), current.column()));
    horizontalScrollBar()->setValue(scrolledX);
    verticalScrollBar()->setValue(scrolledY);
}

// One cell's edit as a step of `parent`; false with `message` set when it is refused.
// Nothing is added to `parent` when the entry leaves the cell as it was.
static bool AddCellStep(CTarnwickDoc& doc, PlanMatrixModel& model, int row, int column, const QString& text,
                        QUndoCommand* parent, tarnwick::Text& message) {
    tarnwick::Material* material = model.MaterialAt(row);
    if (!material) return true;
    if (model.IsAvailableColumn(column)) {
        const std::optional<float> value = tarnwick::CheckAmountEntry(platform::ToText(text), tarnwick::kEmptyAvailableMessage, tarnwick::kBadAvailableMessage, message);
        if (!value) return false;
        if (*value != material->available)
            NewMaterialValueCommand(doc, *material, MaterialField::Available, *value, parent);
        return true;
    }
    tarnwick::Production* production = model.ProductionAt(column);
    if (!production) return true;
    tarnwick::Material* ingredient = model.IngredientAt(row, column);
    if (tarnwick::TrimEntry(platform::ToText(text)).empty()) {
        if (ingredient) RemoveIngredientStep(doc, *production, *ingredient, parent);
        return true;
    }
    const std::optional<float> value = tarnwick::CheckAmountEntry(platform::ToText(text), {}, tarnwick::kBadRequiredMessage, message);
    if (!value) return false;
    if (ingredient) {
        if (*value != ingredient->amountPerUnit) NewIngredientAmountCommand(doc, *production, *ingredient, *value, parent);
        return true;
    }
    // The production needs this resource under another name already; one ID, one ingredient.
    if (production->ingredients.FindById(material->id)) {
        message = tarnwick::DuplicateResourceMessage(material->id);
        return false;
    }
    auto added = std::make_unique<tarnwick::Material>();
    added->name = material->name;
    added->id = material->id;
    added->amountPerUnit = *value;
    added->available = material->available;
    AddIngredientStep(doc, *production, std::move(added), parent);
    return true;
}

bool CTarnwickView::EditCell(int row, int column, const QString& text) {
    CTarnwickDoc* doc = GetDocument();
    if (!doc || m_model.IsOutdated()) return false;
    // A cell being typed while the text is unchanged from what it showed changes nothing.
    if (text == m_model.data(m_model.index(row, column), Qt::EditRole).toString()) return true;
    auto step = std::make_unique<QUndoCommand>(m_model.IsAvailableColumn(column) ? QStringLiteral("Edit Available Amount")
                                                                                 : QStringLiteral("Edit Amount"));
    tarnwick::Text message;
    if (!AddCellStep(*doc, m_model, row, column, text, step.get(), message)) {
        ShowEntryMessage(message);
        return false;
    }
    if (step->childCount() == 0) return true;
    // A single change undoes under its own name ("Remove Resource", "Add Resource").
    if (step->childCount() == 1 && !step->child(0)->text().isEmpty()) step->setText(step->child(0)->text());
    else if (step->childCount() == 1 && !m_model.IsAvailableColumn(column))
        step->setText(m_model.IngredientAt(row, column) ? QStringLiteral("Remove Resource") : QStringLiteral("Add Resource"));
    doc->PushEdit(step.release());
    return true;
}

QString CTarnwickView::SelectedBlockText() const {
    const QRect block = SelectedBlock();
    if (block.isNull()) return {};
    QStringList lines;
    for (int row = block.top(); row <= block.bottom(); ++row) {
        QStringList texts;
        for (int column = block.left(); column <= block.right(); ++column)
            texts << m_model.CellText(row, column).trimmed();
        lines << texts.join(u'\t');
    }
    return lines.join(u'\n') + u'\n';
}

QRect CTarnwickView::SelectedBlock() const {
    const QModelIndexList cells = selectedIndexes();
    if (cells.isEmpty()) {
        const QModelIndex current = currentIndex();
        return current.isValid() ? QRect(current.column(), current.row(), 1, 1) : QRect();
    }
    QRect block(cells.first().column(), cells.first().row(), 1, 1);
    for (const QModelIndex& cell : cells) block |= QRect(cell.column(), cell.row(), 1, 1);
    return block;
}

bool CTarnwickView::PasteBlock(const QString& text) {
    const QRect selected = SelectedBlock();
    if (selected.isNull()) return false;
    QString block = text;
    block.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (block.endsWith(u'\n')) block.chop(1);
    QList<QStringList> values;
    for (const QString& line : block.split(u'\n')) values.append(line.split(u'\t'));
    return ApplyBlock(selected.top(), selected.left(), values, QStringLiteral("Paste"));
}

bool CTarnwickView::ApplyBlock(int top, int left, const QList<QStringList>& values, const QString& name) {
    CTarnwickDoc* doc = GetDocument();
    if (!doc || m_model.IsOutdated() || m_model.columnCount() == 0) return false;
    int width = 0;
    for (const QStringList& line : values) width = qMax(width, static_cast<int>(line.size()));
    if (top < 1 || left < 1 || top + values.size() > m_model.rowCount() || left + width > m_model.columnCount()) {
        ShowEntryMessage(kPasteOutsideMatrix);
        return false;
    }
    // Every value is checked before anything changes; the first refusal is shown.
    auto step = std::make_unique<QUndoCommand>(name);
    for (int i = 0; i < values.size(); ++i) {
        for (int j = 0; j < values[i].size(); ++j) {
            tarnwick::Text message;
            if (!AddCellStep(*doc, m_model, top + i, left + j, values[i][j], step.get(), message)) {
                ShowEntryMessage(message);
                return false;
            }
        }
    }
    if (step->childCount() > 0) doc->PushEdit(step.release());
    return true;
}

void CTarnwickView::OnEditCut() {
    OnEditCopy();
    // The amounts of the block are emptied, which removes their ingredients; available
    // amounts cannot be empty and stay.
    QRect block = SelectedBlock() & QRect(1, 1, m_model.columnCount() - 1, m_model.rowCount() - 1);
    if (block.isEmpty()) return;
    QList<QStringList> values;
    for (int row = block.top(); row <= block.bottom(); ++row) {
        QStringList line;
        for (int column = block.left(); column <= block.right(); ++column)
            line << (m_model.IsAvailableColumn(column) ? m_model.data(m_model.index(row, column), Qt::EditRole).toString()
                                                       : QString());
        values.append(line);
    }
    ApplyBlock(block.top(), block.left(), values, QStringLiteral("Cut"));
}

void CTarnwickView::OnEditCopy() {
    const QString text = SelectedBlockText();
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void CTarnwickView::OnEditPaste() {
    CTarnwickDoc* doc = GetDocument();
    if (!doc) return;
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    if (!clipboard) return;
    if (HoldsProduction(*clipboard)) {
        PasteProduction(*doc, *clipboard);
        return;
    }
    if (clipboard->hasText()) PasteBlock(clipboard->text());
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

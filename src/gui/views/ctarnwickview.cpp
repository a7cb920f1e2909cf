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
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>

#include "dialogs/entry_message.h"
#include "doc/ctarnwickdoc.h"
#include "platform/frozen_columns.h"
#include "platform/mdi_child_frame.h"
#include "platform/modal.h"
#include "platform/text_edge.h"
#include "platform/window_message.h"
#include "rules/entry_rules.h"
#include "views/matrix_view_constants.h"
#include "views/production_clipboard.h"

namespace {

// The cell editor of a spreadsheet: Enter stores the entry and moves down, Tab moves
// right, and with Shift they move back; a refused entry comes back for correction.
class MatrixCellDelegate : public QStyledItemDelegate {
public:
    // The view is the delegate's parent and so deletes it, which keeps the view_ reference valid
    // for as long as the delegate lives.
    explicit MatrixCellDelegate(CTarnwickView& view) : QStyledItemDelegate(&view), view_(view) {}

    // An editor reopened by ReopenRefusedEntry gets the refused text in place of the cell's value.
    // TakeRefusedText hands it out once; other editors load from the model as usual.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (const std::optional<QString> refused = line ? view_.TakeRefusedText(index) : std::nullopt) {
            line->setText(*refused);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

protected:
    // Replaces the base class's handling of Enter and Tab in the editor; the keys not listed go on
    // to it unchanged.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool back = key->modifiers() & Qt::ShiftModifier;
            int rows = 0, columns = 0;
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: rows = back ? -1 : 1; break;
            case Qt::Key_Tab: columns = back ? -1 : 1; break;
            case Qt::Key_Backtab: columns = -1; break;  // Shift+Tab as the window system reports it
            default: return QStyledItemDelegate::eventFilter(object, event);
            }
            // Commit must come before close, while the editor still holds the text. The check of
            // the entry is queued by the view's constructor, so the current cell moves first, and
            // a refusal then brings it back through ReopenRefusedEntry.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            view_.MoveCurrentCell(rows, columns);
            return true;
        }
        // Leaving a refused entry as it came back drops it: it was told about once.
        if (editor && event->type() == QEvent::FocusOut && view_.IsUnchangedRefusal(editor, editor->text())) {
            // Closes without commitData, so the same text is not checked a second time and no
            // second message appears.
            emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    CTarnwickView& view_;
};

}  // namespace

CTarnwickView::CTarnwickView(CTarnwickDoc* document, QWidget* parent)
    : QTableView(parent), View(document), detail_(this) {
    setModel(&model_);
    setShowGrid(false);
    setWordWrap(false);
    // Typing on a cell starts its entry with what is typed.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setItemDelegate(new MatrixCellDelegate(*this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The frozen column follows the rows pixel for pixel.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // Fixed sizes: nothing measures the contents of a large matrix.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultSectionSize(kMatrixColumnWidth);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    // The last column is the available amount, and stretching it would override the width
    // BuildColumns gives it.
    horizontalHeader()->setStretchLastSection(false);
    if (document) {
        document->RegisterListView(this);
        // Posted to the view itself and answered in customEvent, which builds the matrix.
        connect(document, &CTarnwickDoc::planLoaded, this, [this] { platform::PostWindowMessage(this, WM_PLAN_LOADED); });
    }
    // The edit is handled once the editor has closed, so that a refusal's message box
    // does not take the focus from an editor that is still committing.
    model_.onCellEdited = [this](int row, int column, const QString& text) {
        // The lambda holds its own copy of the text, since the editor is gone when it runs. With
        // `this` as context, Qt drops the call if the view is destroyed first.
        QMetaObject::invokeMethod(this, [this, row, column, text] {
            if (!EditCell(row, column, text)) ReopenRefusedEntry(row, column, text);
        }, Qt::QueuedConnection);
    };
    SetUpFrozenColumn();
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

// Until this has run, productions_ and materials_ are not set, and BuildColumns and FillRows do
// nothing. Both point into the document's plan and are not owned here.
void CTarnwickView::OnInitialUpdate() {
    CTarnwickDoc* doc = GetDocument();
    productions_ = &doc->plan.productions;
    materials_ = &doc->plan.materials;
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(kPlanViewBackground));
    colours.setColor(QPalette::Window, QColor(kPlanViewBackground));
    colours.setColor(QPalette::Text, QColor(kPlanViewText));
    setPalette(colours);
    detail_.hide();
    connect(doc, &CTarnwickDoc::planChanged, this, &CTarnwickView::OnPlanChanged);
    connect(doc, &CTarnwickDoc::editApplied, this, &CTarnwickView::OnEditApplied);
}

// Changed values are refreshed in place. Other kinds of change only mark the model outdated, so a
// step that brings several of them costs one rebuild, done in OnEditApplied.
void CTarnwickView::OnPlanChanged(const PlanChange& change) {
    switch (change.kind) {
    case PlanChange::Kind::ProductionChanged: model_.RefreshProduction(*change.production); break;
    case PlanChange::Kind::MaterialChanged: model_.RefreshMaterial(*change.material); break;
    default: model_.MarkOutdated(); break;
    }
    if (detail_.isVisible() && change.production && detail_.m_pProduction == change.production)
        detail_.update();
}

void CTarnwickView::OnEditApplied() {
    // Productions or materials came or went: once the step is complete, the matrix is
    // built again where it is shown (the detail page builds it when it leaves).
    if (!model_.IsOutdated() || model_.columnCount() == 0) return;
    // Kept as a position, not as a material or production: after the rebuild the same row and
    // column may show a different pair.
    const QModelIndex current = currentIndex();
    const int scrolledX = horizontalScrollBar()->value();
    const int scrolledY = verticalScrollBar()->value();
    DeleteAllColumns();
    BuildColumns();
    FillRows();
    if (current.isValid()) setCurrentIndex(model_.index(current.row(), current.column()));
    // The scroll positions come back last, because setting the current cell can itself scroll the
    // view.
    horizontalScrollBar()->setValue(scrolledX);
    verticalScrollBar()->setValue(scrolledY);
}

// One cell's edit as a step of `parent`; false with `message` set when it is refused.
// Nothing is added to `parent` when the entry leaves the cell as it was.
static bool AddCellStep(CTarnwickDoc& doc, PlanMatrixModel& model, int row, int column, const QString& text,
                        QUndoCommand* parent, tarnwick::Text& message) {
    // A row without a material, which CellName calls the unit profit row, takes no entry: the call
    // succeeds and adds no step.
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
    // An empty entry means the production does not need the material: an existing ingredient is
    // removed, and an empty cell stays as it is. Because of this the amount check below is given
    // no message for empty text.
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
    // The new ingredient takes its name, ID and available amount from the row's material; only the
    // amount per unit comes from the entry. Ownership passes to the step.
    auto added = std::make_unique<tarnwick::Material>();
    added->name = material->name;
    added->id = material->id;
    added->amountPerUnit = *value;
    added->available = material->available;
    AddIngredientStep(doc, *production, std::move(added), parent);
    return true;
}

// Returns true when the entry was filed or changes nothing, and false when it was refused, after
// telling the user, or when the matrix is outdated. The caller reopens the editor on false.
bool CTarnwickView::EditCell(int row, int column, const QString& text) {
    CTarnwickDoc* doc = GetDocument();
    if (!doc || model_.IsOutdated()) return false;
    // A cell being typed while the text is unchanged from what it showed changes nothing.
    if (text == model_.data(model_.index(row, column), Qt::EditRole).toString()) return true;
    // An empty parent command that AddCellStep fills with children; on a refusal it is destroyed
    // along with them.
    auto step = std::make_unique<QUndoCommand>(model_.IsAvailableColumn(column) ? QStringLiteral("Edit Available Amount")
                                                                                 : QStringLiteral("Edit Amount"));
    tarnwick::Text message;
    if (!AddCellStep(*doc, model_, row, column, text, step.get(), message)) {
        ShowEntryMessage(platform::ToText(CellName(row, column) + QStringLiteral(": ")) + message);
        return false;
    }
    // A step without children would leave an entry in the undo history that does nothing, so it is
    // dropped here.
    if (step->childCount() == 0) return true;
    // A single change undoes under its own name ("Remove Resource", "Add Resource").
    if (step->childCount() == 1 && !step->child(0)->text().isEmpty()) step->setText(step->child(0)->text());
    else if (step->childCount() == 1 && !model_.IsAvailableColumn(column))
        step->setText(model_.IngredientAt(row, column) ? QStringLiteral("Remove Resource") : QStringLiteral("Add Resource"));
    // Pushed only after its name is chosen, since "Remove Resource" or "Add Resource" depends on
    // whether the cell holds an ingredient before the change. release() hands the step over.
    doc->PushEdit(step.release());
    return true;
}

// Tabs part the columns and a newline ends each row, the form PasteBlock reads: two rows of two
// cells give "1\t2\n3\t4\n". The text is empty only when there is no block at all.
QString CTarnwickView::SelectedBlockText() const {
    const QRect block = SelectedBlock();
    if (block.isNull()) return {};
    QStringList lines;
    for (int row = block.top(); row <= block.bottom(); ++row) {
        QStringList texts;
        for (int column = block.left(); column <= block.right(); ++column)
            texts << model_.CellText(row, column).trimmed();
        lines << texts.join(u'\t');
    }
    return lines.join(u'\n') + u'\n';
}

// QRect's x is the column and its y the row. With nothing selected, the current cell stands in as
// a 1 by 1 block; without one the result is a null rectangle.
QRect CTarnwickView::SelectedBlock() const {
    const QModelIndexList cells = selectedIndexes();
    if (cells.isEmpty()) {
        const QModelIndex current = currentIndex();
        return current.isValid() ? QRect(current.column(), current.row(), 1, 1) : QRect();
    }
    // Grows to the smallest rectangle around the selected cells, gaps included: selecting row 1,
    // column 1 and row 3, column 2 gives rows 1 to 3 and columns 1 to 2, six cells.
    QRect block(cells.first().column(), cells.first().row(), 1, 1);
    for (const QModelIndex& cell : cells) block |= QRect(cell.column(), cell.row(), 1, 1);
    return block;
}

// Only the top left corner of the selection counts; the size comes from the text.
// "5\t7\r\n8\t\r\n" becomes the rows {"5", "7"} and {"8", ""}, and the empty value clears its cell
// if that belongs to a production.
bool CTarnwickView::PasteBlock(const QString& text) {
    const QRect selected = SelectedBlock();
    if (selected.isNull()) return false;
    QString block = text;
    block.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Drops the newline that ends the last row, which would otherwise split off as one more row.
    // Only one is dropped, so a blank line before it still counts as a row.
    if (block.endsWith(u'\n')) block.chop(1);
    QList<QStringList> values;
    for (const QString& line : block.split(u'\n')) values.append(line.split(u'\t'));
    return ApplyBlock(selected.top(), selected.left(), values, QStringLiteral("Paste"));
}

// All or nothing: the whole block becomes one undo step, or the plan stays as it was.
bool CTarnwickView::ApplyBlock(int top, int left, const QList<QStringList>& values, const QString& name) {
    CTarnwickDoc* doc = GetDocument();
    if (!doc || model_.IsOutdated() || model_.columnCount() == 0) return false;
    // Lines may differ in length. The longest decides whether the block fits, while a shorter one
    // touches only as many cells as it has values.
    int width = 0;
    for (const QStringList& line : values) width = qMax(width, static_cast<int>(line.size()));
    // Row 0 and column 0 take no values. With 10 rows, two lines from row 8 fit (8 + 2 = 10), but
    // three do not (11).
    if (top < 1 || left < 1 || top + values.size() > model_.rowCount() || left + width > model_.columnCount()) {
        ShowEntryMessage(kPasteOutsideMatrix);
        return false;
    }
    // Every value is checked before anything changes; the first refusal is shown.
    auto step = std::make_unique<QUndoCommand>(name);
    for (int i = 0; i < values.size(); ++i) {
        for (int j = 0; j < values[i].size(); ++j) {
            tarnwick::Text message;
            if (!AddCellStep(*doc, model_, top + i, left + j, values[i][j], step.get(), message)) {
                const QString where = QStringLiteral("\"%1\" in %2: ").arg(values[i][j], CellName(top + i, left + j));
                ShowEntryMessage(platform::ToText(where) + message);
                return false;
            }
        }
    }
    if (step->childCount() > 0) doc->PushEdit(step.release());
    return true;
}

// Copies first, while the cells still have their texts.
void CTarnwickView::OnEditCut() {
    OnEditCopy();
    EmptySelectedCells(QStringLiteral("Cut"));
}

void CTarnwickView::EmptySelectedCells(const QString& name) {
    CTarnwickDoc* doc = GetDocument();
    if (!doc || model_.IsOutdated() || model_.columnCount() == 0) return;
    QModelIndexList cells = selectedIndexes();
    // With nothing selected, the current cell is the one emptied.
    if (cells.isEmpty() && currentIndex().isValid()) cells.append(currentIndex());
    // Only the cells themselves: an available amount is never written back from its
    // two-decimal text.
    auto step = std::make_unique<QUndoCommand>(name);
    for (const QModelIndex& cell : cells) {
        if (cell.row() < 1 || cell.column() < 1 || model_.IsAvailableColumn(cell.column())) continue;
        tarnwick::Text unused;
        // Empty text in a production's column never reaches the amount check, so no refusal can
        // come back and the message is not read.
        AddCellStep(*doc, model_, cell.row(), cell.column(), QString(), step.get(), unused);
    }
    if (step->childCount() > 0) doc->PushEdit(step.release());
}

// Names a cell for messages as column / row, such as "P7 / M3" for production P7 and material M3.
// The available column appears under its title.
QString CTarnwickView::CellName(int row, int column) const {
    const tarnwick::Material* material = model_.MaterialAt(row);
    const tarnwick::Production* production = model_.ProductionAt(column);
    const QString columnName = model_.IsAvailableColumn(column) ? kMatrixAvailableColumnTitle
                               : production                      ? platform::ToQString(production->id)
                                                                 : QString();
    return columnName + QStringLiteral(" / ") + (material ? platform::ToQString(material->id) : kMatrixUnitProfitRow);
}

// Stops at the edges and does not wrap: in a matrix of 5 rows, one down from row 4 stays at 4.
// Without a current cell it counts from row 0, column 0, so Enter leads to row 1.
void CTarnwickView::MoveCurrentCell(int rows, int columns) {
    if (model_.rowCount() == 0 || model_.columnCount() == 0) return;
    const QModelIndex current = currentIndex();
    const int row = qBound(0, (current.isValid() ? current.row() : 0) + rows, model_.rowCount() - 1);
    const int column = qBound(0, (current.isValid() ? current.column() : 0) + columns, model_.columnCount() - 1);
    setCurrentIndex(model_.index(row, column));
}

void CTarnwickView::ReopenRefusedEntry(int row, int column, const QString& text) {
    const QModelIndex cell = model_.index(row, column);
    // The check runs after the editor has closed, so the cell is looked up again and must still
    // exist and be editable.
    if (!cell.isValid() || !(model_.flags(cell) & Qt::ItemIsEditable)) return;
    refusedCell_ = cell;
    refusedText_ = text;
    // Set only around edit(), which loads the new editor through the delegate's setEditorData.
    // Clearing it afterwards keeps the text from turning up in a later editor if none opened here.
    refusedTextPending_ = true;
    setCurrentIndex(cell);
    edit(cell);
    refusedTextPending_ = false;
    // Puts the cursor at the end with nothing selected, so that typing corrects the entry instead
    // of replacing it.
    if (auto* line = qobject_cast<QLineEdit*>(indexWidget(cell))) line->end(false);
}

// Clears only the pending flag. The refused cell and text are kept, because IsUnchangedRefusal
// compares against them when the editor loses focus.
std::optional<QString> CTarnwickView::TakeRefusedText(const QModelIndex& index) {
    if (!refusedTextPending_ || index != refusedCell_) return std::nullopt;
    refusedTextPending_ = false;
    return refusedText_;
}

bool CTarnwickView::IsUnchangedRefusal(const QWidget* editor, const QString& text) const {
    return refusedCell_.isValid() && indexWidget(refusedCell_) == editor && text == refusedText_;
}

void CTarnwickView::keyPressEvent(QKeyEvent* event) {
    // While a cell is being edited these keys are the delegate's business; here they move or clear
    // without an editor.
    if (state() != EditingState) {
        const bool back = event->modifiers() & Qt::ShiftModifier;
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: MoveCurrentCell(back ? -1 : 1, 0); return;
        case Qt::Key_Tab: MoveCurrentCell(0, back ? -1 : 1); return;
        case Qt::Key_Backtab: MoveCurrentCell(0, -1); return;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            if (event->modifiers() == Qt::NoModifier) {
                EmptySelectedCells(QStringLiteral("Delete"));
                return;
            }
            break;
        default: break;
        }
    }
    QTableView::keyPressEvent(event);
}

QTableView* CTarnwickView::FrozenColumn() const { return frozenColumn_; }

void CTarnwickView::SetUpFrozenColumn() {
    frozenColumn_ = new platform::FrozenColumns(*this, 1);
    // The detail page covers the matrix, the frozen column too; the rows go under it.
    frozenColumn_->stackUnder(&detail_);
    // Gives the order, from the top: detail page, frozen column, matrix viewport.
    viewport()->stackUnder(frozenColumn_);
}

void CTarnwickView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // The first column is always in view; a cell is brought out from under it.
    QScrollBar* sideways = horizontalScrollBar();
    // For a cell in the first column the base class would scroll sideways to it, although its
    // frozen copy is in view already. The old position is put back, and only the vertical scroll
    // remains.
    const int keep = sideways->value();
    QTableView::scrollTo(index, hint);
    if (!frozenColumn_) return;  // still being built
    if (index.column() == 0) {
        sideways->setValue(keep);
        return;
    }
    // Width of the cell's part under the frozen column. With a frozen width of 120 and the cell's
    // left edge at 80, 40 pixels are hidden, and scrolling back by 40 puts the edge at 120. An
    // edge at 150 gives -30, so nothing moves.
    const int hidden = frozenColumn_->FrozenWidth() - visualRect(index).left();
    if (hidden > 0) sideways->setValue(sideways->value() - hidden);
}


void CTarnwickView::OnEditCopy() {
    const QString text = SelectedBlockText();
    // Without a cell to copy, the clipboard keeps what it holds.
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void CTarnwickView::OnEditPaste() {
    CTarnwickDoc* doc = GetDocument();
    if (!doc) return;
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    if (!clipboard) return;
    // Tested before the text, so that a clipboard carrying both is pasted as a production and not
    // as cell values.
    if (HoldsProduction(*clipboard)) {
        PasteProduction(*doc, *clipboard);
        return;
    }
    if (clipboard->hasText()) PasteBlock(clipboard->text());
}

// Must come before FillRows. The last column is the available amount and gets a width of its own.
void CTarnwickView::BuildColumns() {
    if (!productions_) return;
    model_.BuildColumns(*productions_);
    horizontalHeader()->resizeSection(model_.columnCount() - 1, kMatrixAvailableColumnWidth);
}

void CTarnwickView::FillRows() {
    if (!productions_ || !materials_) return;
    model_.FillRows(*productions_, *materials_);
}

// Leaves the model without columns, which OnEditApplied, ApplyBlock and EmptySelectedCells take to
// mean that the matrix is not on show.
void CTarnwickView::DeleteAllColumns() { model_.DeleteAllColumns(); }

void CTarnwickView::customEvent(QEvent* event) {
    if (platform::IsWindowMessage(event, WM_PLAN_LOADED)) {
        BuildColumns();
        FillRows();
        // The pointer may belong to a production of the plan shown before, so the detail page must
        // let go of it.
        detail_.m_pProduction = nullptr;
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
    // The same route decides which entries are enabled and receives the chosen command, so both
    // answers come from the same objects.
    const platform::CommandRoute route{this, GetDocument(), frame};
    // Each action carries its command number as its data.
    for (QAction* action : platform::CommandActions(popup))
        action->setEnabled(platform::RouteUpdate(route, action->data().toInt()).enabled);
    const int command = platform::TrackPopupMenu(popup, screenPos, this);
    if (command) platform::RouteCommand(route, command);
}

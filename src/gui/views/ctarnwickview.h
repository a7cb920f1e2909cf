// SPDX-License-Identifier: MIT
#pragma once
// The right pane of a plan window: the plan matrix in report style, with the
// production detail page as a hidden child over its top left corner. Built when the
// document posts WM_PLAN_LOADED and again whenever the tree view shows the matrix.
#include <QPersistentModelIndex>
#include <QRect>
#include <optional>
#include <QStringList>
#include <QTableView>

#include "doc/plan_commands.h"
#include "platform/view.h"
#include "views/ctkwview.h"
#include "views/plan_matrix_model.h"

class CTarnwickDoc;
namespace platform {
class FrozenColumns;
}

class CTarnwickView : public QTableView, public platform::View {
    Q_OBJECT
public:
    explicit CTarnwickView(CTarnwickDoc* document, QWidget* parent = nullptr);
    ~CTarnwickView() override;

    CTarnwickDoc* GetDocument() const;

    void OnInitialUpdate() override;

    // Deletes every row and makes the columns of the plan's productions; expects a
    // list without columns.
    void BuildColumns();
    // Inserts the rows; expects the rows deleted by BuildColumns.
    void FillRows();
    // Removes every column; the rows stay and show nothing.
    void DeleteAllColumns();

    // An amount or available amount typed into the cell at `row`, `column`, checked with
    // the resource entry rules: an empty amount removes the ingredient, a new one adds it.
    // Each change is one undo step. False when the entry was refused (the user is told).
    bool EditCell(int row, int column, const QString& text);

    // The selected block as tab-separated text, one line per row.
    QString SelectedBlockText() const;
    // Sets the amounts of a block of numbers pasted from a spreadsheet, with its top left
    // at the current cell, as one undo step. Every value is checked first; false (and
    // nothing changed) when one is refused.
    bool PasteBlock(const QString& text);

    // Empties the selected amounts, which removes those ingredients, as one step named
    // `name`; available amounts cannot be empty and stay.
    void EmptySelectedCells(const QString& name);

    // A cell as a refused entry names it: the production's ID (or "Available
    // Resources") and the material's ID, "P1003 / M5".
    QString CellName(int row, int column) const;

    CTkwView& DetailWindow() { return detail_; }
    PlanMatrixModel& Matrix() { return model_; }
    // The material names' column, kept in view over the left edge while the matrix
    // scrolls sideways.
    QTableView* FrozenColumn() const;

    // Brings a cell into view beside the frozen column, not under it.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // The current cell moves by `rows` and `columns`, staying inside the matrix.
    void MoveCurrentCell(int rows, int columns);
    // A refused entry: its cell's editor opens again with the typed text. The text
    // that the editor then holds unchanged when it loses the focus is dropped.
    void ReopenRefusedEntry(int row, int column, const QString& text);
    // The typed text for a cell whose editor opens again, once; none for others.
    std::optional<QString> TakeRefusedText(const QModelIndex& index);
    bool IsUnchangedRefusal(const QWidget* editor, const QString& text) const;

protected:
    void customEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowContextMenu(QPoint screenPos);
    void SetUpFrozenColumn();
    void OnPlanChanged(const PlanChange& change);
    void OnEditApplied();
    // The selected cells' bounding block (x: columns, y: rows), or the current cell.
    QRect SelectedBlock() const;
    bool ApplyBlock(int top, int left, const QList<QStringList>& values, const QString& name);
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();

    PlanMatrixModel model_;
    CTkwView detail_;
    platform::FrozenColumns* frozenColumn_ = nullptr;
    // The last refused entry, while its editor is open again for correction.
    QPersistentModelIndex refusedCell_;
    QString refusedText_;
    bool refusedTextPending_ = false;
    const tarnwick::ProductionList* productions_ = nullptr;
    const tarnwick::MaterialList* materials_ = nullptr;
};

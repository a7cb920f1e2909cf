// SPDX-License-Identifier: MIT
#pragma once
// The right pane of a plan window: the plan matrix in report style, with the
// production detail page as a hidden child over its top left corner. Built when the
// document posts WM_PLAN_LOADED and again whenever the tree view shows the matrix.
#include <QRect>
#include <QStringList>
#include <QTableView>

#include "doc/plan_commands.h"
#include "platform/view.h"
#include "views/ctkwview.h"
#include "views/plan_matrix_model.h"

class CTarnwickDoc;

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

    CTkwView& DetailWindow() { return m_wndDetail; }
    PlanMatrixModel& Matrix() { return m_model; }

protected:
    void customEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ShowContextMenu(QPoint screenPos);
    void OnPlanChanged(const PlanChange& change);
    void OnEditApplied();
    // The selected cells' bounding block (x: columns, y: rows), or the current cell.
    QRect SelectedBlock() const;
    bool ApplyBlock(int top, int left, const QList<QStringList>& values, const QString& name);
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();

    PlanMatrixModel m_model;
    CTkwView m_wndDetail;
    const tarnwick::ProductionList* m_pProductions = nullptr;
    const tarnwick::MaterialList* m_pMaterials = nullptr;
};

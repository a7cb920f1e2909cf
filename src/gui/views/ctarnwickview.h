// SPDX-License-Identifier: MIT
#pragma once
// The right pane of a plan window: the plan matrix in report style, with the
// production detail page as a hidden child over its top left corner. Built when the
// document posts WM_PLAN_LOADED and again whenever the tree view shows the matrix.
#include <QTableView>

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

    CTkwView& DetailWindow() { return m_wndDetail; }
    PlanMatrixModel& Matrix() { return m_model; }

protected:
    void customEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ShowContextMenu(QPoint screenPos);

    PlanMatrixModel m_model;
    CTkwView m_wndDetail;
    const tarnwick::ProductionList* m_pProductions = nullptr;
    const tarnwick::MaterialList* m_pMaterials = nullptr;
};

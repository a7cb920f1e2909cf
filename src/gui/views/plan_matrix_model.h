// SPDX-License-Identifier: MIT
#pragma once
// The plan matrix as a table model: a column per production between the row titles
// and "Available Resources", a "Unit Profit" row and a row per plan material. The
// numbers are taken from the plan when the rows are filled and formatted only when
// a cell is drawn, so a large plan costs one pass over its ingredients, not a widget
// or a string per cell.
#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "model/plan.h"

class PlanMatrixModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // No columns; the rows stay but show nothing.
    void DeleteAllColumns();
    // Deletes every row, then makes the columns of `productions`.
    void BuildColumns(const tarnwick::ProductionList& productions);
    // The rows: unit profits, then per material the amount each production needs of it
    // (its first ingredient with the material's exact name, else 0) and the amount available.
    void FillRows(const tarnwick::ProductionList& productions, const tarnwick::MaterialList& materials);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The text of a cell, as the list shows it.
    QString CellText(int row, int column) const;

private:
    QStringList columnTitles_;
    int productionCount_ = 0;          // columns of the rows below (fixed by FillRows)
    bool rowsFilled_ = false;
    std::vector<float> unitProfits_;   // per production
    QStringList materialNames_;        // per material row
    std::vector<float> available_;     // per material row
    std::vector<float> amounts_;       // material row by production, row-major
};

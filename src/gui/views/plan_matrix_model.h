// SPDX-License-Identifier: MIT
#pragma once
// The plan matrix as a table model: a column per production between the row titles
// and "Available Resources", a "Unit Profit" row and a row per plan material. The
// numbers are taken from the plan when the rows are filled and formatted only when
// a cell is drawn, so a large plan costs one pass over its ingredients, not a widget
// or a string per cell.
#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <unordered_map>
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

    // After an edit of one production's values or ingredients: its column and its unit
    // profit from the plan. After a change of a plan material: its available amount.
    // Both do nothing while the plan's lists changed since the rows were filled.
    void RefreshProduction(const tarnwick::Production& production);
    void RefreshMaterial(const tarnwick::Material& material);
    // Productions or materials came or went: the rows no longer stand for the plan
    // until they are filled again, and nothing in them can be edited.
    void MarkOutdated();
    bool IsOutdated() const { return outdated_; }

    // What a cell stands for: the production of an amount column (none for the first
    // and the "Available Resources" column) and the plan material of a row (none for
    // "Unit Profit").
    tarnwick::Production* ProductionAt(int column) const;
    tarnwick::Material* MaterialAt(int row) const;
    bool IsAvailableColumn(int column) const { return rowsFilled_ && column == productionCount_ + 1; }
    // The ingredient a cell shows: the production's first with the row's exact name.
    tarnwick::Material* IngredientAt(int row, int column) const;

    // Called with the typed text when an editable cell's editor commits.
    std::function<void(int row, int column, const QString& text)> onCellEdited;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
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
    std::vector<tarnwick::Production*> productions_;  // per production column
    std::vector<tarnwick::Material*> materials_;      // per material row
    std::unordered_map<const tarnwick::Production*, size_t> columnOf_;
    std::unordered_map<const tarnwick::Material*, size_t> rowOf_;
    std::unordered_map<tarnwick::TextView, size_t> rowOfName_;  // the first row of each name
    std::vector<size_t> firstRowOfName_;                        // per material row
    bool outdated_ = false;
};

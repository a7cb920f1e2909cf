// SPDX-License-Identifier: MIT
#include "views/plan_matrix_model.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "platform/text_edge.h"
#include "text/number.h"
#include "views/matrix_view_constants.h"

namespace {

QString Fixed2(float value, int width) {
    return QString::fromStdString(tarnwick::FormatFixed2(static_cast<double>(value), width));
}

}  // namespace

void PlanMatrixModel::DeleteAllColumns() {
    beginResetModel();
    columnTitles_.clear();
    endResetModel();
}

void PlanMatrixModel::BuildColumns(const tarnwick::ProductionList& productions) {
    beginResetModel();
    rowsFilled_ = false;
    productionCount_ = 0;
    unitProfits_.clear();
    materialNames_.clear();
    available_.clear();
    amounts_.clear();
    columnTitles_.clear();
    columnTitles_.reserve(productions.count + 2);
    columnTitles_.append(kMatrixFirstColumnTitle);
    for (const tarnwick::Production* p = productions.head; p; p = p->next)
        columnTitles_.append(platform::ToQString(p->name));
    columnTitles_.append(kMatrixAvailableColumnTitle);
    endResetModel();
}

void PlanMatrixModel::FillRows(const tarnwick::ProductionList& productions,
                               const tarnwick::MaterialList& materials) {
    beginResetModel();
    const size_t n = static_cast<size_t>(productions.count);
    const size_t m = static_cast<size_t>(materials.count);
    productionCount_ = static_cast<int>(n);
    unitProfits_.clear();
    unitProfits_.reserve(n);
    materialNames_.clear();
    materialNames_.reserve(static_cast<qsizetype>(m));
    available_.clear();
    available_.reserve(m);
    std::unordered_map<tarnwick::TextView, size_t> rowOfName;
    rowOfName.reserve(m);
    for (const tarnwick::Material* r = materials.head; r; r = r->next) {
        // Two materials of one name show the same amounts, as a walk by name would.
        rowOfName.emplace(r->name, static_cast<size_t>(materialNames_.size()));
        materialNames_.append(platform::ToQString(r->name));
        available_.push_back(r->available);
    }
    amounts_.assign(m * n, 0.0f);
    // One pass over the ingredients: the first ingredient of a name wins in its
    // production, which `filledBy` remembers per row without a set per production.
    std::vector<size_t> filledBy(m, SIZE_MAX);
    size_t k = 0;
    for (const tarnwick::Production* p = productions.head; p; p = p->next, ++k) {
        unitProfits_.push_back(p->price - p->cost);
        for (const tarnwick::Material* i = p->ingredients.head; i; i = i->next) {
            auto row = rowOfName.find(i->name);
            if (row == rowOfName.end() || filledBy[row->second] == k) continue;
            filledBy[row->second] = k;
            amounts_[row->second * n + k] = i->amountPerUnit;
        }
    }
    // Rows whose name an earlier row already has take that row's amounts.
    size_t j = 0;
    for (const tarnwick::Material* r = materials.head; r; r = r->next, ++j) {
        const size_t first = rowOfName.at(r->name);
        if (first != j)
            std::copy_n(amounts_.begin() + static_cast<std::ptrdiff_t>(first * n), n,
                        amounts_.begin() + static_cast<std::ptrdiff_t>(j * n));
    }
    rowsFilled_ = true;
    endResetModel();
}

int PlanMatrixModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !rowsFilled_) return 0;
    return 1 + static_cast<int>(materialNames_.size());
}

int PlanMatrixModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columnTitles_.size());
}

QString PlanMatrixModel::CellText(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column > productionCount_ + 1) return {};
    const bool availableColumn = column == productionCount_ + 1;
    if (row == 0) {
        if (column == 0) return kMatrixUnitProfitRow;
        if (availableColumn) return {};
        return Fixed2(unitProfits_[static_cast<size_t>(column - 1)], kMatrixProfitWidth);
    }
    const size_t j = static_cast<size_t>(row - 1);
    if (column == 0) return materialNames_[static_cast<qsizetype>(j)];
    if (availableColumn) return Fixed2(available_[j], kMatrixAmountWidth);
    return Fixed2(amounts_[j * static_cast<size_t>(productionCount_) + static_cast<size_t>(column - 1)],
                  kMatrixAmountWidth);
}

QVariant PlanMatrixModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= columnCount()) return {};
    if (role == Qt::DisplayRole) return CellText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant PlanMatrixModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return columnTitles_.value(section);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

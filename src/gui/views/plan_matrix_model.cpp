// SPDX-License-Identifier: MIT
#include "views/plan_matrix_model.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "platform/text_edge.h"
#include "text/number.h"
#include "views/matrix_view_constants.h"

namespace {

// Copies the plan's names and numbers into flat arrays and serves them as table cells, formatting
// a number only when a cell is asked for. BuildColumns sets the titles and drops the rows, then
// FillRows loads the numbers together with the maps that lead from a production, a material or a
// name back to its place. The two refresh methods use those maps to patch one column or one cell.
// Table row 0 and column 0 hold labels and unit profits, so array positions are one less than
// table positions. Typed text is handed to a callback and never stored here.
QString Fixed2(float value, int width) {
    return QString::fromStdString(tarnwick::FormatFixed2(static_cast<double>(value), width));
}

}  // namespace

// Only the titles go, which makes columnCount() 0. The arrays and rowsFilled_ stay, so rowCount()
// is unchanged and refreshes still update the numbers, without a signal.
void PlanMatrixModel::DeleteAllColumns() {
    beginResetModel();
    columnTitles_.clear();
    endResetModel();
}

// Leaves rowsFilled_ false, so rowCount() is 0 until FillRows runs. Three productions give five
// columns: the row titles at 0, the productions at 1 to 3 and the available amounts at 4.
void PlanMatrixModel::BuildColumns(const tarnwick::ProductionList& productions) {
    beginResetModel();
    rowsFilled_ = false;
    outdated_ = false;
    productions_.clear();
    materials_.clear();
    columnOf_.clear();
    rowOf_.clear();
    rowOfName_.clear();
    firstRowOfName_.clear();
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

// Does not touch the titles, so `productions` must have the order BuildColumns was given:
// production k belongs under title k + 1.
void PlanMatrixModel::FillRows(const tarnwick::ProductionList& productions,
                               const tarnwick::MaterialList& materials) {
    beginResetModel();
    // The counts must match the linked lists, since they size amounts_ while the walks below
    // supply the positions written to.
    const size_t n = static_cast<size_t>(productions.count);
    const size_t m = static_cast<size_t>(materials.count);
    productionCount_ = static_cast<int>(n);
    unitProfits_.clear();
    unitProfits_.reserve(n);
    materialNames_.clear();
    materialNames_.reserve(static_cast<qsizetype>(m));
    available_.clear();
    available_.reserve(m);
    productions_.clear();
    productions_.reserve(n);
    materials_.clear();
    materials_.reserve(m);
    columnOf_.clear();
    columnOf_.reserve(n);
    rowOf_.clear();
    rowOf_.reserve(m);
    rowOfName_.clear();
    rowOfName_.reserve(m);
    firstRowOfName_.clear();
    firstRowOfName_.reserve(m);
    for (tarnwick::Material* r = materials.head; r; r = r->next) {
        // Two materials of one name show the same amounts, as a walk by name would.
        const size_t row = materials_.size();
        // emplace keeps an entry that is already there and returns it, so a repeated name yields
        // its earlier row: names A, B, A give 0, 1, 0.
        firstRowOfName_.push_back(rowOfName_.emplace(r->name, row).first->second);
        rowOf_.emplace(r, row);
        materials_.push_back(r);
        materialNames_.append(platform::ToQString(r->name));
        available_.push_back(r->available);
    }
    // Row-major: material j of production k is at j * n + k, so with n = 3, row 2 and production 1
    // it is element 7. The zeros stand for productions without that ingredient.
    amounts_.assign(m * n, 0.0f);
    // One pass over the ingredients: the first ingredient of a name wins in its
    // production, which `filledBy` remembers per row without a set per production.
    std::vector<size_t> filledBy(m, SIZE_MAX);
    size_t k = 0;
    for (tarnwick::Production* p = productions.head; p; p = p->next, ++k) {
        columnOf_.emplace(p, k);
        productions_.push_back(p);
        unitProfits_.push_back(p->price - p->cost);
        for (const tarnwick::Material* i = p->ingredients.head; i; i = i->next) {
            auto row = rowOfName_.find(i->name);
            // Skips ingredients that no plan material is named after and repeats within one
            // production. The marks start at SIZE_MAX because 0 is a real production index and
            // would make the first production look already filled.
            if (row == rowOfName_.end() || filledBy[row->second] == k) continue;
            filledBy[row->second] = k;
            amounts_[row->second * n + k] = i->amountPerUnit;
        }
    }
    // Rows whose name an earlier row already has take that row's amounts.
    for (size_t j = 0; j < m; ++j) {
        // The pass above writes only to the first row of a name, so the copying has to wait until
        // it is done.
        const size_t first = firstRowOfName_[j];
        if (first != j)
            std::copy_n(amounts_.begin() + static_cast<std::ptrdiff_t>(first * n), n,
                        amounts_.begin() + static_cast<std::ptrdiff_t>(j * n));
    }
    rowsFilled_ = true;
    outdated_ = false;
    endResetModel();
}

// Redoes for one column what FillRows does for the whole table. The production is found by its
// address, and an unknown one is ignored.
void PlanMatrixModel::RefreshProduction(const tarnwick::Production& production) {
    if (outdated_ || !rowsFilled_) return;
    const auto column = columnOf_.find(&production);
    if (column == columnOf_.end()) return;
    const size_t k = column->second;
    const size_t n = static_cast<size_t>(productionCount_);
    const size_t m = materials_.size();
    unitProfits_[k] = production.price - production.cost;
    // Cleared first, or an ingredient that was removed or renamed would leave its old amount
    // behind.
    for (size_t j = 0; j < m; ++j) amounts_[j * n + k] = 0.0f;
    std::vector<bool> filled(m, false);
    for (const tarnwick::Material* i = production.ingredients.head; i; i = i->next) {
        const auto row = rowOfName_.find(i->name);
        if (row == rowOfName_.end() || filled[row->second]) continue;
        filled[row->second] = true;
        amounts_[row->second * n + k] = i->amountPerUnit;
    }
    for (size_t j = 0; j < m; ++j)
        if (firstRowOfName_[j] != j) amounts_[j * n + k] = amounts_[firstRowOfName_[j] * n + k];
    // Without columns there is no valid index to announce, but the numbers above are already up to
    // date.
    if (columnTitles_.isEmpty()) return;
    const int shown = static_cast<int>(k) + 1;
    // Row 0 is included because the unit profit may have changed too. With k = 2 and five
    // materials this covers column 3, rows 0 to 5.
    emit dataChanged(index(0, shown), index(static_cast<int>(m), shown), {Qt::DisplayRole});
}

// Looked up by address and not by name: materials sharing a name share their amounts per
// production, but each keeps its own available amount.
void PlanMatrixModel::RefreshMaterial(const tarnwick::Material& material) {
    if (outdated_ || !rowsFilled_) return;
    const auto row = rowOf_.find(&material);
    if (row == rowOf_.end()) return;
    available_[row->second] = material.available;
    if (columnTitles_.isEmpty()) return;
    const QModelIndex cell = index(static_cast<int>(row->second) + 1, productionCount_ + 1);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

// Sends no signal and leaves the numbers in place. Refreshing and editing stop until FillRows or
// BuildColumns clears the flag.
void PlanMatrixModel::MarkOutdated() { outdated_ = true; }

tarnwick::Production* PlanMatrixModel::ProductionAt(int column) const {
    if (!rowsFilled_ || column < 1 || column > productionCount_) return nullptr;
    return productions_[static_cast<size_t>(column - 1)];
}

tarnwick::Material* PlanMatrixModel::MaterialAt(int row) const {
    if (!rowsFilled_ || row < 1 || row > static_cast<int>(materials_.size())) return nullptr;
    return materials_[static_cast<size_t>(row - 1)];
}

// Walks the production's ingredients instead of reading amounts_, where a missing ingredient and
// one with amount 0 look the same.
tarnwick::Material* PlanMatrixModel::IngredientAt(int row, int column) const {
    const tarnwick::Production* production = ProductionAt(column);
    const tarnwick::Material* material = MaterialAt(row);
    if (!production || !material) return nullptr;
    for (tarnwick::Material* i = production->ingredients.head; i; i = i->next)
        if (i->name == material->name) return i;
    return nullptr;
}

// The available column can be edited as well: with three productions that makes columns 1 to 4, in
// every row but the unit profits.
Qt::ItemFlags PlanMatrixModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && !outdated_ && index.row() >= 1 && index.column() >= 1 &&
        index.column() < columnCount())
        flags |= Qt::ItemIsEditable;
    return flags;
}

// True means the text was handed on, not that it was accepted. The cell shows a new number only
// after a refresh or a new fill.
bool PlanMatrixModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    if (onCellEdited) onCellEdited(index.row(), index.column(), value.toString());
    return true;
}

// The extra row is the unit profits, so a filled plan without materials still has one row. A valid
// parent gives 0, as table cells have no children.
int PlanMatrixModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !rowsFilled_) return 0;
    return 1 + static_cast<int>(materialNames_.size());
}

int PlanMatrixModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columnTitles_.size());
}

// Bounded by productionCount_ and not by the titles, so it still answers after DeleteAllColumns.
// Before the rows are filled rowCount() is 0 and every cell is empty.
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
    // With four productions, row 3 and column 2 read element 2 * 4 + 1 = 9.
    return Fixed2(amounts_[j * static_cast<size_t>(productionCount_) + static_cast<size_t>(column - 1)],
                  kMatrixAmountWidth);
}

QVariant PlanMatrixModel::data(const QModelIndex& index, int role) const {
    // The column check keeps cells empty once the titles are deleted, although CellText would
    // still find their numbers.
    if (!index.isValid() || index.column() >= columnCount()) return {};
    if (role == Qt::DisplayRole) return CellText(index.row(), index.column());
    if (role == Qt::EditRole) {
        // An amount that no ingredient holds starts empty, so that leaving the editor
        // as it came adds nothing.
        if (IsAvailableColumn(index.column()) || IngredientAt(index.row(), index.column()))
            return CellText(index.row(), index.column()).trimmed();
        return QString();
    }
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant PlanMatrixModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return columnTitles_.value(section);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole) {
        // The title gives the name only; two productions may share it.
        const tarnwick::Production* production = ProductionAt(section);
        // The titles come from BuildColumns and the pointers from FillRows, so the ID is shown
        // only while the title still equals the production's present name.
        if (production && columnTitles_.value(section) == platform::ToQString(production->name))
            return QStringLiteral("%1 (ID %2)").arg(columnTitles_.value(section), platform::ToQString(production->id));
        return {};
    }
    return {};
}

// SPDX-License-Identifier: MIT
#include "solver/restart_columns.h"

#include <CglPreProcess.hpp>
#include <CoinPackedMatrix.hpp>
#include <OsiSolverInterface.hpp>

#include <cmath>
#include <optional>
#include <utility>

namespace tarnwick::solver {

namespace {

// One step from a model's columns to those of the model it came from: which column of
// that one each of its columns is, and the values of the columns it leaves out, NaN
// where they cannot be told.
struct Step {
    const CbcModel* model;
    const int* original;
    std::vector<double> left;
};

// Where CBC's preprocessing removed a column, the value it settled: its bound where
// the column is fixed, else the bound that no plan does better than, since moving
// towards it costs nothing and frees materials (a production that loses and only
// uses materials stays at its minimum). NaN where neither holds.
std::vector<double> SettledValues(const OsiSolverInterface& given) {
    const int columns = given.getNumCols();
    const double* lower = given.getColLower();
    const double* upper = given.getColUpper();
    const double* cost = given.getObjCoefficients();
    const double* rowLower = given.getRowLower();
    const double* rowUpper = given.getRowUpper();
    const double infinity = given.getInfinity();
    const CoinPackedMatrix* byColumn = given.getMatrixByCol();
    const double sense = given.getObjSense();  // 1 minimises
    std::vector<double> settled(columns, NAN);
    for (int j = 0; j < columns; ++j) {
        if (lower[j] == upper[j]) {
            settled[j] = lower[j];
            continue;
        }
        const CoinShallowPackedVector column = byColumn->getVector(j);
        bool downFree = true, upFree = true;
        for (int e = 0; e < column.getNumElements(); ++e) {
            const int row = column.getIndices()[e];
            const double a = column.getElements()[e];
            const bool noLower = rowLower[row] <= -infinity, noUpper = rowUpper[row] >= infinity;
            if (a > 0) {
                downFree = downFree && noLower;
                upFree = upFree && noUpper;
            } else if (a < 0) {
                downFree = downFree && noUpper;
                upFree = upFree && noLower;
            }
        }
        const double c = sense * cost[j];
        if (c >= 0 && downFree && lower[j] > -infinity)
            settled[j] = lower[j];
        else if (c <= 0 && upFree && upper[j] < infinity)
            settled[j] = upper[j];
    }
    return settled;
}

// The steps from `mip` up to the model the search was given, nearest first, when that
// one has a column per production (`n`) and every model on the way says whose columns
// it has: CBC's restarts, whose parents keep the columns they leave out fixed, and
// CBC's preprocessing, which drops the columns it settles.
std::optional<std::vector<Step>> StepsUp(const CbcModel& mip, size_t n) {
    std::vector<Step> steps;
    const CbcModel* top = &mip;
    for (; top->parentModel(); top = top->parentModel()) {
        const CbcModel& parent = *top->parentModel();
        if (!top->originalColumns()) return std::nullopt;
        // A restart that CBC preprocessed again settled columns of its own beside those
        // its parent fixed; the model it was made from holds both.
        const CglPreProcess* again = top->preProcess();
        if (const OsiSolverInterface* from = again ? again->originalModel() : nullptr;
            from && from->getNumCols() == parent.solver()->getNumCols()) {
            steps.push_back({top, top->originalColumns(), SettledValues(*from)});
            continue;
        }
        const double* fixed = parent.solver()->getColLower();
        steps.push_back({top, top->originalColumns(), {fixed, fixed + parent.solver()->getNumCols()}});
    }
    if (static_cast<size_t>(top->getNumCols()) == n) return steps;
    const CglPreProcess* process = top->preProcess();
    const OsiSolverInterface* given = process ? process->originalModel() : nullptr;
    if (!given || !top->originalColumns() || static_cast<size_t>(given->getNumCols()) != n) return std::nullopt;
    steps.push_back({top, top->originalColumns(), SettledValues(*given)});
    return steps;
}

}  // namespace

std::vector<double> ProductionValues(const CbcModel& mip, const double* x, size_t n) {
    const std::optional<std::vector<Step>> steps = StepsUp(mip, n);
    if (!steps) return {};
    std::vector<double> values(x, x + mip.getNumCols());
    for (const Step& step : *steps) {
        std::vector<double> up = step.left;
        for (size_t i = 0; i < values.size(); ++i) {
            if (step.original[i] < 0 || static_cast<size_t>(step.original[i]) >= up.size()) return {};
            up[step.original[i]] = values[i];
        }
        for (double v : up)
            if (std::isnan(v)) return {};
        values = std::move(up);
    }
    return values;
}

std::vector<double> ColumnValues(const CbcModel& mip, const std::vector<int>& plan) {
    const std::optional<std::vector<Step>> steps = StepsUp(mip, plan.size());
    if (!steps) return {};
    std::vector<double> values(plan.begin(), plan.end());
    for (auto step = steps->rbegin(); step != steps->rend(); ++step) {
        if (step->left.size() != values.size()) return {};
        const int columns = step->model->getNumCols();
        std::vector<char> kept(values.size(), 0);
        std::vector<double> down(columns);
        for (int i = 0; i < columns; ++i) {
            if (step->original[i] < 0 || static_cast<size_t>(step->original[i]) >= values.size()) return {};
            down[i] = values[step->original[i]];
            kept[step->original[i]] = 1;
        }
        for (size_t j = 0; j < values.size(); ++j)
            if (!kept[j] && !(std::fabs(values[j] - step->left[j]) <= 1e-9)) return {};
        values = std::move(down);
    }
    return values;
}

}  // namespace tarnwick::solver

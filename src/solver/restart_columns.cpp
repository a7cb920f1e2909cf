// SPDX-License-Identifier: MIT
#include "solver/restart_columns.h"

#include <cmath>
#include <utility>

namespace tarnwick::solver {

namespace {

// The chain from the model the search was given down to `mip`, when the first has
// a column per production and every restart on the way says whose columns it has.
std::vector<const CbcModel*> RestartChain(const CbcModel& mip, size_t n) {
    std::vector<const CbcModel*> chain;
    for (const CbcModel* m = &mip; m; m = m->parentModel()) {
        if (m->parentModel() && !m->originalColumns()) return {};
        chain.insert(chain.begin(), m);
    }
    if (static_cast<size_t>(chain.front()->getNumCols()) != n) return {};
    return chain;
}

}  // namespace

std::vector<double> ProductionValues(const CbcModel& mip, const double* x, size_t n) {
    const std::vector<const CbcModel*> chain = RestartChain(mip, n);
    if (chain.empty()) return {};
    std::vector<double> values(x, x + mip.getNumCols());
    for (size_t k = chain.size() - 1; k > 0; --k) {
        const CbcModel& parent = *chain[k - 1];
        const int* original = chain[k]->originalColumns();
        const int columns = parent.solver()->getNumCols();
        std::vector<double> up(parent.solver()->getColLower(), parent.solver()->getColLower() + columns);
        for (size_t i = 0; i < values.size(); ++i) {
            if (original[i] < 0 || original[i] >= columns) return {};
            up[original[i]] = values[i];
        }
        values = std::move(up);
    }
    return values;
}

std::vector<double> ColumnValues(const CbcModel& mip, const std::vector<int>& plan) {
    const std::vector<const CbcModel*> chain = RestartChain(mip, plan.size());
    if (chain.empty()) return {};
    std::vector<double> values(plan.begin(), plan.end());
    for (size_t k = 1; k < chain.size(); ++k) {
        const CbcModel& parent = *chain[k - 1];
        const int* original = chain[k]->originalColumns();
        const int columns = chain[k]->getNumCols();
        std::vector<char> kept(values.size(), 0);
        std::vector<double> down(columns);
        for (int i = 0; i < columns; ++i) {
            if (original[i] < 0 || static_cast<size_t>(original[i]) >= values.size()) return {};
            down[i] = values[original[i]];
            kept[original[i]] = 1;
        }
        for (size_t j = 0; j < values.size(); ++j)
            if (!kept[j] && std::fabs(values[j] - parent.solver()->getColLower()[j]) > 1e-9) return {};
        values = std::move(down);
    }
    return values;
}

}  // namespace tarnwick::solver

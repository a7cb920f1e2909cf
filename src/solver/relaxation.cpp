// SPDX-License-Identifier: MIT
#include "solver/relaxation.h"

#include <vector>

#include <CoinPackedMatrix.hpp>

namespace tarnwick::solver {

// Flattens the productions' entries into one column-ordered matrix, collecting bounds and profits
// in the same pass so that every array shares the list order. It only loads; the caller runs the
// solve.
void LoadRelaxation(const PlanModel& model, OsiClpSolverInterface& lp) {
    const int n = static_cast<int>(model.productions.size());
    const int m = static_cast<int>(model.materials.size());
    std::vector<int> starts{0}, rows, lengths;
    std::vector<double> values, lower, upper, objective;
    for (const ModelProduction& p : model.productions) {
        for (const ModelEntry& e : p.entries) {
            rows.push_back(e.material);
            values.push_back(e.amountPerUnit);
        }
        // Taken before the next start is pushed, while starts.back() is still this column's own:
        // columns of 2 and 3 entries give starts 0, 2, 5 and lengths 2, 3.
        lengths.push_back(static_cast<int>(rows.size()) - starts.back());
        starts.push_back(static_cast<int>(rows.size()));
        lower.push_back(p.minimum);
        upper.push_back(p.maximum);
        objective.push_back(p.unitProfit);
    }
    CoinPackedMatrix matrix(true, m, n, static_cast<CoinBigIndex>(rows.size()), values.data(), rows.data(),
                            starts.data(), lengths.data());
    // Minus COIN_DBL_MAX is Osi's minus infinity, so a row limits use only from above.
    std::vector<double> rowLower(static_cast<size_t>(m), -COIN_DBL_MAX), rowUpper;
    for (const ModelMaterial& material : model.materials) rowUpper.push_back(material.available);
    lp.loadProblem(matrix, lower.data(), upper.data(), objective.data(), rowLower.data(), rowUpper.data());
    // Osi minimises by default; -1 maximises, so profits go in with their own sign.
    lp.setObjSense(-1.0);
    lp.messageHandler()->setLogLevel(0);
}

}  // namespace tarnwick::solver

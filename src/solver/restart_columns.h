// SPDX-License-Identifier: MIT
#pragma once
// Internal to the solver library: shows CBC types.
#include <CbcModel.hpp>

#include <cstddef>
#include <vector>

namespace tarnwick::solver {

// CBC's restart on what reduced-cost fixing leaves of a model is a model with that one
// as its parent, whose columns are some of the parent's; the parent keeps the rest
// fixed in its solver, unless CBC preprocessed the restart again, which then settles
// columns of its own too. Most of a long search runs there, so plans pass through these.
// Before the search, CBC's preprocessing may drop columns it settles, productions
// that lose money among them; the model it searches then has fewer columns than the
// one it was given, and plans pass through that step too.

// Values of `mip`'s columns, `x`, as values of the productions, `n` of them; empty
// where they cannot be told (the model the search was given is not one column per
// production).
std::vector<double> ProductionValues(const CbcModel& mip, const double* x, size_t n);

// A plan as values of `mip`'s columns; empty where they cannot be told, or where the
// plan leaves a column that a restart or the preprocessing on the way fixed or
// settled, as no better plan may.
std::vector<double> ColumnValues(const CbcModel& mip, const std::vector<int>& plan);

}  // namespace tarnwick::solver

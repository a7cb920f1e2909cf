// SPDX-License-Identifier: MIT
#pragma once
#include <string>

#include "solver/plan_model.h"
#include "text/text_file.h"

namespace tarnwick::solver {

// The model in the two text forms that other solvers read: CPLEX LP and free MPS.
// IDs and names may hold anything, so the files use names of their own: x_<k> for the
// k-th production and r_<j> for the j-th plan material (counted from 1 in list
// order), and a comment block at the top maps each back to its ID and name (ASCII,
// with \uXXXX for everything else). The LP file maximises "profit"; the MPS file
// minimises "neg_profit", the profit negated, since not every MPS reader knows
// OBJSENSE.
//
// The writers refuse a model with numbers that are not finite, which neither form
// can hold, and return false with `reason` set. The files hold the whole plan:
// `options` (NoWiderThan its plan file) keep them as private as the plan.
std::string LpText(const PlanModel& model);
std::string MpsText(const PlanModel& model);
bool WriteLpFile(const PlanModel& model, TextView path, std::string* reason = nullptr,
                 const SafeFileOptions& options = {});
bool WriteMpsFile(const PlanModel& model, TextView path, std::string* reason = nullptr,
                  const SafeFileOptions& options = {});

// The names the files use.
std::string ProductionVariable(size_t index);  // "x_1" for index 0
std::string MaterialRow(size_t index);         // "r_1" for index 0

}  // namespace tarnwick::solver

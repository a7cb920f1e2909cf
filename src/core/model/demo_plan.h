// SPDX-License-Identifier: MIT
#pragma once
#include "model/plan.h"
#include "model/random_source.h"

namespace tarnwick {

// Fills `plan` with 15 materials and 10 productions drawn from `random`
// (195 draws per call).
void GenerateDemoPlan(Plan& plan, RandomSource& random = SharedRandomSource());

// Gives a new production that arrived without resources (the Add Production dialog's
// database option) demo values: a cost of 500 to 1499, a price of 1000 to 1999 and
// the 15 ingredients M1 to M15 with IDs 1 to 15 (32 draws per call).
void CompleteDemoProduction(Production& production, RandomSource& random = SharedRandomSource());

}  // namespace tarnwick

#pragma once
#include "model/plan.h"
#include "model/random_source.h"

namespace tarnwick {

// Fills `plan` with 15 materials and 10 productions drawn from `random`
// (195 draws per call).
void GenerateDemoPlan(Plan& plan, RandomSource& random = SharedRandomSource());

}  // namespace tarnwick

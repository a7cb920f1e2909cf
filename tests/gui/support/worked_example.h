// SPDX-License-Identifier: MIT
#pragma once
// The workbook's worked example, which solve tests share: the best plan makes 100
// chairs (P01) and 40 tables (P02) for a total profit of 2750, with nails (N01)
// and wood (W01) to spare.
#include "model/plan.h"

namespace worked_example {

void Fill(tarnwick::Plan& plan, float woodAvailable = 500);

}  // namespace worked_example

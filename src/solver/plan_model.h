// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <vector>

#include "model/plan.h"

namespace tarnwick::solver {

// The integer program that the plan's Solver workbook carries, with the numbers as
// the workbook writes them (two decimals): maximise the sum of unit profit times
// number to make, keep every plan material's use within what is available, and make
// a whole number of each production between its minimum and its maximum.
//
// A snapshot: it owns copies of everything it needs, so it may be solved on another
// thread while the plan is edited.
struct ModelEntry {
    int material = 0;           // index into PlanModel::materials
    double amountPerUnit = 0;   // never 0
};

struct ModelProduction {
    Text id;
    Text name;
    double unitProfit = 0;      // price - cost in float, then to two decimals
    int minimum = 0;
    int maximum = 0;
    std::vector<ModelEntry> entries;  // ascending material index
};

struct ModelMaterial {
    Text id;
    Text name;
    double available = 0;
};

struct PlanModel {
    Text planName;
    std::vector<ModelProduction> productions;  // the plan's list order
    std::vector<ModelMaterial> materials;      // the plan's list order
};

// Takes the model from the plan; an ingredient counts for the plan material whose ID
// equals its own ignoring ASCII case, and one that matches none is left out.
PlanModel BuildModel(const Plan& plan);

// A number as the workbook holds it: "%5.2f" of the float, read back as a double.
double WorkbookNumber(float value);

// Why a plan has no solution, or why its numbers cannot be solved.
struct PlanProblem {
    enum class Kind {
        MinimumAboveMaximum,  // production: minimum > maximum
        MaterialShort,        // material: even the least use the bounds allow exceeds what is available
        NoCombination,        // every bound and material can be met alone, but not all together
        NotFinite,            // production and/or material: a number that is infinite or not a number
    };
    Kind kind = Kind::NoCombination;
    int production = -1;      // index, or -1
    int material = -1;        // index, or -1
    double needed = 0;        // MaterialShort: the least use
    double available = 0;     // MaterialShort: what is available
    Text message;             // for the planner, naming the production or material
};

// The problems that can be seen without solving: numbers that are not finite (which
// make the model unsolvable), minimums above maximums and materials that even the
// least use allowed by the bounds exceeds (each of which makes it infeasible).
std::vector<PlanProblem> FindPlanProblems(const PlanModel& model);

}  // namespace tarnwick::solver

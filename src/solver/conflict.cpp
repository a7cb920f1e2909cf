// SPDX-License-Identifier: MIT
#include "solver/conflict.h"

#include "solver/relaxation.h"

namespace tarnwick::solver {

namespace {

enum class Feasibility { Feasible, Infeasible, Unknown };

// Switches limits on and off in the relaxation and asks whether what is on can hold.
class Limits {
public:
    explicit Limits(const PlanModel& model) : model_(model) {
        LoadRelaxation(model, lp_);
        // Only feasibility matters; without an objective nothing is unbounded, and every
        // basis stays dual feasible, so each check is a short warm-started dual simplex.
        for (int k = 0; k < lp_.getNumCols(); ++k) lp_.setObjCoeff(k, 0);
    }

    void Set(const ConflictMember& limit, bool on) {
        switch (limit.kind) {
        case ConflictMember::Kind::MaterialLimit:
            lp_.setRowUpper(limit.index, on ? model_.materials[static_cast<size_t>(limit.index)].available : COIN_DBL_MAX);
            break;
        case ConflictMember::Kind::Minimum:
            lp_.setColLower(limit.index, on ? model_.productions[static_cast<size_t>(limit.index)].minimum : 0);
            break;
        case ConflictMember::Kind::Maximum:
            lp_.setColUpper(limit.index, on ? model_.productions[static_cast<size_t>(limit.index)].maximum : COIN_DBL_MAX);
            break;
        }
    }

    Feasibility Check() {
        if (solved_) lp_.resolve();
        else lp_.initialSolve();
        solved_ = true;
        if (lp_.isProvenOptimal()) return Feasibility::Feasible;
        if (lp_.isProvenPrimalInfeasible()) return Feasibility::Infeasible;
        return Feasibility::Unknown;
    }

private:
    const PlanModel& model_;
    OsiClpSolverInterface lp_;
    bool solved_ = false;
};

// The deletion filter, tried on whole groups first: a group whose limits can all be
// switched off with the rest still conflicting goes at once, and only a group that
// cannot is split. A limit kept alone is needed, and stays needed as others go, since
// fewer limits never conflict more. Returns false when a check gave no answer.
bool Filter(Limits& limits, std::vector<ConflictMember>& candidates, std::vector<bool>& kept, size_t begin,
            size_t end) {
    if (begin == end) return true;
    for (size_t i = begin; i < end; ++i) limits.Set(candidates[i], false);
    const Feasibility rest = limits.Check();
    if (rest == Feasibility::Unknown) return false;
    if (rest == Feasibility::Infeasible) return true;
    for (size_t i = begin; i < end; ++i) limits.Set(candidates[i], true);
    if (end - begin == 1) {
        kept[begin] = true;
        return true;
    }
    const size_t middle = begin + (end - begin) / 2;
    return Filter(limits, candidates, kept, begin, middle) && Filter(limits, candidates, kept, middle, end);
}

}  // namespace

Conflict FindConflict(const PlanModel& model) {
    Conflict conflict;
    for (const PlanProblem& problem : FindPlanProblems(model))
        if (problem.kind == PlanProblem::Kind::NotFinite) return conflict;
    for (size_t k = 0; k < model.productions.size(); ++k) {
        if (model.productions[k].minimum <= model.productions[k].maximum) continue;
        const int index = static_cast<int>(k);
        conflict.members = {{ConflictMember::Kind::Minimum, index}, {ConflictMember::Kind::Maximum, index}};
        conflict.known = true;
        return conflict;
    }

    std::vector<ConflictMember> candidates;
    for (size_t j = 0; j < model.materials.size(); ++j)
        candidates.push_back({ConflictMember::Kind::MaterialLimit, static_cast<int>(j)});
    for (size_t k = 0; k < model.productions.size(); ++k) {
        const ModelProduction& p = model.productions[k];
        const int index = static_cast<int>(k);
        if (p.minimum > 0) candidates.push_back({ConflictMember::Kind::Minimum, index});
        // A maximum matters only to a production that gives some material back: any
        // plan beyond the maximum of one that only uses materials can come back to it
        // and use less, still above the minimum.
        bool givesBack = false;
        for (const ModelEntry& e : p.entries) givesBack = givesBack || e.amountPerUnit < 0;
        if (givesBack) candidates.push_back({ConflictMember::Kind::Maximum, index});
    }

    Limits limits(model);
    const Feasibility all = limits.Check();
    if (all == Feasibility::Unknown) return conflict;
    if (all == Feasibility::Feasible) {
        conflict.known = true;
        conflict.wholeNumbersOnly = true;
        return conflict;
    }
    std::vector<bool> kept(candidates.size(), false);
    if (!Filter(limits, candidates, kept, 0, candidates.size())) return conflict;
    for (size_t i = 0; i < candidates.size(); ++i)
        if (kept[i]) conflict.members.push_back(candidates[i]);
    conflict.known = true;
    return conflict;
}

void AddConflict(const PlanModel& model, SolveResult& result) {
    if (result.status != SolveStatus::Infeasible) return;
    Conflict conflict = FindConflict(model);
    if (!conflict.known) return;
    result.conflict = std::move(conflict.members);
    result.wholeNumbersOnly = conflict.wholeNumbersOnly;
}

}  // namespace tarnwick::solver

// SPDX-License-Identifier: MIT
#include "solver/rounded_plan.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tarnwick::solver {

namespace {

using Clock = std::chrono::steady_clock;

// Sums of two-decimal amounts carry binary noise far below a cent, never a cent.
double Tolerance(double available) { return 1e-6 + 1e-12 * std::fabs(available); }

// A plan with what it leaves of each material, changed one production at a time.
class Search {
public:
    Search(const PlanModel& model, const std::vector<double>& prices)
        : model_(model), n_(model.productions.size()), m_(model.materials.size()), spare_(m_) {
        // Productions ranked by profit per unit of what they use, materials weighed
        // by their shadow prices where the relaxation gave them; a material it does
        // not price still counts a little, by its share of what is available.
        std::vector<double> weight(m_);
        for (size_t j = 0; j < m_; ++j) {
            const double share = 1e-3 / std::max(1.0, std::fabs(model.materials[j].available));
            weight[j] = (j < prices.size() ? std::max(0.0, prices[j]) : 0.0) + share;
        }
        efficiency_.resize(n_);
        for (size_t k = 0; k < n_; ++k) {
            double cost = 0;
            for (const ModelEntry& e : model.productions[k].entries) cost += weight[e.material] * e.amountPerUnit;
            const double profit = model.productions[k].unitProfit;
            efficiency_[k] = cost > 0 ? profit / cost : (profit > 0 ? HUGE_VAL : profit);
        }
        ranked_.resize(n_);
        std::iota(ranked_.begin(), ranked_.end(), size_t{0});
        std::stable_sort(ranked_.begin(), ranked_.end(),
                         [&](size_t a, size_t b) { return efficiency_[a] > efficiency_[b]; });
    }

    // Takes `plan` as it is; false when it breaks a bound or a material.
    bool Set(const std::vector<int>& plan) {
        if (plan.size() != n_) return false;
        x_ = plan;
        Recount();
        for (size_t k = 0; k < n_; ++k)
            if (x_[k] < model_.productions[k].minimum || x_[k] > model_.productions[k].maximum) return false;
        return Feasible(spare_);
    }

    // Recomputes what is left and the profit from scratch, shedding the noise of
    // many small changes.
    void Recount() {
        profit_ = 0;
        for (size_t j = 0; j < m_; ++j) spare_[j] = model_.materials[j].available;
        for (size_t k = 0; k < n_; ++k) {
            profit_ += model_.productions[k].unitProfit * x_[k];
            for (const ModelEntry& e : model_.productions[k].entries) spare_[e.material] -= e.amountPerUnit * x_[k];
        }
    }

    bool Feasible(const std::vector<double>& spare) const {
        for (size_t j = 0; j < m_; ++j)
            if (spare[j] < -Tolerance(model_.materials[j].available)) return false;
        return true;
    }

    // How many more of production k fit into `spare` and its maximum.
    int Room(size_t k, const std::vector<double>& spare) const {
        const ModelProduction& p = model_.productions[k];
        double room = p.maximum - x_[k];
        for (const ModelEntry& e : p.entries)
            if (e.amountPerUnit > 0) {
                const double left = spare[e.material] + Tolerance(model_.materials[e.material].available);
                room = std::min(room, std::floor(left / e.amountPerUnit));
            }
        return room > 0 ? static_cast<int>(room) : 0;
    }

    void Change(size_t k, int by) {
        x_[k] += by;
        profit_ += model_.productions[k].unitProfit * by;
        for (const ModelEntry& e : model_.productions[k].entries) spare_[e.material] -= e.amountPerUnit * by;
    }

    // Raises the profitable productions as far as materials allow, in `order`.
    void Fill(const std::vector<size_t>& order) {
        for (size_t k : order)
            if (model_.productions[k].unitProfit > 0)
                if (const int room = Room(k, spare_); room > 0) Change(k, room);
    }

    // Lowers productions that lose money, where what that gives back keeps every material.
    void ShedLosses() {
        for (size_t k = 0; k < n_; ++k) {
            const ModelProduction& p = model_.productions[k];
            if (p.unitProfit >= 0 || x_[k] <= p.minimum) continue;
            const int by = x_[k] - p.minimum;
            Change(k, -by);
            if (!Feasible(spare_)) Change(k, by);
        }
    }

    // The first exchange that earns more: one or two fewer of a production, and as
    // many more of another as then fit. Returns whether one was made.
    bool Exchange(Clock::time_point deadline) {
        std::vector<double> spare(m_);
        // Each pass goes on from the production of the last exchange, so that one
        // exchange costs about one look at every production, not a pass from the top.
        for (size_t looked = 0; looked < n_; ++looked) {
            const size_t j = (next_ + looked) % n_;
            if (Clock::now() >= deadline) return false;
            const ModelProduction& q = model_.productions[j];
            for (int by = 1; by <= 2 && x_[j] - by >= q.minimum; ++by) {
                spare = spare_;
                for (const ModelEntry& e : q.entries) spare[e.material] += e.amountPerUnit * by;
                if (!Feasible(spare)) continue;
                const double lost = q.unitProfit * by;
                for (size_t k : ranked_) {
                    const double unit = model_.productions[k].unitProfit;
                    if (k == j || unit <= 0 || unit * (model_.productions[k].maximum - x_[k]) <= lost) continue;
                    const int room = Room(k, spare);
                    if (room > 0 && unit * room > lost + 1e-9) {
                        Change(j, -by);
                        Change(k, room);
                        next_ = j;
                        return true;
                    }
                }
            }
        }
        return false;
    }

    void Raise() {
        ShedLosses();
        Fill(ranked_);
        Recount();
    }

    void Improve(Clock::time_point deadline) {
        Raise();
        while (Exchange(deadline)) Fill(ranked_);
        Recount();
    }

    const std::vector<int>& Plan() const { return x_; }
    double Profit() const { return profit_; }

private:
    const PlanModel& model_;
    size_t n_, m_;
    std::vector<int> x_;
    std::vector<double> spare_;
    double profit_ = 0;
    std::vector<double> efficiency_;
    std::vector<size_t> ranked_;
    size_t next_ = 0;  // where the next look for an exchange begins
};

}  // namespace

std::optional<double> PlanProfit(const PlanModel& model, const std::vector<int>& plan) {
    if (plan.size() != model.productions.size()) return std::nullopt;
    std::vector<double> use(model.materials.size(), 0.0);
    double profit = 0;
    for (size_t k = 0; k < plan.size(); ++k) {
        const ModelProduction& p = model.productions[k];
        if (plan[k] < p.minimum || plan[k] > p.maximum) return std::nullopt;
        profit += p.unitProfit * plan[k];
        for (const ModelEntry& e : p.entries) use[e.material] += e.amountPerUnit * plan[k];
    }
    for (size_t j = 0; j < use.size(); ++j)
        if (use[j] > model.materials[j].available + Tolerance(model.materials[j].available)) return std::nullopt;
    return profit;
}

std::vector<int> RoundedPlan(const PlanModel& model, const std::vector<double>& relaxed,
                             const std::vector<double>& prices) {
    const size_t n = model.productions.size();
    if (n == 0) return {};
    Search search(model, prices);
    std::vector<int> start(n);
    bool feasible = false;
    if (relaxed.size() == n) {
        for (size_t k = 0; k < n; ++k)
            start[k] = std::clamp(static_cast<int>(std::floor(relaxed[k] + 1e-7)), model.productions[k].minimum,
                                  model.productions[k].maximum);
        feasible = search.Set(start);
    }
    if (!feasible) {
        for (size_t k = 0; k < n; ++k) start[k] = model.productions[k].minimum;
        if (!search.Set(start)) return {};
    }
    search.Raise();
    return PlanProfit(model, search.Plan()) ? search.Plan() : std::vector<int>{};
}

std::vector<int> ImprovedPlan(const PlanModel& model, const std::vector<int>& plan, const std::vector<double>& prices,
                              Clock::time_point deadline) {
    Search search(model, prices);
    if (!search.Set(plan)) return plan;
    search.Improve(deadline);
    const std::optional<double> before = PlanProfit(model, plan), after = PlanProfit(model, search.Plan());
    return after && before && *after > *before ? search.Plan() : plan;
}

}  // namespace tarnwick::solver

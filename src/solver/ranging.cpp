// SPDX-License-Identifier: MIT
#include "solver/ranging.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include <CoinWarmStartBasis.hpp>

#include "solver/relaxation.h"

namespace tarnwick::solver {

namespace {

// Tableau entries this small are the factorisation's noise, not a direction.
constexpr double kPivotTolerance = 1e-9;

// Twelve significant digits: the factorisation's last bits are noise (1000.0000000000001
// for 1000), and the planner's numbers have two decimals.
double Tidy(double value) {
    if (!std::isfinite(value)) return value;
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 12);
    double tidy = value;
    std::from_chars(text, written.ptr, tidy);
    return tidy;
}

// A relaxation's number, or a price, this close to 0 is the factorisation's noise.
double Clean(double value) { return std::fabs(value) < 1e-9 ? 0.0 : value; }

// A dense LU factorisation with partial pivoting. A basis has a row per material,
// and plans have few materials, so dense is both simple and quick enough.
class DenseBasis {
public:
    explicit DenseBasis(size_t m) : m_(m), lu_(m * m, 0.0), pivot_(m) {}

    double& At(size_t row, size_t column) { return lu_[row * m_ + column]; }

    bool Factor() {
        for (size_t k = 0; k < m_; ++k) {
            size_t best = k;
            for (size_t r = k + 1; r < m_; ++r)
                if (std::fabs(At(r, k)) > std::fabs(At(best, k))) best = r;
            if (std::fabs(At(best, k)) < 1e-12) return false;
            pivot_[k] = best;
            if (best != k)
                for (size_t c = 0; c < m_; ++c) std::swap(At(k, c), At(best, c));
            for (size_t r = k + 1; r < m_; ++r) {
                const double factor = At(r, k) /= At(k, k);
                if (factor != 0)
                    for (size_t c = k + 1; c < m_; ++c) At(r, c) -= factor * At(k, c);
            }
        }
        return true;
    }

    // Solves B v = b in place.
    void Solve(std::vector<double>& v) {
        for (size_t k = 0; k < m_; ++k) std::swap(v[k], v[pivot_[k]]);
        for (size_t r = 0; r < m_; ++r)
            for (size_t c = 0; c < r; ++c) v[r] -= At(r, c) * v[c];
        for (size_t r = m_; r-- > 0;) {
            for (size_t c = r + 1; c < m_; ++c) v[r] -= At(r, c) * v[c];
            v[r] /= At(r, r);
        }
    }

private:
    size_t m_;
    std::vector<double> lu_;
    std::vector<size_t> pivot_;
};

// The relaxation in the form ranging works with: max c'x subject to A x + s = b,
// l <= x <= u, s >= 0, one slack s_j per material row. Variables 0..n-1 are the
// productions, n..n+m-1 the slacks.
struct Column {
    const std::vector<ModelEntry>* entries = nullptr;  // a production's column
    int slackRow = -1;                                  // or the slack's unit column
};

}  // namespace

bool RangeRelaxation(const PlanModel& model, Ranging& ranging) {
    const size_t n = model.productions.size(), m = model.materials.size();
    OsiClpSolverInterface lp;
    LoadRelaxation(model, lp);
    lp.initialSolve();
    if (!lp.isProvenOptimal()) return false;
    const std::unique_ptr<CoinWarmStart> warm(lp.getWarmStart());
    const auto* basis = dynamic_cast<const CoinWarmStartBasis*>(warm.get());
    if (!basis) return false;

    const double* x = lp.getColSolution();
    // Each material's use, summed here: where no production needs any plan material
    // CLP solves without a matrix and reports each empty row at its upper bound.
    std::vector<double> activity(m, 0.0);
    for (size_t k = 0; k < n; ++k)
        for (const ModelEntry& e : model.productions[k].entries)
            activity[static_cast<size_t>(e.material)] += e.amountPerUnit * x[k];
    auto column = [&](size_t v) {
        return v < n ? Column{&model.productions[v].entries, -1} : Column{nullptr, static_cast<int>(v - n)};
    };
    auto cost = [&](size_t v) { return v < n ? model.productions[v].unitProfit : 0.0; };
    auto lower = [&](size_t v) { return v < n ? double(model.productions[v].minimum) : 0.0; };
    auto upper = [&](size_t v) { return v < n ? double(model.productions[v].maximum) : HUGE_VAL; };
    auto value = [&](size_t v) { return v < n ? x[v] : model.materials[v - n].available - activity[v - n]; };
    // A row's dot product with a variable's column.
    auto dot = [&](const std::vector<double>& row, size_t v) {
        const Column c = column(v);
        if (c.slackRow >= 0) return row[static_cast<size_t>(c.slackRow)];
        double sum = 0;
        for (const ModelEntry& e : *c.entries) sum += row[static_cast<size_t>(e.material)] * e.amountPerUnit;
        return sum;
    };

    std::vector<size_t> basic;
    std::vector<bool> isBasic(n + m, false);
    for (size_t k = 0; k < n; ++k)
        if (basis->getStructStatus(static_cast<int>(k)) == CoinWarmStartBasis::basic) isBasic[k] = true;
    for (size_t j = 0; j < m; ++j)
        if (basis->getArtifStatus(static_cast<int>(j)) == CoinWarmStartBasis::basic) isBasic[n + j] = true;
    for (size_t v = 0; v < n + m; ++v)
        if (isBasic[v]) basic.push_back(v);
    if (basic.size() != m) return false;

    DenseBasis factor(m);
    for (size_t r = 0; r < m; ++r) {
        const Column c = column(basic[r]);
        if (c.slackRow >= 0) factor.At(static_cast<size_t>(c.slackRow), r) = 1;
        else
            for (const ModelEntry& e : *c.entries) factor.At(static_cast<size_t>(e.material), r) = e.amountPerUnit;
    }
    if (!factor.Factor()) return false;
    // The inverse's columns (B^-1 e_j) and rows (e_r' B^-1).
    std::vector<std::vector<double>> inverseColumn(m, std::vector<double>(m, 0.0));
    for (size_t j = 0; j < m; ++j) {
        inverseColumn[j][j] = 1;
        factor.Solve(inverseColumn[j]);
    }
    std::vector<std::vector<double>> inverseRow(m, std::vector<double>(m));
    for (size_t r = 0; r < m; ++r)
        for (size_t j = 0; j < m; ++j) inverseRow[r][j] = inverseColumn[j][r];

    // Prices y = c_B' B^-1 and reduced costs d_v = c_v - y'a_v, in the sense of the
    // maximisation: the basis is optimal while d <= 0 at a lower bound, d >= 0 at an upper.
    std::vector<double> price(m, 0.0);
    for (size_t r = 0; r < m; ++r)
        for (size_t j = 0; j < m; ++j) price[j] += cost(basic[r]) * inverseRow[r][j];
    std::vector<double> reduced(n + m, 0.0);
    // Nonbasic variables that can move: fixed productions (minimum = maximum) stay
    // put whatever their price, so they limit no range.
    std::vector<size_t> movable;
    std::vector<bool> atUpper(n + m, false);
    for (size_t v = 0; v < n + m; ++v) {
        if (isBasic[v] || lower(v) == upper(v)) continue;
        reduced[v] = cost(v) - dot(price, v);
        atUpper[v] = std::fabs(value(v) - upper(v)) < std::fabs(value(v) - lower(v));
        movable.push_back(v);
    }

    ranging.profit.assign(n, ValueRange{});
    ranging.available.assign(m, ValueRange{});
    for (size_t k = 0; k < n; ++k) {
        if (isBasic[k] || lower(k) == upper(k)) continue;
        const double edge = cost(k) - reduced[k];
        if (atUpper[k]) ranging.profit[k].low = edge;
        else ranging.profit[k].high = edge;
    }
    // A basic production's profit moves every reduced cost by its tableau row; the
    // range ends where the first of them changes sign.
    for (size_t r = 0; r < m; ++r) {
        const size_t k = basic[r];
        if (k >= n) continue;
        double low = -HUGE_VAL, high = HUGE_VAL;
        for (size_t v : movable) {
            const double alpha = dot(inverseRow[r], v);
            if (std::fabs(alpha) < kPivotTolerance) continue;
            const double ratio = reduced[v] / alpha;
            // d_v - delta * alpha must keep the sign that v's bound asks for.
            if ((alpha > 0) != atUpper[v]) low = std::max(low, ratio);
            else high = std::min(high, ratio);
        }
        ranging.profit[k] = {cost(k) + low, cost(k) + high};
    }
    // A used-up material's amount moves the basic variables along B^-1 e_j; the range
    // ends where the first of them reaches a bound. A material left over keeps its
    // price of 0 from what the relaxation uses up to any amount.
    for (size_t j = 0; j < m; ++j) {
        const double available = model.materials[j].available;
        if (isBasic[n + j]) {
            ranging.available[j] = {activity[j], HUGE_VAL};
            continue;
        }
        double low = -HUGE_VAL, high = HUGE_VAL;
        for (size_t r = 0; r < m; ++r) {
            const double beta = inverseColumn[j][r];
            if (std::fabs(beta) < kPivotTolerance) continue;
            const size_t v = basic[r];
            const double toUpper = (upper(v) - value(v)) / beta, toLower = (lower(v) - value(v)) / beta;
            if (beta > 0) {
                high = std::min(high, toUpper);
                low = std::max(low, toLower);
            } else {
                high = std::min(high, toLower);
                low = std::max(low, toUpper);
            }
        }
        ranging.available[j] = {available + low, available + high};
    }
    // A basic variable at a bound, or a movable nonbasic one with no reduced cost:
    // another optimal basis, with other prices, is then one pivot away.
    auto atBound = [&](size_t v) {
        const double tolerance = 1e-9 * std::max(1.0, std::fabs(value(v)));
        return std::fabs(value(v) - lower(v)) <= tolerance || std::fabs(value(v) - upper(v)) <= tolerance;
    };
    ranging.degenerate = false;
    for (size_t v = 0; v < n + m; ++v)
        if (isBasic[v] ? atBound(v) : std::fabs(reduced[v]) < kPivotTolerance && lower(v) != upper(v))
            ranging.degenerate = true;

    // A held production's bound moves it, and the basic variables against it along
    // B^-1 a_k, until the first of them (or the production's other bound) is reached.
    ranging.bound.assign(n, Ranging::ActiveBound{});
    for (size_t k = 0; k < n; ++k) {
        using Bound = ProductionResult::Bound;
        Ranging::ActiveBound& held = ranging.bound[k];
        const double tolerance = 1e-9 * std::max(1.0, std::fabs(upper(k)));
        const bool atMaximum = std::fabs(x[k] - upper(k)) <= tolerance;
        const bool atMinimum = std::fabs(x[k] - lower(k)) <= tolerance;
        if (isBasic[k]) {
            // Its dual is 0, and holds only while the bound is loosened.
            if (atMaximum) held = {Bound::Maximum, 0, {upper(k), HUGE_VAL}, {}};
            else if (atMinimum && lower(k) > 0) held = {Bound::Minimum, 0, {-HUGE_VAL, lower(k)}, {}};
            continue;
        }
        const double dual = cost(k) - dot(price, k);
        // A fixed production is held at whichever bound its reduced cost presses on.
        const bool maximum = lower(k) == upper(k) ? dual >= 0 : atUpper[k];
        if (!maximum && lower(k) <= 0) continue;
        const double bound = maximum ? upper(k) : lower(k);
        double low = maximum ? lower(k) - bound : -HUGE_VAL, high = maximum ? HUGE_VAL : upper(k) - bound;
        for (size_t r = 0; r < m; ++r) {
            // The basic variable moves against the tableau entry per unit of the bound.
            const double beta = -dot(inverseRow[r], k);
            if (std::fabs(beta) < kPivotTolerance) continue;
            const size_t v = basic[r];
            const double toUpper = (upper(v) - value(v)) / beta, toLower = (lower(v) - value(v)) / beta;
            if (beta > 0) {
                high = std::min(high, toUpper);
                low = std::max(low, toLower);
            } else {
                high = std::min(high, toLower);
                low = std::max(low, toUpper);
            }
        }
        held = {maximum ? Bound::Maximum : Bound::Minimum, Clean(Tidy(dual)), {bound + low, bound + high}, {}};
    }

    // The relaxation's total profit at a range's end moves with the range's value at
    // the rate given; an infinite end keeps it only where the rate is 0.
    double profit = 0;
    for (size_t k = 0; k < n; ++k) profit += cost(k) * x[k];
    ranging.totalProfit = Tidy(profit);
    auto totalAt = [&](const ValueRange& range, double today, double rate) {
        auto at = [&](double end) {
            if (rate == 0) return ranging.totalProfit;
            if (std::isinf(end)) return std::copysign(HUGE_VAL, (end - today) * rate);
            return Tidy(profit + rate * (end - today));
        };
        return ValueRange{at(range.low), at(range.high)};
    };
    for (auto* ranges : {&ranging.profit, &ranging.available})
        for (ValueRange& range : *ranges) range = {Tidy(range.low), Tidy(range.high)};
    ranging.number.resize(n);
    ranging.profitTotalProfit.resize(n);
    for (size_t k = 0; k < n; ++k) {
        ranging.number[k] = Clean(Tidy(x[k]));
        ranging.profitTotalProfit[k] = totalAt(ranging.profit[k], cost(k), ranging.number[k]);
        Ranging::ActiveBound& held = ranging.bound[k];
        held.range = {Tidy(held.range.low), Tidy(held.range.high)};
        const double bound = held.kind == ProductionResult::Bound::Maximum ? upper(k) : lower(k);
        held.totalProfit = totalAt(held.range, bound, held.dual);
    }
    ranging.use.resize(m);
    ranging.availableTotalProfit.resize(m);
    for (size_t j = 0; j < m; ++j) {
        ranging.use[j] = Tidy(activity[j]);
        ranging.availableTotalProfit[j] =
            totalAt(ranging.available[j], model.materials[j].available, isBasic[n + j] ? 0.0 : Clean(Tidy(price[j])));
    }
    return true;
}

std::vector<ProductionLimits> PlanLimits(const PlanModel& model, const std::vector<int>& plan) {
    const size_t n = model.productions.size(), m = model.materials.size();
    std::vector<double> used(m, 0.0);
    for (size_t k = 0; k < n; ++k)
        for (const ModelEntry& e : model.productions[k].entries)
            used[static_cast<size_t>(e.material)] += e.amountPerUnit * plan[k];
    std::vector<ProductionLimits> limits(n);
    for (size_t k = 0; k < n; ++k) {
        const ModelProduction& p = model.productions[k];
        double lowest = p.minimum, highest = p.maximum;
        // What the others leave of each material bounds this one from one side.
        for (const ModelEntry& e : p.entries) {
            const size_t j = static_cast<size_t>(e.material);
            const double left = model.materials[j].available - (used[j] - e.amountPerUnit * plan[k]);
            const double edge = left / e.amountPerUnit;
            // The plan itself keeps its materials within what the solver allows.
            const double slackness = 1e-9 * std::max(1.0, std::fabs(edge));
            if (e.amountPerUnit > 0) highest = std::min(highest, std::floor(edge + slackness));
            else lowest = std::max(lowest, std::ceil(edge - slackness));
        }
        limits[k] = {static_cast<int>(std::min<double>(plan[k], lowest)),
                     static_cast<int>(std::max<double>(plan[k], highest))};
    }
    return limits;
}

void AddRanging(const PlanModel& model, SolveResult& result) {
    if (!result.hasPlan || result.productions.size() != model.productions.size()) return;
    std::vector<int> plan;
    for (const ProductionResult& p : result.productions) plan.push_back(p.numberToMake);
    const std::vector<ProductionLimits> limits = PlanLimits(model, plan);
    for (size_t k = 0; k < limits.size(); ++k) {
        ProductionResult& p = result.productions[k];
        p.lowestNumber = limits[k].lowest;
        p.highestNumber = limits[k].highest;
        // Sums of two-decimal profits, rounded back to two decimals as the total is.
        const auto at = [&](int number) {
            return std::round((result.totalProfit + p.unitProfit * (number - p.numberToMake)) * 100) / 100;
        };
        p.totalProfitAtLowest = at(p.lowestNumber);
        p.totalProfitAtHighest = at(p.highestNumber);
    }
    result.hasLimits = true;

    if (!result.hasSensitivity) return;
    Ranging ranging;
    if (!RangeRelaxation(model, ranging) || ranging.profit.size() != result.productions.size() ||
        ranging.available.size() != result.materials.size())
        return;
    for (size_t k = 0; k < result.productions.size(); ++k) {
        ProductionResult& p = result.productions[k];
        p.profitRange = ranging.profit[k];
        p.relaxedNumber = ranging.number[k];
        p.profitRangeTotalProfit = ranging.profitTotalProfit[k];
        p.activeBound = ranging.bound[k].kind;
        p.boundDual = ranging.bound[k].dual;
        p.boundRange = ranging.bound[k].range;
        p.boundRangeTotalProfit = ranging.bound[k].totalProfit;
    }
    for (size_t j = 0; j < result.materials.size(); ++j) {
        MaterialResult& m = result.materials[j];
        m.availableRange = ranging.available[j];
        m.relaxedUse = ranging.use[j];
        m.availableRangeTotalProfit = ranging.availableTotalProfit[j];
    }
    result.relaxationProfit = ranging.totalProfit;
    result.degenerate = ranging.degenerate;
    result.hasRanging = true;
}

}  // namespace tarnwick::solver

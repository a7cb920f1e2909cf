// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <CbcEventHandler.hpp>
#include <CbcModel.hpp>
#include <CbcSolver.hpp>
#include <OsiClpSolverInterface.hpp>

#include "binding_plan.h"
#include "solver/plan_solver.h"
#include "solver/relaxation.h"
#include "solver/restart_columns.h"
#include "solver/rounded_plan.h"

using namespace tarnwick;
using namespace tarnwick::solver;

namespace {

// Checks the first better plan found in a model of the kind asked for, and stops the
// search: CBC's restart, or the model its preprocessing made with fewer columns.
class RestartPlans : public CbcEventHandler {
public:
    RestartPlans(const PlanModel& model, bool preprocessed) : planModel_(&model), preprocessed_(preprocessed) {}
    CbcEventHandler* clone() const override { return new RestartPlans(*this); }

    CbcAction event(CbcEvent) override {
        // The restart's parent carries on after it, until it is stopped too.
        if (*checked_ > 0) return stop;
        const double* own = model_->bestSolution();
        const size_t n = planModel_->productions.size();
        const bool wanted = preprocessed_ ? !model_->parentModel() && static_cast<size_t>(model_->getNumCols()) < n
                                          : model_->parentModel() != nullptr;
        if (!wanted || !own) return noAction;
        // By the model's own costs: CBC's best objective may still carry the sign of
        // the model it came from when a preprocessed model starts.
        const OsiSolverInterface& solver = *model_->solver();
        double offset = 0;
        solver.getDblParam(OsiObjOffset, offset);
        double profit = offset;
        for (int i = 0; i < solver.getNumCols(); ++i) profit -= solver.getObjCoefficients()[i] * own[i];
        profit *= solver.getObjSense();
        if (profit <= *last_ + 0.005) return noAction;
        *last_ = profit;
        const std::vector<double> values = ProductionValues(*model_, own, n);
        EXPECT_EQ(values.size(), n);
        if (values.size() != n) return stop;
        std::vector<int> plan;
        for (double v : values) plan.push_back(static_cast<int>(std::lround(v)));
        const std::optional<double> planProfit = PlanProfit(*planModel_, plan);
        EXPECT_TRUE(planProfit.has_value());
        if (planProfit) {
            EXPECT_NEAR(*planProfit, profit, 0.01);
        }
        const std::vector<double> back = ColumnValues(*model_, plan);
        EXPECT_EQ(back.size(), static_cast<size_t>(model_->getNumCols()));
        for (size_t i = 0; i < back.size(); ++i) EXPECT_NEAR(back[i], own[i], 1e-6) << "column " << i;
        // A plan that moves a production the model left out has no place in it.
        std::vector<char> kept(n, 0);
        const int* original = model_->originalColumns();
        for (int i = 0; i < model_->getNumCols(); ++i) kept[static_cast<size_t>(original ? original[i] : i)] = 1;
        for (size_t j = 0; j < n; ++j)
            if (!kept[j]) {
                std::vector<int> moved = plan;
                moved[j] += moved[j] > planModel_->productions[j].minimum ? -1 : 1;
                EXPECT_TRUE(ColumnValues(*model_, moved).empty());
                break;
            }
        ++*checked_;
        return stop;
    }

    int Checked() const { return *checked_; }

private:
    const PlanModel* planModel_;
    bool preprocessed_;
    // Shared by CBC's copies.
    std::shared_ptr<int> checked_ = std::make_shared<int>(0);
    std::shared_ptr<double> last_ = std::make_shared<double>(-HUGE_VAL);
};

struct ModelCase {
    const char* name;
    uint32_t seed;
    tarnwick::testing::Margins margins;
    bool preprocessed;
    bool cbcDefaults;  // CBC's own settings, from no plan, as the cbc program runs
};

}  // namespace

// Where materials bind, CBC's search soon restarts on the productions reduced costs
// leave open, and with its own settings preprocesses that restart again; where
// productions lose money, its preprocessing drops them, settled at their minimum.
// The plans it finds in either model are whole plans of the productions with the
// same profit, and go back into the model's columns.
TEST(RestartColumns, PlansOfRestartsAndPreprocessedModelsAreWholePlansAndGoBack) {
    const ModelCase cases[] = {
        {"restart", 500002, tarnwick::testing::Margins::Narrow, false, false},
        {"preprocessed", 500004, tarnwick::testing::Margins::Wide, true, false},
        {"restart preprocessed again", 500020, tarnwick::testing::Margins::Narrow, false, true},
    };
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Plan plan;
        tarnwick::testing::GenerateBindingPlan(plan, 500, c.seed, c.margins);
        const PlanModel model = BuildModel(plan);
        OsiClpSolverInterface lp;
        LoadRelaxation(model, lp);
        lp.initialSolve();
        for (int k = 0; k < lp.getNumCols(); ++k) lp.setInteger(k);
        CbcModel mip(lp);
        RestartPlans events(model, c.preprocessed);
        mip.passInEventHandler(&events);
        CbcSolverUsefulData data;
        data.noPrinting_ = true;
        data.useSignalHandler_ = false;
        CbcMain0(mip, data);
        mip.setLogLevel(0);
        std::vector<const char*> argv{"test", "-log", "0", "-seconds", "20"};
        if (!c.cbcDefaults) {
            // Reduced costs fix productions against a good plan, as a second search has
            // one from the first: a short solve's, cut short by nodes, not by time, which
            // a busy machine slows but does not cut short.
            SolveOptions options;
            options.nodeLimit = 1000;
            options.secondSearch = false;
            const SolveResult start = Solve(model, options);
            ASSERT_TRUE(start.hasPlan);
            std::vector<std::pair<std::string, double>> named;
            for (size_t k = 0; k < start.productions.size(); ++k)
                named.emplace_back(lp.getColName(static_cast<int>(k)), start.productions[k].numberToMake);
            mip.setMIPStart(named);
            argv.insert(argv.end(), {"-cutsOnOff", "on", "-heuristicsOnOff", "off", "-roundingHeuristic", "on"});
        }
        argv.insert(argv.end(), {"-solve", "-quit"});
        CbcMain1(static_cast<int>(argv.size()), argv.data(), mip, [](CbcModel*, int) { return 0; }, data);
        const auto* handler = dynamic_cast<RestartPlans*>(mip.getEventHandler());
        ASSERT_NE(handler, nullptr);
        EXPECT_GE(handler->Checked(), 1) << "no plan was found in such a model";
    }
}

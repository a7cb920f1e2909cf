// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>

#include <CbcModel.hpp>
#include <OsiClpSolverInterface.hpp>

#include "binding_plan.h"
#include "model/demo_plan.h"
#include "plan_builder.h"
#include "scaled_plan.h"
#include "solver/model_files.h"
#include "solver/plan_solver.h"
#include "temp_folder.h"

using namespace tarnwick;
using namespace tarnwick::solver;
using namespace tarnwick::testing;

namespace {

// Every name a plan may hold that a model file could not: blanks, quotes, a
// backslash, a line break, letters beyond ASCII, a lone surrogate.
std::unique_ptr<Plan> AwkwardPlan() {
    auto plan = std::make_unique<Plan>();
    plan->name = u"Plan \"A\" \\ B";
    // The ingredient lists below spell this ID as "n 01" and the next one as "w\"01" in places, so
    // the plan also relies on IDs being matched without regard to case.
    AddMaterial(*plan, u"N 01", u"Nails\nsteel", 2000);
    AddMaterial(*plan, u"W\"01", u"Holz \u00C4ste", 500);
    AddMaterial(*plan, u"idle", u"Not used", 3);
    AddProduction(*plan, u"C:1", u"Chair \\ seat", 20, 35.5f, 0, 100, {{u"n 01", 10}, {u"W\"01", 2.5f}});
    AddProduction(*plan, u"T 1", u"Table \xD800", 50, 80, 5, 40, {{u"w\"01", 6}});
    // Minimum and maximum are both 3, so the count is fixed, and the amount of -1 gives material
    // back: the three units add 3 to the 500 the other productions may use. A writer that lost the
    // sign would change the optimum's limits.
    AddProduction(*plan, u"F", u"Fixed", 1, 1.5f, 3, 3, {{u"W\"01", -1}});
    return plan;
}

// Holds its plan by unique_ptr and so can only be moved. That is why Plans() pushes the entries
// one at a time: a braced list of them would have to copy.
struct Named {
    const char* what;
    std::unique_ptr<Plan> plan;
};

std::vector<Named> Plans() {
    std::vector<Named> plans;
    plans.push_back({"worked example", WorkedExample()});
    plans.push_back({"awkward names", AwkwardPlan()});
    auto demo = std::make_unique<Plan>();
    RandomSource fresh;
    GenerateDemoPlan(*demo, fresh);
    plans.push_back({"first demo plan", std::move(demo)});
    auto scaled = std::make_unique<Plan>();
    GenerateScaledPlan(*scaled, 60, fresh);
    plans.push_back({"60 productions", std::move(scaled)});
    auto binding = std::make_unique<Plan>();
    GenerateBindingPlan(*binding, 30, 7);
    plans.push_back({"30 productions, binding materials", std::move(binding)});
    // The edge case of a model with a material row but no production column, which the two file
    // forms handle differently.
    auto onlyMaterials = std::make_unique<Plan>();
    AddMaterial(*onlyMaterials, u"A", u"Ash", 7);
    plans.push_back({"no productions", std::move(onlyMaterials)});
    return plans;
}

// CBC's own readers and its plain branch and bound, apart from Solve's driver.
double SolveWithCbc(OsiClpSolverInterface& solver) {
    CbcModel model(solver);
    model.setLogLevel(0);
    model.branchAndBound();
    EXPECT_TRUE(model.isProvenOptimal());
    return model.getObjValue();
}

}  // namespace

TEST(ModelFiles, CbcReadsBothFormsBackToTheSameOptimum) {
    TempFolder folder;
    for (const Named& named : Plans()) {
        SCOPED_TRACE(named.what);
        const PlanModel model = BuildModel(*named.plan);
        const SolveResult solved = Solve(model);
        ASSERT_EQ(solved.status, SolveStatus::Optimal);
        std::string reason;
        // Each round reuses the same two file names, so a failed write has to end the test here;
        // going on would read the previous plan's file.
        ASSERT_TRUE(WriteLpFile(model, folder.FileText("plan.lp"), &reason)) << reason;
        ASSERT_TRUE(WriteMpsFile(model, folder.FileText("plan.mps"), &reason)) << reason;

        OsiClpSolverInterface lp;
        lp.messageHandler()->setLogLevel(0);
        ASSERT_EQ(lp.readLp(folder.File("plan.lp").c_str()), 0);
        // Without productions the LP form carries one placeholder column, x_0, hence max(1, 0) =
        // 1. The MPS form has no placeholder, and its column count below is compared with the
        // plain size.
        const int columns = std::max<int>(1, static_cast<int>(model.productions.size()));
        ASSERT_EQ(lp.getNumCols(), columns);
        ASSERT_EQ(lp.getNumRows(), static_cast<int>(model.materials.size()));
        // In Osi -1 means maximise and 1 minimise.
        EXPECT_EQ(lp.getObjSense(), -1.0);
        EXPECT_EQ(lp.getColName(0), model.productions.empty() ? "x_0" : "x_1");
        if (!model.materials.empty()) {
            EXPECT_EQ(lp.getRowName(0), "r_1");
        }
        // The objective alone would not show lost integrality: the worked example's relaxation
        // already ends at the whole numbers 100 and 40. The loop runs over the model's
        // productions, so it leaves x_0 out.
        for (int k = 0; k < static_cast<int>(model.productions.size()); ++k) EXPECT_TRUE(lp.isInteger(k));
        EXPECT_NEAR(SolveWithCbc(lp), solved.totalProfit, 1e-6);

        OsiClpSolverInterface mps;
        mps.messageHandler()->setLogLevel(0);
        ASSERT_EQ(mps.readMps(folder.File("plan.mps").c_str(), ""), 0);
        ASSERT_EQ(mps.getNumCols(), static_cast<int>(model.productions.size()));
        ASSERT_EQ(mps.getNumRows(), static_cast<int>(model.materials.size()));
        // The file minimises the profit negated.
        EXPECT_NEAR(SolveWithCbc(mps), -solved.totalProfit, 1e-6);
    }
}

TEST(ModelFiles, GlpsolReadsBothForms) {
    const char* glpsol = "/usr/bin/glpsol";
    ASSERT_TRUE(std::filesystem::exists(glpsol))
        << "glpsol is missing: install glpk-utils (scripts/install-deps.sh does)";
    TempFolder folder;
    for (const Named& named : Plans()) {
        SCOPED_TRACE(named.what);
        const PlanModel model = BuildModel(*named.plan);
        const SolveResult solved = Solve(model);
        ASSERT_TRUE(WriteLpFile(model, folder.FileText("plan.lp")));
        ASSERT_TRUE(WriteMpsFile(model, folder.FileText("plan.mps")));
        struct Form {
            const char* option;
            const char* file;
            double sign;
        };
        // The sign turns each form's objective back into profit: the worked example's 2750 stands
        // as 2750 in the LP solution and as -2750 in the MPS one.
        for (const Form& form : {Form{"--lp", "plan.lp", 1}, Form{"--freemps", "plan.mps", -1}}) {
            SCOPED_TRACE(form.option);
            const std::string command = std::string(glpsol) + " " + form.option + " " + folder.File(form.file) +
                                        " -w " + folder.File("solution.txt") + " >/dev/null 2>&1";
            // solution.txt is reused by every run, so a failing command must stop the test before
            // an earlier run's result is read.
            ASSERT_EQ(std::system(command.c_str()), 0);
            // glpsol's plain solution file: "s mip ROWS COLS o OBJECTIVE" for an integer model
            // solved to optimality, "s bas ROWS COLS f f OBJECTIVE" for one without integers.
            std::istringstream solution(ReadBytes(folder.File("solution.txt")));
            std::string line;
            bool found = false;
            while (std::getline(solution, line)) {
                std::istringstream fields(line);
                // Starts as "f" so that the check below also holds for an integer solution, whose
                // line has no second status.
                std::string tag, kind, status, dualStatus = "f";
                int rows = 0, cols = 0;
                double objective = 0;
                // Only the summary line starts with "s"; blank lines, comments and the values of
                // single rows and columns are passed over.
                if (!(fields >> tag >> kind) || tag != "s") continue;
                // The two sizes are read only to get past them to the status.
                fields >> rows >> cols >> status;
                if (kind != "mip") fields >> dualStatus;
                fields >> objective;
                EXPECT_EQ(status, kind == "mip" ? "o" : "f");
                EXPECT_EQ(dualStatus, "f");
                EXPECT_NEAR(form.sign * objective, solved.totalProfit, 1e-6);
                found = true;
            }
            // Without this a solution file lacking the summary line would pass, since the checks
            // above would not run at all.
            EXPECT_TRUE(found);
        }
    }
}

TEST(ModelFiles, TheLegendMapsEveryNameBackInPrintableAscii) {
    const PlanModel model = BuildModel(*AwkwardPlan());
    for (const std::string& text : {LpText(model), MpsText(model)}) {
        for (char c : text) {
            // Bytes from 0x80 up fail whether char is signed or not: as negative values they fall
            // below 0x20, as positive ones they exceed 0x7F.
            ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(static_cast<unsigned char>(c));
        }
        // The two forms mark comments with different characters. Taking the mark from the first
        // byte requires both texts to open with the legend.
        const char comment = text[0];
        for (const char* entry : {" Tarnwick plan \"Plan \\\"A\\\" \\\\ B\"\n",
                                  " x_1: production ID \"C:1\", name \"Chair \\\\ seat\"\n",
                                  " x_3: production ID \"T 1\", name \"Table \\uD800\"\n",
                                  " r_1: material ID \"W\\\"01\", name \"Holz \\u00C4ste\"\n",
                                  " r_2: material ID \"N 01\", name \"Nails\\u000Asteel\"\n"})
            EXPECT_NE(text.find(comment + std::string(entry)), std::string::npos) << entry;
    }
}

TEST(ModelFiles, TheLpFormStatesTheWholeModel) {
    const std::string lp = LpText(BuildModel(*WorkedExample()));
    // Skips the legend. If the keyword were missing, substr would throw and the test fail.
    const std::string body = lp.substr(lp.find("Maximize"));
    // Unit profits are price less cost: 35.5 - 20 = 15.5 and 80 - 50 = 30. Table uses no nails, so
    // x_2 is absent from r_1 instead of appearing with a 0.
    EXPECT_EQ(body,
              "Maximize\n"
              " profit: 15.5 x_1 + 30 x_2\n"
              "Subject To\n"
              " r_1: 10 x_1 <= 2000\n"
              " r_2: 2.5 x_1 + 6 x_2 <= 500\n"
              "Bounds\n"
              " 0 <= x_1 <= 100\n"
              " 5 <= x_2 <= 40\n"
              "General\n"
              " x_1 x_2\n"
              "End\n");
}

TEST(ModelFiles, LongRowsAreBroken) {
    RandomSource fresh;
    Plan plan;
    // With 2000 productions a row or the objective written on one line would run far past the
    // limit checked below.
    GenerateScaledPlan(plan, 2000, fresh);
    const PlanModel model = BuildModel(plan);
    for (const std::string& text : {LpText(model), MpsText(model)}) {
        std::istringstream lines(text);
        std::string line;
        size_t longest = 0;
        while (std::getline(lines, line)) longest = std::max(longest, line.size());
        EXPECT_LT(longest, 255u);
    }
}

TEST(ModelFiles, WritersRefuseWhatTheyCannotWrite) {
    TempFolder folder;
    auto plan = WorkedExample(std::numeric_limits<float>::infinity());
    const PlanModel notFinite = BuildModel(*plan);
    std::string reason;
    EXPECT_FALSE(WriteLpFile(notFinite, folder.FileText("a.lp"), &reason));
    EXPECT_EQ(reason, "Material Wood (ID W01): the amount available is not a finite number.");
    // Cleared so that the check below sees the second writer's own message and not the one left by
    // the first.
    reason.clear();
    EXPECT_FALSE(WriteMpsFile(notFinite, folder.FileText("a.mps"), &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.File("a.lp")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("a.mps")));

    reason.clear();
    // Here the model is fine and the path is not: the folder "missing" was never created. This
    // failure has to give a reason too.
    EXPECT_FALSE(WriteLpFile(BuildModel(*WorkedExample()), folder.FileText("missing/a.lp"), &reason));
    EXPECT_FALSE(reason.empty());
}

#include "planfile/plan_file.h"

namespace tarnwick {

bool WritePlanFile(const Plan&, TextView, std::string* reason) {
    if (reason) *reason = "not implemented";
    return false;
}

ReadOutcome ReadPlanFile(Plan& plan, TextView) {
    plan.productions.Clear();
    plan.materials.Clear();
    return ReadOutcome::NotOpened;
}

}  // namespace tarnwick

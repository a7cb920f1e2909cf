#include "export/workbook.h"

namespace tarnwick {

Text WorkbookPathFor(TextView planPath) {
    if (planPath.find(u".tkw") == TextView::npos) return Text(planPath) + u".xml";
    return ReplaceAll(planPath, u".tkw", u".xml");
}

bool WriteWorkbook(const Plan&, TextView, std::string* reason) {
    if (reason) *reason = "not implemented";
    return false;
}

}  // namespace tarnwick

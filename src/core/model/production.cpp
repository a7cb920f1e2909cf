// SPDX-License-Identifier: MIT
#include "model/production.h"

namespace tarnwick {

// Scans the list from its head, as labels have no index; stored labels are compared untrimmed.
Production* ProductionList::FindByLabel(TextView label) const {
    const Text wanted = Trimmed(label);
    for (Production* p = head; p; p = p->next)
        if (p->label == wanted) return p;
    return nullptr;
}

}  // namespace tarnwick

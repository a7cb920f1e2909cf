// SPDX-License-Identifier: MIT
#pragma once
#include "model/plan.h"

namespace tarnwick {

// Replaces `to` with a copy of `from`: the same name, records, fields and list order.
// For a snapshot that another thread may read while the plan itself goes on changing.
void CopyPlan(const Plan& from, Plan& to);

// A new record with the fields of `from`, in no list.
Material* CopyMaterial(const Material& from);

}  // namespace tarnwick

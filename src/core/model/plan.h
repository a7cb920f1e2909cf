// SPDX-License-Identifier: MIT
#pragma once
#include "model/production.h"

namespace tarnwick {

struct Plan {
    Text name;
    ProductionList productions;
    MaterialList materials;

    // A plan material by ID ignoring ASCII case, or none.
    Material* FindMaterial(TextView id) const { return materials.FindById(id); }
};

}  // namespace tarnwick

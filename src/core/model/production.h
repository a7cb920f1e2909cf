// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

#include "model/material.h"

namespace tarnwick {

// One product line; owns its ingredients.
struct Production {
    Text name;
    Text label;  // shown in the tree and found by FindByLabel; built by whoever fills the record
    float cost = 0;
    float price = 0;
    Production* next = nullptr;
    Production* prev = nullptr;
    uint16_t minimum = 0;
    uint16_t maximum = 0;
    Text id;
    MaterialList ingredients;

    Production() = default;
    Production(const Production&) = delete;
    Production& operator=(const Production&) = delete;
    TARNWICK_POOLED_RECORD
};

class ProductionList : public RecordList<Production> {
public:
    // First production whose label equals the trimmed argument exactly, or none.
    Production* FindByLabel(TextView label) const;
};

}  // namespace tarnwick

// SPDX-License-Identifier: MIT
#pragma once
#include "model/record_list.h"

namespace tarnwick {

// One resource: a plan material (with `available`) or a production's ingredient
// (with `amountPerUnit`). An ingredient and a plan material with the same ID are
// separate records.
struct Material {
    Text name;
    float price = 0;
    Material* next = nullptr;
    Material* prev = nullptr;
    float amountPerUnit = 0;
    float available = 0;
    Text id;

    Material() = default;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
    TARNWICK_POOLED_RECORD
};

using MaterialList = RecordList<Material>;

}  // namespace tarnwick

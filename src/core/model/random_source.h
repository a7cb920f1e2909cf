// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

namespace tarnwick {

// The C runtime's linear congruential generator: values 0..32767, state starting
// at 1 and never reseeded, so every run draws the same sequence.
class RandomSource {
public:
    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 32767u);
    }
    void Reset(uint32_t seed = 1) { state_ = seed; }

private:
    uint32_t state_ = 1;
};

// The one sequence that the demo plan and the completion of new productions share.
RandomSource& SharedRandomSource();

}  // namespace tarnwick

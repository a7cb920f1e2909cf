// SPDX-License-Identifier: MIT
#include "model/random_source.h"

namespace tarnwick {

RandomSource& SharedRandomSource() {
    static RandomSource source;
    return source;
}

}  // namespace tarnwick

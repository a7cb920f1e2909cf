// SPDX-License-Identifier: MIT
#pragma once
#include <string>

#include "text/text.h"

namespace tarnwick {

// Appends `text` as a JSON string (UTF-8). Lone surrogates, which have no UTF-8 form,
// are kept as \u escapes so that the output stays valid UTF-8 and loses nothing.
void PutJsonString(std::string& out, TextView text);

// The shortest text that reads back to the same double; "null" when not finite.
std::string JsonNumber(double value);

}  // namespace tarnwick

// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <string>

#include "text/text.h"

namespace tarnwick {

// Number formatting and parsing in the "C" locale whatever the process locale:
// the decimal separator is always ".".

// printf "%<width>.2f" of the value widened to double ("%5.2f" by default).
std::string FormatFixed2(double value, int width = 5);
Text FormatAmount(float value);            // "%5.2f"
Text FormatAmountNoPad(float value);       // "%5.2f" with the blanks removed
Text FormatCount(long long value);         // "%d"

// Shortest decimal text that reads back to the same float, or double ("nan", "inf"
// and "-inf" for the others).
std::string FormatShortest(float value);
std::string FormatShortest(double value);

// As wcstod in the "C" locale: leading white space skipped, optional sign, decimal
// digits with one ".", optional exponent, or the words inf, infinity, nan in any case;
// stops at the first other character; a text without a number gives 0. `consumed` receives the number of code units taken (0 if none).
double ParseDouble(TextView text, size_t* consumed = nullptr);

// As wcstol / _wtoi: leading white space skipped, optional sign, decimal digits; stops
// at the first other character; no digits gives 0; out-of-range values saturate at the
// 32-bit limits.
int32_t ParseInt(TextView text);

}  // namespace tarnwick

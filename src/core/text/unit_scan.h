// SPDX-License-Identifier: MIT
#pragma once
// The one scanner of UTF-16 code units, eight at a time where the machine can compare
// them so: the line reader's line feeds and the plan file reader's markers. Private to
// the core's readers; no public header includes it.
#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick::unit_scan {

// The index of the first of the `units` code units at `p` that is `a` or `b`, or `units`.
inline size_t FindEither(const char16_t* p, size_t units, char16_t a, char16_t b) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi16(static_cast<short>(a)), second = _mm_set1_epi16(static_cast<short>(b));
    for (; i + 8 <= units; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(block, first), _mm_cmpeq_epi16(block, second))));
        // Two mask bits per unit.
        if (mask) return i + static_cast<size_t>(std::countr_zero(mask)) / 2;
    }
#endif
    for (; i < units; ++i)
        if (p[i] == a || p[i] == b) return i;
    return units;
}

// The index of the first of the `units` code units at `p` that is `unit`, or `units`.
inline size_t Find(const char16_t* p, size_t units, char16_t unit) { return FindEither(p, units, unit, unit); }

}  // namespace tarnwick::unit_scan

// SPDX-License-Identifier: MIT
#pragma once

// Defined in builds that check memory with AddressSanitizer, where memory must come
// from the general heap so that misuse is caught.
#if defined(__SANITIZE_ADDRESS__)
#define TARNWICK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNWICK_ADDRESS_SANITIZER 1
#endif
#endif

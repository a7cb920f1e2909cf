// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <new>

namespace tarnwick {

// Where a plan's records and their indexes live. A large plan holds a million
// records: the general heap's per-block bookkeeping, and the page faults on memory
// it hands back to the system between plans, cost more than reading the records.
// Blocks of a few sizes (up to 64 KiB) are carved from large chunks (huge pages where
// the system offers them) and kept for reuse once freed; each thread keeps a small
// stock so that no lock is taken per block. Larger blocks come from the general
// heap, and so does everything in sanitizer builds, so that misuse is found.
void* PoolAllocate(std::size_t size);
void PoolFree(void* block, std::size_t size) noexcept;

// Gives a record type its storage from the pool.
#define TARNWICK_POOLED_RECORD                                                              \
    static void* operator new(std::size_t size) { return ::tarnwick::PoolAllocate(size); } \
    static void operator delete(void* block, std::size_t size) noexcept { ::tarnwick::PoolFree(block, size); }

}  // namespace tarnwick

#pragma once
#include <cstddef>
#include <new>

namespace tarnwick {

// Where a plan's records live. A large plan holds a million of them: the general
// heap's per-block bookkeeping, and the page faults on memory it hands back to the
// system between plans, cost more than reading the records. Blocks of one size are
// carved from large chunks (huge pages where the system offers them) and kept for
// reuse once freed; each thread keeps a small stock so that no lock is taken per
// record. Sanitizer builds use the general heap so that misuse of a record is found.
void* AllocateRecord(std::size_t size);
void FreeRecord(void* block, std::size_t size) noexcept;

// Gives a record type its storage from the pool.
#define TARNWICK_POOLED_RECORD                                                               \
    static void* operator new(std::size_t size) { return ::tarnwick::AllocateRecord(size); } \
    static void operator delete(void* block, std::size_t size) noexcept { ::tarnwick::FreeRecord(block, size); }

}  // namespace tarnwick

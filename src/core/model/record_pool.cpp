// SPDX-License-Identifier: MIT
#include "model/record_pool.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <sys/mman.h>

#include "text/sanitizer.h"

namespace tarnwick {

#ifdef TARNWICK_ADDRESS_SANITIZER

void* PoolAllocate(std::size_t size) { return ::operator new(size); }
void PoolFree(void* block, std::size_t) noexcept { ::operator delete(block); }

#else

namespace {

// Sixteen classes 16 bytes apart for records, then powers of two for index arrays.
constexpr std::size_t kSmallClasses = 16;
constexpr std::size_t kClasses = kSmallClasses + 8;  // up to 64 KiB
constexpr std::size_t kChunk = std::size_t{4} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kBatchBytes = std::size_t{64} << 10;  // moved between a thread and the pool at once

constexpr std::size_t BlockSize(std::size_t index) {
    return index < kSmallClasses ? (index + 1) * 16 : std::size_t{512} << (index - kSmallClasses);
}

// How many blocks go in a batch: up to 256, up to 64 KiB, at least one.
constexpr std::size_t BatchOf(std::size_t index) {
    const std::size_t blocks = kBatchBytes / BlockSize(index);
    return blocks > 256 ? 256 : blocks < 1 ? 1 : blocks;
}

// The class of a block of `size` bytes; kClasses when it is too large to pool.
std::size_t ClassOf(std::size_t size) {
    if (size <= 256) return size == 0 ? 0 : (size + 15) / 16 - 1;
    std::size_t index = kSmallClasses;
    while (index < kClasses && BlockSize(index) < size) ++index;
    return index;
}

struct FreeBlock {
    FreeBlock* next;
};

// A list of free blocks that knows its length, so that it can be handed over whole.
struct FreeList {
    FreeBlock* first = nullptr;
    std::size_t length = 0;

    void Push(void* block) {
        auto* b = static_cast<FreeBlock*>(block);
        b->next = first;
        first = b;
        ++length;
    }
    void* Pop() {
        FreeBlock* b = first;
        first = b->next;
        --length;
        // Freed blocks are cold: fetch the next one while the caller fills this one.
        if (first) __builtin_prefetch(first, 1);
        return b;
    }
};

// Shared by all threads; touched only in batches.
struct SizeClass {
    std::mutex lock;
    std::vector<FreeList> batches;  // full batches given back by threads
    char* bump = nullptr;           // the unused end of the newest chunk
    char* end = nullptr;
};

SizeClass& Shared(std::size_t index) {
    // Never destroyed: records of static objects may be freed late in the exit.
    static SizeClass* const classes = new SizeClass[kClasses];
    return classes[index];
}

char* NewChunk() {
    // Aligned to a huge page so that the system can back it with them.
    void* chunk = std::aligned_alloc(kHugePage, kChunk);
    if (!chunk) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(chunk, kChunk, MADV_HUGEPAGE);
#endif
    return static_cast<char*>(chunk);
}

void WatchThreadEnd();

// Fills `list` with a batch of blocks of the class.
void Refill(std::size_t index, FreeList& list) {
    const std::size_t size = BlockSize(index);
    WatchThreadEnd();
    SizeClass& shared = Shared(index);
    std::lock_guard<std::mutex> guard(shared.lock);
    if (!shared.batches.empty()) {
        list = shared.batches.back();
        shared.batches.pop_back();
        return;
    }
    for (std::size_t i = 0; i < BatchOf(index); ++i) {
        if (shared.bump == shared.end || static_cast<std::size_t>(shared.end - shared.bump) < size) {
            // The tail of a chunk too short for a block stays unused. Chunks are never
            // given back: the pool keeps what the largest plan needed.
            shared.bump = NewChunk();
            shared.end = shared.bump + kChunk;
        }
        list.Push(shared.bump);
        shared.bump += size;
    }
}

void GiveBack(std::size_t index, FreeList& list) {
    if (!list.first) return;
    SizeClass& shared = Shared(index);
    std::lock_guard<std::mutex> guard(shared.lock);
    shared.batches.push_back(list);
    list = FreeList{};
}

// A thread's stock: at most two batches per size, the rest goes back to the pool, as
// does everything when the thread ends. Plain data, so that it is still there for
// records freed after the thread's own objects are gone (statics at exit); from
// then on frees go straight to the pool.
struct ThreadStock {
    FreeList lists[kClasses];
    bool closed;
};
thread_local ThreadStock stock;

struct StockCloser {
    ~StockCloser() {
        for (std::size_t i = 0; i < kClasses; ++i) GiveBack(i, stock.lists[i]);
        stock.closed = true;
    }
};

// Every thread refills before it first allocates; that is where its closer is set up.
void WatchThreadEnd() {
    static thread_local StockCloser closer;
    (void)closer;
}

}  // namespace

void* PoolAllocate(std::size_t size) {
    const std::size_t index = ClassOf(size);
    if (index >= kClasses) return ::operator new(size);
    FreeList& list = stock.lists[index];
    if (!list.first) Refill(index, list);
    return list.Pop();
}

void PoolFree(void* block, std::size_t size) noexcept {
    if (!block) return;
    const std::size_t index = ClassOf(size);
    if (index >= kClasses) {
        ::operator delete(block);
        return;
    }
    if (stock.closed) {
        FreeList single;
        single.Push(block);
        GiveBack(index, single);
        return;
    }
    FreeList& list = stock.lists[index];
    // A thread that only frees (one that writes a plan's copy and drops it) must give
    // its stock back when it ends as well, or the blocks are lost to the pool.
    if (!list.first) WatchThreadEnd();
    list.Push(block);
    if (list.length >= 2 * BatchOf(index)) {
        // Keep one batch here, hand the other back for threads that allocate.
        FreeList batch;
        for (std::size_t i = BatchOf(index); i > 0; --i) batch.Push(list.Pop());
        GiveBack(index, batch);
    }
}

#endif

}  // namespace tarnwick

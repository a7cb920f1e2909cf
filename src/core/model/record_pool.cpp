#include "model/record_pool.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define TARNWICK_PLAIN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNWICK_PLAIN_HEAP 1
#endif
#endif

namespace tarnwick {

#ifdef TARNWICK_PLAIN_HEAP

void* AllocateRecord(std::size_t size) { return ::operator new(size); }
void FreeRecord(void* block, std::size_t) noexcept { ::operator delete(block); }

#else

namespace {

constexpr std::size_t kGrain = 16;            // block sizes are rounded up to this
constexpr std::size_t kClasses = 16;          // records up to 256 bytes are pooled
constexpr std::size_t kChunk = std::size_t{4} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kBatch = 256;           // blocks moved between a thread and the pool at once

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

// Fills `list` with up to a batch of blocks of `size` bytes.
void Refill(std::size_t index, std::size_t size, FreeList& list) {
    WatchThreadEnd();
    SizeClass& shared = Shared(index);
    std::lock_guard<std::mutex> guard(shared.lock);
    if (!shared.batches.empty()) {
        list = shared.batches.back();
        shared.batches.pop_back();
        return;
    }
    for (std::size_t i = 0; i < kBatch; ++i) {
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

std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

}  // namespace

void* AllocateRecord(std::size_t size) {
    const std::size_t index = ClassOf(size);
    if (size == 0 || index >= kClasses) return ::operator new(size);
    FreeList& list = stock.lists[index];
    if (!list.first) Refill(index, (index + 1) * kGrain, list);
    return list.Pop();
}

void FreeRecord(void* block, std::size_t size) noexcept {
    if (!block) return;
    const std::size_t index = ClassOf(size);
    if (size == 0 || index >= kClasses) {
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
    list.Push(block);
    if (list.length >= 2 * kBatch) {
        // Keep one batch here, hand the other back for threads that allocate.
        FreeList batch;
        for (std::size_t i = 0; i < kBatch; ++i) batch.Push(list.Pop());
        GiveBack(index, batch);
    }
}

#endif

}  // namespace tarnwick

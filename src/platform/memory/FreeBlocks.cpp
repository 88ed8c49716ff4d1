#include "platform/memory/FreeBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace rs {
namespace {

// 16-byte steps up to 1 KiB, then powers of two up to 64 KiB.
constexpr std::size_t kGrain = 16;
constexpr std::size_t kFineClasses = 64;
constexpr std::size_t kCoarseClasses = 6;  // 2, 4, ... 64 KiB
constexpr std::size_t kClasses = kFineClasses + kCoarseClasses;
// Bytes a class first grows by when it runs dry (a larger block comes alone);
// each later run is as large as all the class holds, up to kMostRunBytes, so
// that a round a little busier than any before finds room already. Under the
// memory checker every block keeps an allocation of its own, and with it the
// guard bytes that catch a write past its end.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kRefillBytes = 0;
#else
constexpr std::size_t kRefillBytes = 4096;
#endif
constexpr std::size_t kMostRunBytes = 64 * 1024;
// What each class of blocks up to this size holds at least once grown ahead
// (about 1 MiB in all).
constexpr std::size_t kAheadFloorBytes = 16 * 1024;

std::size_t sizeClassOf(std::size_t size) {
    if (size <= kFineClasses * kGrain) return size == 0 ? 0 : (size - 1) / kGrain;
    std::size_t c = kFineClasses;
    for (std::size_t bytes = 2 * kFineClasses * kGrain; c < kClasses; ++c, bytes *= 2)
        if (size <= bytes) return c;
    return kClasses;
}

std::size_t classBytes(std::size_t c) {
    return c < kFineClasses ? (c + 1) * kGrain : (kFineClasses * kGrain) << (c - kFineClasses + 1);
}

// A free block holds the link to the next free one of its class.
struct FreeBlock {
    FreeBlock* next;
};

struct FreeLists {
    std::mutex lock;  // worlds on several threads (the window's loader, tests) make and free at once
    FreeBlock* heads[kClasses] = {};
    std::size_t held[kClasses] = {};   // bytes each class has taken from the heap
    std::size_t inUse[kClasses] = {};  // blocks handed out and not yet given back
    std::size_t mostInUse[kClasses] = {};
};

FreeLists& freeLists() {
    static FreeLists lists;
    return lists;
}

void* fromHeap(std::size_t bytes) {
    void* p = std::aligned_alloc(kGrain, (bytes + kGrain - 1) / kGrain * kGrain);
    if (!p) throw std::bad_alloc();
    return p;
}

// Puts a block at the head of its class's list; the caller holds the lock.
void pushFree(FreeLists& lists, std::size_t c, void* p) noexcept {
    auto* b = static_cast<FreeBlock*>(p);
    b->next = lists.heads[c];
    lists.heads[c] = b;
    // What is still in use of a given-back block must trip the memory checker;
    // the link stays readable, so that the leak checker sees the list through.
    ASAN_POISON_MEMORY_REGION(b + 1, classBytes(c) - sizeof(FreeBlock));
}

// Takes a run of blocks of one class from the heap and lists all but the
// first as free; the caller holds the lock.
unsigned char* growClass(FreeLists& lists, std::size_t c, std::size_t count) {
    const std::size_t bytes = classBytes(c);
    auto* run = static_cast<unsigned char*>(fromHeap(bytes * count));
    lists.held[c] += bytes * count;
    for (std::size_t i = count - 1; i > 0; --i) pushFree(lists, c, run + i * bytes);
    return run;
}

}  // namespace

void* takeBlock(std::size_t size) {
    const std::size_t c = sizeClassOf(size);
    if (c == kClasses) return fromHeap(size);
    FreeLists& lists = freeLists();
    std::lock_guard<std::mutex> hold(lists.lock);
    lists.mostInUse[c] = std::max(lists.mostInUse[c], ++lists.inUse[c]);
    if (FreeBlock* b = lists.heads[c]) {
        ASAN_UNPOISON_MEMORY_REGION(b + 1, classBytes(c) - sizeof(FreeBlock));
        lists.heads[c] = b->next;
        return b;
    }
    // A round that makes more at once than any before grows a class by a run
    // of blocks from one heap call, not by a call for each block.
    const std::size_t bytes = classBytes(c);
    const std::size_t runBytes = kRefillBytes == 0 ? 0 : std::min(std::max(kRefillBytes, lists.held[c]), kMostRunBytes);
    return growClass(lists, c, bytes < runBytes ? runBytes / bytes : 1);
}

void growBlocksAhead() {
    if (kRefillBytes == 0) return;  // the memory checker wants every block alone
    FreeLists& lists = freeLists();
    std::lock_guard<std::mutex> hold(lists.lock);
    for (std::size_t c = 0; c < kClasses; ++c) {
        // A class no round has used much yet still holds a first run: a later
        // round's new sizes (a hull with a corner count not seen before) start
        // without the heap.
        const std::size_t floor = classBytes(c) <= kAheadFloorBytes ? kAheadFloorBytes / classBytes(c) : 0;
        const std::size_t want = std::max(2 * lists.mostInUse[c], floor);
        const std::size_t held = lists.held[c] / classBytes(c);
        if (held >= want) continue;
        // The run's first block is listed free too: nobody asked for it.
        pushFree(lists, c, growClass(lists, c, want - held));
    }
}

std::size_t heldBytesOfClass(std::size_t size) {
    const std::size_t c = sizeClassOf(size);
    if (c == kClasses) return 0;
    FreeLists& lists = freeLists();
    std::lock_guard<std::mutex> hold(lists.lock);
    return lists.held[c];
}

void giveBlock(void* p, std::size_t size) noexcept {
    if (!p) return;
    const std::size_t c = sizeClassOf(size);
    if (c == kClasses) {
        std::free(p);
        return;
    }
    FreeLists& lists = freeLists();
    std::lock_guard<std::mutex> hold(lists.lock);
    --lists.inUse[c];
    pushFree(lists, c, p);
}

}  // namespace rs

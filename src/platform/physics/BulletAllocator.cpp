#include "platform/physics/BulletAllocator.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace rs {
namespace {

// Sits just before every block handed to Bullet.
struct alignas(16) Header {
    Header* next;  // the next free block of its class; for a large block, where its memory begins
    uint32_t sizeClass;
};
static_assert(sizeof(Header) == 16);

// 16-byte steps up to 1 KiB, then powers of two up to 64 KiB; above that, or
// for an alignment beyond 16, blocks come from malloc and go back to it.
constexpr size_t kGrain = 16;
constexpr uint32_t kFineClasses = 64;
constexpr uint32_t kCoarseClasses = 6;  // 2, 4, ... 64 KiB
constexpr uint32_t kClasses = kFineClasses + kCoarseClasses;
constexpr uint32_t kLarge = kClasses;

uint32_t sizeClassOf(size_t size) {
    if (size <= kFineClasses * kGrain) return size == 0 ? 0 : uint32_t((size - 1) / kGrain);
    uint32_t c = kFineClasses;
    for (size_t bytes = 2 * kFineClasses * kGrain; c < kClasses; ++c, bytes *= 2)
        if (size <= bytes) return c;
    return kLarge;
}

size_t classBytes(uint32_t c) {
    return c < kFineClasses ? (c + 1) * kGrain : (kFineClasses * kGrain) << (c - kFineClasses + 1);
}

struct FreeLists {
    std::mutex lock;  // Bullet runs on the main thread; tests may not
    Header* heads[kClasses] = {};
};

FreeLists& freeLists() {
    static FreeLists lists;
    return lists;
}

void* allocate(size_t size, int alignment) {
    const uint32_t c = alignment <= int(kGrain) ? sizeClassOf(size) : kLarge;
    if (c == kLarge) {
        const size_t align = alignment > int(kGrain) ? size_t(alignment) : kGrain;
        auto* base = static_cast<unsigned char*>(std::malloc(size + align + sizeof(Header)));
        if (!base) return nullptr;
        const auto at = (reinterpret_cast<uintptr_t>(base) + sizeof(Header) + align - 1) & ~uintptr_t(align - 1);
        Header* h = reinterpret_cast<Header*>(at) - 1;
        h->next = reinterpret_cast<Header*>(base);
        h->sizeClass = kLarge;
        return h + 1;
    }
    FreeLists& lists = freeLists();
    {
        std::lock_guard<std::mutex> hold(lists.lock);
        if (Header* h = lists.heads[c]) {
            lists.heads[c] = h->next;
            ASAN_UNPOISON_MEMORY_REGION(h + 1, classBytes(c));
            return h + 1;
        }
    }
    auto* h = static_cast<Header*>(std::aligned_alloc(kGrain, sizeof(Header) + classBytes(c)));
    if (!h) return nullptr;
    h->sizeClass = c;
    return h + 1;
}

void release(void* p) {
    if (!p) return;
    Header* h = static_cast<Header*>(p) - 1;
    if (h->sizeClass == kLarge) {
        std::free(h->next);
        return;
    }
    ASAN_POISON_MEMORY_REGION(p, classBytes(h->sizeClass));
    FreeLists& lists = freeLists();
    std::lock_guard<std::mutex> hold(lists.lock);
    h->next = lists.heads[h->sizeClass];
    lists.heads[h->sizeClass] = h;
}

// Before main, so that nothing Bullet allocates before it goes back through it.
const bool installedBeforeMain = (installBulletAllocator(), true);

}  // namespace

void installBulletAllocator() {
    static const bool installed = (btAlignedAllocSetCustomAligned(allocate, release), true);
    (void)installed;
    (void)installedBeforeMain;
}

}  // namespace rs

#pragma once
// Counts every heap call of the benchmark that includes it (in one file only):
// malloc, calloc, realloc and the aligned forms, replaced in the executable so
// that operator new, the C++ library and Bullet are all seen. The real
// allocator is found with dlsym; the few bytes dlsym itself asks for while it
// looks come from a small static block.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace alloc_count {

inline std::atomic<unsigned long long> calls{0};

using MallocFn = void* (*)(size_t);
using CallocFn = void* (*)(size_t, size_t);
using ReallocFn = void* (*)(void*, size_t);
using FreeFn = void (*)(void*);
using AlignedFn = void* (*)(size_t, size_t);
using PosixMemalignFn = int (*)(void**, size_t, size_t);

inline MallocFn realMalloc = nullptr;
inline CallocFn realCalloc = nullptr;
inline ReallocFn realRealloc = nullptr;
inline FreeFn realFree = nullptr;
inline AlignedFn realAlignedAlloc = nullptr;
inline AlignedFn realMemalign = nullptr;
inline PosixMemalignFn realPosixMemalign = nullptr;
inline bool resolving = false;

alignas(std::max_align_t) inline unsigned char bootstrap[16384];
inline size_t bootstrapUsed = 0;

inline bool fromBootstrap(const void* p) {
    return p >= static_cast<const void*>(bootstrap) && p < static_cast<const void*>(bootstrap + sizeof bootstrap);
}

inline void* bootstrapAlloc(size_t n) {
    const size_t at = (bootstrapUsed + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    if (at + n > sizeof bootstrap) return nullptr;
    bootstrapUsed = at + n;
    return bootstrap + at;  // zeroed: never handed out twice
}

inline void resolve() {
    if (realMalloc || resolving) return;
    resolving = true;
    realCalloc = reinterpret_cast<CallocFn>(dlsym(RTLD_NEXT, "calloc"));
    realRealloc = reinterpret_cast<ReallocFn>(dlsym(RTLD_NEXT, "realloc"));
    realFree = reinterpret_cast<FreeFn>(dlsym(RTLD_NEXT, "free"));
    realAlignedAlloc = reinterpret_cast<AlignedFn>(dlsym(RTLD_NEXT, "aligned_alloc"));
    realMemalign = reinterpret_cast<AlignedFn>(dlsym(RTLD_NEXT, "memalign"));
    realPosixMemalign = reinterpret_cast<PosixMemalignFn>(dlsym(RTLD_NEXT, "posix_memalign"));
    realMalloc = reinterpret_cast<MallocFn>(dlsym(RTLD_NEXT, "malloc"));
    resolving = false;
}

inline void count() { calls.fetch_add(1, std::memory_order_relaxed); }

}  // namespace alloc_count

inline unsigned long long heapAllocations() { return alloc_count::calls.load(std::memory_order_relaxed); }

extern "C" {

void* malloc(size_t n) {
    using namespace alloc_count;
    resolve();
    if (!realMalloc) return bootstrapAlloc(n);
    count();
    return realMalloc(n);
}

void* calloc(size_t n, size_t size) {
    using namespace alloc_count;
    resolve();
    if (!realCalloc) return size && n > ~size_t{0} / size ? nullptr : bootstrapAlloc(n * size);
    count();
    return realCalloc(n, size);
}

void* realloc(void* p, size_t n) {
    using namespace alloc_count;
    resolve();
    if (fromBootstrap(p)) {
        // Rare: a block from before the allocator was found grows.
        void* q = malloc(n);
        if (q)
            std::memcpy(
                q, p, std::min(n, static_cast<size_t>(bootstrap + sizeof bootstrap - static_cast<unsigned char*>(p))));
        return q;
    }
    count();
    return realRealloc(p, n);
}

void free(void* p) {
    using namespace alloc_count;
    if (!p || fromBootstrap(p)) return;
    resolve();
    realFree(p);
}

void* aligned_alloc(size_t alignment, size_t n) {
    using namespace alloc_count;
    resolve();
    count();
    return realAlignedAlloc(alignment, n);
}

void* memalign(size_t alignment, size_t n) {
    using namespace alloc_count;
    resolve();
    count();
    return realMemalign(alignment, n);
}

int posix_memalign(void** out, size_t alignment, size_t n) {
    using namespace alloc_count;
    resolve();
    count();
    return realPosixMemalign(out, alignment, n);
}

}  // extern "C"

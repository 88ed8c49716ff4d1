#pragma once
// Counts every heap allocation of the benchmark that includes it (in one file only).
#include <cstdlib>
#include <new>

inline unsigned long long& heapAllocations() {
    static unsigned long long count = 0;
    return count;
}

void* operator new(std::size_t n) {
    ++heapAllocations();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

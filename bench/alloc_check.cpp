// The allocation counter counts what it claims: every form of heap call made
// here, by C, C++ and Bullet, moves it by exactly one. Run by ctest too.
#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"

namespace {

// Keeps the compiler from proving a block unused and dropping the call.
void* volatile sink;

struct Case {
    const char* name;
    std::function<void()> call;
    unsigned long long expected;
};

}  // namespace

int main() {
    std::vector<Case> cases = {
        {"malloc",
         [] {
             sink = std::malloc(24);
             std::free(sink);
         },
         1},
        {"calloc",
         [] {
             sink = std::calloc(3, 8);
             std::free(sink);
         },
         1},
        {"malloc then realloc",
         [] {
             void* p = std::malloc(8);
             sink = std::realloc(p, 4096);
             std::free(sink);
         },
         2},
        {"aligned_alloc",
         [] {
             sink = aligned_alloc(64, 128);
             std::free(sink);
         },
         1},
        {"posix_memalign",
         [] {
             void* p;
             if (posix_memalign(&p, 64, 128) == 0) std::free(p);
         },
         1},
        {"new",
         [] {
             auto* i = new int(3);
             sink = i;
             delete i;
         },
         1},
        {"new[]",
         [] {
             auto* a = new double[9];
             sink = a;
             delete[] a;
         },
         1},
        {"a long std::string",
         [] {
             std::string s(200, 'x');
             sink = s.data();
         },
         1},
        {"btAlignedAlloc",
         [] {
             sink = btAlignedAlloc(100, 16);
             btAlignedFree(sink);
         },
         1},
        {"free alone", [] {}, 0},
    };
    int failures = 0;
    for (const Case& c : cases) {
        c.call();  // once to warm up anything lazy in the call itself
        const unsigned long long before = heapAllocations();
        c.call();
        const unsigned long long seen = heapAllocations() - before;
        const bool ok = seen == c.expected;
        failures += ok ? 0 : 1;
        std::printf("  %-22s %llu heap call(s)%s\n", c.name, seen, ok ? "" : "  <- expected a different count");
    }
    std::printf("alloc_check: %s\n", failures ? "FAILED" : "every heap call counted");
    return failures ? 1 : 0;
}

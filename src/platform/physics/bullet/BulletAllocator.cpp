#include "platform/physics/bullet/BulletAllocator.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdint>

#include "platform/memory/FreeBlocks.h"

namespace rs {
namespace {

// Sits just before every block handed to Bullet, which gives back only the pointer.
struct alignas(16) Header {
    void* block;       // where the block taken for it begins
    std::size_t size;  // as taken
};
static_assert(sizeof(Header) == 16);

void* allocate(std::size_t size, int alignment) {
    const std::size_t align = alignment > 16 ? std::size_t(alignment) : 16;
    const std::size_t total = sizeof(Header) + size + (align - 16);
    void* block = takeBlock(total);
    const auto at = (reinterpret_cast<uintptr_t>(block) + sizeof(Header) + align - 1) & ~uintptr_t(align - 1);
    Header* h = reinterpret_cast<Header*>(at) - 1;
    h->block = block;
    h->size = total;
    return h + 1;
}

void release(void* p) {
    if (!p) return;
    const Header* h = static_cast<Header*>(p) - 1;
    giveBlock(h->block, h->size);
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

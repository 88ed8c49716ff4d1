#pragma once
#include <cstddef>

#include "platform/memory/FreeBlocks.h"

namespace rs {

// A base for what a scene makes anew each time it is built (the parts of its
// bodies and colliders, its stages' pools): it reuses the last scene's memory.
struct Recycled {
    static void* operator new(std::size_t size) { return takeBlock(size); }
    static void operator delete(void* p, std::size_t size) noexcept { giveBlock(p, size); }
};

}  // namespace rs

#pragma once
#include <cstddef>

namespace rs {

// Memory by size class, kept for reuse once given back: objects, components
// and coroutine frames of a scene that is built again and again, and Bullet's
// blocks, come back from here instead of the heap once the first round has
// made them. Blocks are aligned to 16 bytes. Up to 64 KiB blocks are kept for
// the process's life (bounded by the most ever in use at once, plus what a
// size class grew by last: it grows by runs of blocks, each as large as all it
// holds, up to 64 KiB); larger ones go straight to and from the heap.
void* takeBlock(std::size_t size);
// size: as asked of takeBlock.
void giveBlock(void* p, std::size_t size) noexcept;

}  // namespace rs

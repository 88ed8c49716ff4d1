#pragma once
#include <cstddef>

namespace rs {

// Memory by size class, kept for reuse once given back: objects, components
// and coroutine frames of a scene that is built again and again, and Bullet's
// blocks, come back from here instead of the heap once the first round has
// made them. Blocks are aligned to 16 bytes. Up to 64 KiB blocks are kept for
// the process's life (bounded by the most ever in use at once, plus what a
// size class grew by last: it grows by runs of blocks, each as large as all it
// holds, up to 64 KiB, or twice its busiest moment when grown ahead);
// larger ones go straight to and from the heap.
void* takeBlock(std::size_t size);
// size: as asked of takeBlock.
void giveBlock(void* p, std::size_t size) noexcept;

// Grows every size class to hold twice as many blocks as it ever had in use at
// once, and each class of blocks up to 16 KiB to at least 16 KiB: a round's
// pieces fall into the classes unevenly from round to round (a hull with a
// corner count not seen before, a list grown one step further). Called between
// rounds, where a heap call costs no frame of play: a round a little busier
// than any before then finds its blocks ready.
void growBlocksAhead();
// Bytes the class of this size has taken from the heap so far.
std::size_t heldBytesOfClass(std::size_t size);

}  // namespace rs

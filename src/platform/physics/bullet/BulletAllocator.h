#pragma once

namespace rs {

// Routes Bullet's memory through the free blocks, for the whole process
// (Bullet has one allocator hook). A body that joins the world again (a piece
// freezing, thawing or being moved) gets a new broadphase proxy and tree node
// each time; reused blocks keep such frames off the heap. Installed before
// main and again, harmlessly, by every physics world, so that no Bullet block
// predates it.
void installBulletAllocator();

}  // namespace rs

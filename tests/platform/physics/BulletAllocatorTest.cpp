// Bullet's blocks: aligned as asked, never overlapping a live block, and a
// block given back is the next one of its size handed out.
#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/physics/bullet/BulletAllocator.h"

using namespace rs;

TEST(BulletAllocator, BlocksAreAlignedAsAskedApartAndReused) {
    // Installed before the first request, so every block below is taken and given back through the
    // same allocator.
    installBulletAllocator();
    struct Case {
        size_t size;
        int alignment;
    } cases[] = {{0, 16}, {48, 16}, {100, 16}, {4000, 16}, {200, 32}, {200, 64}, {1000, 128}, {3 << 20, 16}};
    // For size 0 the fills and the byte loop do nothing, but the two blocks must still have
    // different, aligned addresses.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " bytes at " << c.alignment);
        void* a = btAlignedAlloc(c.size, c.alignment);
        void* b = btAlignedAlloc(c.size, c.alignment);
        ASSERT_NE(a, b);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % c.alignment, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % c.alignment, 0u);
        std::memset(a, 0xa5, c.size);
        std::memset(b, 0x5a, c.size);
        // The second block stays live while the first is given back, taken again and overwritten;
        // its 0x5a bytes then show whether that reuse touched it.
        btAlignedFree(a);
        void* again = btAlignedAlloc(c.size, c.alignment);
        // The 3 MiB case may come back at any address, so only the smaller sizes must return the
        // same block.
        if (c.size <= 4000) {
            EXPECT_EQ(again, a);
        }
        std::memset(again, 0x3c, c.size);
        const auto* bytes = static_cast<const unsigned char*>(b);
        for (size_t i = 0; i < c.size; ++i) ASSERT_EQ(bytes[i], 0x5a) << "byte " << i;
        btAlignedFree(again);
        btAlignedFree(b);
    }
    btAlignedFree(nullptr);
}

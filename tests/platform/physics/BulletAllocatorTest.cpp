// Bullet's blocks: aligned as asked, never overlapping a live block, and a
// block given back is the next one of its size handed out.
#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/physics/BulletAllocator.h"

using namespace rs;

namespace {

bool filledWith(const void* p, size_t size, unsigned char byte) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < size; ++i)
        if (b[i] != byte) return false;
    return true;
}

}  // namespace

TEST(BulletAllocator, BlocksAreAlignedApartAndReusedBySize) {
    installBulletAllocator();
    struct Case {
        size_t size;
        int alignment;
        bool reused;  // kept for the next request of its size
    } cases[] = {
        {0, 16, true},      {1, 16, true},    {48, 16, true},       {100, 16, true},
        {1024, 16, true},   {1025, 16, true}, {4000, 16, true},     {65536, 16, true},
        {65537, 16, false}, {200, 64, false}, {3 << 20, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " bytes at " << c.alignment);
        void* a = btAlignedAlloc(c.size, c.alignment);
        void* b = btAlignedAlloc(c.size, c.alignment);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % c.alignment, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % c.alignment, 0u);
        std::memset(a, 0xa5, c.size);
        std::memset(b, 0x5a, c.size);
        EXPECT_TRUE(filledWith(a, c.size, 0xa5));
        btAlignedFree(a);
        void* again = btAlignedAlloc(c.size, c.alignment);
        if (c.reused) {
            EXPECT_EQ(again, a);
        }
        std::memset(again, 0x3c, c.size);
        EXPECT_TRUE(filledWith(b, c.size, 0x5a));
        btAlignedFree(again);
        btAlignedFree(b);
    }
    btAlignedFree(nullptr);
}

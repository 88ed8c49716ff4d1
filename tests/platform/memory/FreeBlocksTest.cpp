// Blocks by size class: aligned, apart from every live block, whole (every
// byte asked for is the caller's), and a block given back is the next one of
// its class handed out; beyond the largest class the heap serves directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/memory/FreeBlocks.h"

using namespace rs;

namespace {

bool filledWith(const void* p, size_t size, unsigned char byte) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < size; ++i)
        if (b[i] != byte) return false;
    return true;
}

}  // namespace

TEST(FreeBlocks, BlocksAreAlignedWholeApartAndReusedByClass) {
    struct Case {
        size_t size;
        size_t sameClassAs;  // another size of the same class: it gets the block given back
        bool reused;
    } cases[] = {
        {0, 1, true},       {16, 9, true},        {17, 32, true},        {1024, 1009, true},
        {1025, 2048, true}, {40000, 65536, true}, {65537, 65537, false}, {1 << 20, 1 << 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " bytes");
        void* a = takeBlock(c.size);
        void* b = takeBlock(c.size);
        ASSERT_NE(a, b);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
        std::memset(a, 0xa5, c.size);
        std::memset(b, 0x5a, c.size);
        EXPECT_TRUE(filledWith(a, c.size, 0xa5));
        giveBlock(a, c.size);
        void* again = takeBlock(c.sameClassAs);
        if (c.reused) {
            EXPECT_EQ(again, a);
        }
        std::memset(again, 0x3c, c.sameClassAs);
        EXPECT_TRUE(filledWith(b, c.size, 0x5a));
        giveBlock(again, c.sameClassAs);
        giveBlock(b, c.size);
    }
    giveBlock(nullptr, 8);
}

// A class that runs dry grows by a run of blocks at once: each of them must
// still be a whole block of its own, and all of them come back for reuse.
TEST(FreeBlocks, ManyBlocksOfOneClassAreWholeAndApart) {
    for (const size_t size : {size_t{24}, size_t{100}, size_t{1000}, size_t{3000}}) {
        SCOPED_TRACE(::testing::Message() << size << " bytes");
        std::vector<void*> blocks;
        for (int i = 0; i < 300; ++i) {
            void* p = takeBlock(size);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
            std::memset(p, i & 0xff, size);
            blocks.push_back(p);
        }
        for (size_t i = 0; i < blocks.size(); ++i) EXPECT_TRUE(filledWith(blocks[i], size, i & 0xff)) << "block " << i;
        for (void* p : blocks) giveBlock(p, size);
        std::vector<void*> again;
        for (size_t i = 0; i < blocks.size(); ++i) again.push_back(takeBlock(size));
        std::sort(blocks.begin(), blocks.end());
        std::sort(again.begin(), again.end());
        EXPECT_EQ(again, blocks) << "the same blocks are handed out again, no new ones";
        for (void* p : again) giveBlock(p, size);
    }
}

// A class grows by runs as large as all it holds (up to 64 KiB), so a peak a
// little past the last one finds room: a thousand 1 KiB blocks come from a
// couple of dozen runs, where fixed 4 KiB runs would take 250.
TEST(FreeBlocks, AClassGrowsByRunsAsLargeAsItHolds) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under the memory checker every block comes alone";
#endif
    constexpr size_t kSize = 1008;  // a class nothing else here uses
    std::vector<uintptr_t> blocks;
    for (int i = 0; i < 1000; ++i) blocks.push_back(reinterpret_cast<uintptr_t>(takeBlock(kSize)));
    std::vector<uintptr_t> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    int runs = 1;
    for (size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i] != sorted[i - 1] + kSize) ++runs;
    EXPECT_LE(runs, 30);
    for (uintptr_t p : blocks) giveBlock(reinterpret_cast<void*>(p), kSize);
}

// Grown ahead between rounds, a class holds twice as much as at its busiest
// moment: a round half as busy again takes no block from the heap.
TEST(FreeBlocks, GrownAheadAClassServesABusierRoundFromWhatItHolds) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under the memory checker every block comes alone";
#endif
    constexpr size_t kSize = 944;  // a class nothing else here uses
    std::vector<void*> blocks;
    for (int i = 0; i < 400; ++i) blocks.push_back(takeBlock(kSize));
    for (void* p : blocks) giveBlock(p, kSize);
    blocks.clear();
    growBlocksAhead();
    const size_t held = heldBytesOfClass(kSize);
    EXPECT_GE(held, 600 * kSize);
    for (int i = 0; i < 600; ++i) blocks.push_back(takeBlock(kSize));
    EXPECT_EQ(heldBytesOfClass(kSize), held) << "the busier round took more from the heap";
    for (void* p : blocks) giveBlock(p, kSize);
    growBlocksAhead();
    EXPECT_GE(heldBytesOfClass(kSize), 900 * kSize) << "grows ahead of the new peak";
}

#include <gtest/gtest.h>

#include "platform/scene/Instance.h"
#include "round/RoundFixture.h"
#include "stage1/Level_1.h"

using namespace rs;

// The bot stands in for a player in the benchmarks and the demo: its strikes
// must come down on rocks, or smashing measures an idle table. A bot that aims
// the grip instead of the head lands 1.3 m past its rock: with these seeds it
// broke a rock with half of its strikes at best, and with one of 38 at worst.
TEST(AutoplaySmashing, MostStrikesBreakARock) {
    for (const uint64_t seed : {1u, 4u, 7u, 11u, 23u, 42u}) {
        test::RoundFixture f(0, false, false, seed);
        int strikes = 0, breaking = 0, lastShot = 0;
        bool broke = false;
        const bool gemCame = f.runUntil(
            [&] {
                const Level_1* l = instanceOf<Level_1>(*f.world);
                if (!l || l->ruby) return l != nullptr;
                broke = broke || l->crushed;
                if (l->shootNum != lastShot) {
                    // A release: the strike before it is over.
                    if (lastShot > 0) {
                        ++strikes;
                        if (broke) ++breaking;
                    }
                    lastShot = l->shootNum;
                    broke = false;
                }
                return false;
            },
            60 * 120);
        ASSERT_TRUE(gemCame) << "seed " << seed;
        ASSERT_GE(strikes, 6) << "seed " << seed;
        EXPECT_GE(breaking * 4, strikes * 3)
            << "seed " << seed << ": " << breaking << " of " << strikes << " strikes broke a rock";
    }
}

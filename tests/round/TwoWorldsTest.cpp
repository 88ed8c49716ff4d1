// Two worlds built side by side in one process: each keeps its own director,
// stages and services, and each plays its round as if it were alone.
#include <gtest/gtest.h>

#include "core/GameController.h"
#include "core/SaveController.h"
#include "platform/scene/Instance.h"
#include "round/RoundFixture.h"
#include "stage1/Level_1.h"

using namespace rs;

TEST(TwoWorlds, EachPlaysARoundToTheEndWithTheSameEvents) {
    for (const bool freeing : {false, true}) {
        test::RoundFixture a(1, freeing);
        test::RoundFixture b(1, freeing);
        ASSERT_NE(instanceOf<GameController>(*a.world), nullptr);
        ASSERT_NE(instanceOf<GameController>(*b.world), nullptr);
        EXPECT_NE(instanceOf<GameController>(*a.world), instanceOf<GameController>(*b.world));
        EXPECT_NE(instanceOf<Level_1>(*a.world), instanceOf<Level_1>(*b.world));
        // Frame by frame in turn, so that neither world runs ahead of the other.
        const int cap = 60 * 300;
        int frames = 0;
        while ((a.world->sceneLoads() < 2 || b.world->sceneLoads() < 2) && frames < cap) {
            a.tick();
            b.tick();
            ++frames;
        }
        ASSERT_EQ(a.world->sceneLoads(), 2) << "freeing " << freeing;
        ASSERT_EQ(b.world->sceneLoads(), 2) << "freeing " << freeing;
        ASSERT_EQ(a.analytics.events.size(), 12u) << "a whole round";
        ASSERT_EQ(a.analytics.events, b.analytics.events) << "freeing " << freeing;
        for (size_t i = 0; i < a.analytics.events.size(); ++i)
            EXPECT_EQ(a.analytics.events[i].frame, b.analytics.events[i].frame) << "event " << i;
        EXPECT_EQ(a.prefs.get("sv"), "{\"level\":2}");
        EXPECT_EQ(b.prefs.get("sv"), "{\"level\":2}");
        EXPECT_EQ(instanceOf<SaveController>(*a.world)->sv.level, 2);
    }
}

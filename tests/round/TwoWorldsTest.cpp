// Two worlds built side by side in one process: each keeps its own director,
// stages and services, and each plays its round as if it were alone.
#include <gtest/gtest.h>

#include <thread>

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

// The same on two threads, each building and playing its own world at once.
TEST(TwoWorlds, OnTwoThreadsEachPlaysTheSameRound) {
    struct Played {
        std::vector<AnalyticsEvent> events;
        std::string saved;
        int loads = 0;
    };
    auto play = [](Played& out) {
        test::RoundFixture f(1, true);
        for (int frames = 0; f.world->sceneLoads() < 2 && frames < 60 * 300; ++frames) f.tick();
        out.events = f.analytics.events;
        out.saved = f.prefs.get("sv");
        out.loads = f.world->sceneLoads();
    };
    Played a, b;
    std::thread ta(play, std::ref(a));
    std::thread tb(play, std::ref(b));
    ta.join();
    tb.join();
    ASSERT_EQ(a.loads, 2);
    ASSERT_EQ(b.loads, 2);
    ASSERT_EQ(a.events.size(), 12u) << "a whole round";
    EXPECT_EQ(a.events, b.events);
    for (size_t i = 0; i < a.events.size(); ++i) EXPECT_EQ(a.events[i].frame, b.events[i].frame) << "event " << i;
    EXPECT_EQ(a.saved, "{\"level\":2}");
    EXPECT_EQ(b.saved, "{\"level\":2}");
}

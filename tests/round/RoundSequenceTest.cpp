/*
 * Drives a round by hand, mostly without the bot, to pin down the order and timing of its stages.
 * The tests set nextLevel on the director to end a stage early, then tick until a visible sign,
 * such as speedAnim for the pouring wait, shows where the sequence stands. Refs held across frames
 * tell whether an object has been destroyed, and the recorded analytics events mark where stages
 * start and end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GameController.h"
#include "core/RoundContext.h"
#include "platform/scene/Instance.h"
#include "round/RoundFixture.h"
#include "stage1/Level_1.h"
#include "stage1/SmashingStage.h"
#include "stage3/Level_3.h"

using namespace rs;

namespace {

// Looked up afresh at each call, and dereferenced without a check, so the scene must hold a
// director.
RoundContext& director(test::RoundFixture& f) { return *instanceOf<RoundContext>(*f.world); }
Level_1* smasher(test::RoundFixture& f) { return instanceOf<Level_1>(*f.world); }
// False while there is no Level_1, so it can be polled at any time.
bool hammerGone(test::RoundFixture& f) { return smasher(f) && smasher(f)->level_1_passed; }

int countEvent(const MemoryAnalytics& a, AnalyticsEvent::Type t, int n) {
    int c = 0;
    for (const auto& e : a.events) c += e.type == t && e.number == n;
    return c;
}

// Stage 1 ends at once; returns when the sequence waits for the pouring tap.
void reachPouring(test::RoundFixture& f) {
    f.tick();
    director(f).nextLevel = true;
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_TRUE(f.runUntil([&] { return director(f).speedAnim; }));
}

}  // namespace

TEST(RoundSequence, OnlyANewTouchDuringTheWaitStartsThePour) {
    test::RoundFixture f(0, false, false, 1, false);
    f.tick();
    director(f).nextLevel = true;
    // A touch during the hammer's exit, held through the start of the wait.
    f.runUntil([&] { return hammerGone(f); });
    // No Up follows yet, so the pointer stays down into the wait.
    f.world->input().push({PointerEvent::Type::Down, {270, 480}});
    ASSERT_TRUE(f.runUntil([&] { return director(f).speedAnim; }));
    Ref<Transform> plate = director(f).prop("Tarelka");
    for (int i = 0; i < 120; ++i) f.tick();
    EXPECT_TRUE(plate) << "a held pointer does not start the pour";
    EXPECT_EQ(director(f).tutorialText, 1);
    f.world->input().push({PointerEvent::Type::Up, {270, 480}});
    // Half a second for the release to take effect: letting go must not start the pour either.
    for (int i = 0; i < 30; ++i) f.tick();
    EXPECT_TRUE(plate);
    f.tap();
    f.tick();  // the tap's frame: the pour begins and the plate goes at its end
    EXPECT_FALSE(plate);
    EXPECT_FLOAT_EQ(f.world->time().timeScale(), 1.15f) << "the tap that starts the pour speeds it up";
}

TEST(RoundSequence, ThePourTakesFiveSecondsOfScaledTimeAndTapsShortenIt) {
    // Frames are real time at 60 fps: 5 / 1.15 = 4.35 s is about 261 frames, inside 258 to 264. At
    // scale 2 throughout it would be 2.5 s, or 150 frames, the lower bound of the second case.
    const struct {
        int tapEvery;  // frames between extra taps; 0 for none
        int minFrames, maxFrames;
    } cases[] = {
        {0, 258, 264},   // 5 s at scale 1.15 is 4.35 s
        {10, 150, 200},  // the scale climbs to 2 within a second
    };
    for (const auto& c : cases) {
        test::RoundFixture f(0, false, false, 1, false);
        reachPouring(f);
        f.tap();
        int frames = 0;
        // The cap keeps a pour that never ends from hanging the test; 1000 frames then break the
        // upper bound.
        while (countEvent(f.analytics, AnalyticsEvent::Type::LevelComplete, 2) == 0 && frames < 1000) {
            f.tick();
            ++frames;
            if (c.tapEvery && frames % c.tapEvery == 0) f.tap();
        }
        EXPECT_GE(frames, c.minFrames) << "tap every " << c.tapEvery;
        EXPECT_LE(frames, c.maxFrames) << "tap every " << c.tapEvery;
        f.tick();
        EXPECT_FLOAT_EQ(f.world->time().timeScale(), 1.0f) << "back to normal speed after the pour";
    }
}

TEST(RoundSequence, GoldStillInFlightIsRemovedWhenTheHammerLeaves) {
    test::RoundFixture f(0, false, false, 1, false);
    f.tick();
    Level_1& l1 = *smasher(f);
    auto* smashing = dynamic_cast<SmashingStage*>(instanceOf<GameController>(*f.world)->stages[0].get());
    ASSERT_NE(smashing, nullptr);
    Ref<Transform> hammer = smashing->Hammer;
    Transform& goldParent = *l1.GoldParent;
    // A piece that would take far longer than the stage's exit to land.
    GameObject& piece = f.world->createObject("late gold", &goldParent);
    Ref<GameObject> ref(piece);
    director(f).nextLevel = true;
    // The hammer going inactive marks the end of the stage's exit; one more frame passes before
    // the piece is checked.
    ASSERT_TRUE(f.runUntil([&] { return !hammer->gameObject().activeSelf(); }));
    f.tick();
    EXPECT_FALSE(ref);
}

TEST(RoundSequence, AHugeFrameSkipsTheCameraTurnAndLandsOnKeyframeOne) {
    test::RoundFixture f(0, false, false, 1, false);
    f.tick();
    director(f).nextLevel = true;
    ASSERT_TRUE(f.runUntil([&] { return hammerGone(f); }));
    std::vector<Vec3> angles;
    // 2.5 s frames: the hammer's exit and the cup's arrival each take one frame.
    for (int i = 0; i < 3 && !director(f).speedAnim; ++i) {
        // One such frame covers as much time as 150 ordinary ones, so the turn has no frames in
        // which to show a halfway angle.
        f.tick(2.5f);
        angles.push_back(director(f).CamTransform->localEulerAngles());
    }
    ASSERT_TRUE(director(f).speedAnim);
    const CameraKey& smashing = director(f).cameraKey("smashing");
    const CameraKey& pouring = director(f).cameraKey("pouring");
    // Each angle must equal one of the two keys exactly; anything between them would mean the
    // camera was caught turning.
    for (const Vec3& a : angles) EXPECT_TRUE(a == smashing.rotation || a == pouring.rotation);
    EXPECT_EQ(director(f).CamTransform->localEulerAngles(), pouring.rotation);
    EXPECT_EQ(director(f).CamTransform->position(), pouring.position);
}

namespace {
// Rides on the gem-freeing controller's object to see what happens to it.
struct Level3Spy final : Behaviour {
    // These point at the test's locals because the spy dies with its object, before the results
    // are read. They are set after addComponent returns, so onCreate must not run until a later
    // frame.
    bool* registered;
    bool* started;
    void onCreate() override { *registered = instanceOf<Level_3>(world()) == gameObject().getComponent<Level_3>(); }
    void onDestroy() override { *started = gameObject().getComponent<Level_3>()->started(); }
};
}  // namespace

TEST(RoundSequence, WithoutTheFreeingStageItsControllerRegistersButNeverRunsAFrame) {
    test::RoundFixture f(0, false, false, 1, false);
    // Both begin at the value that fails, so the checks pass only if the spy's onCreate and
    // onDestroy really ran and wrote to them.
    bool registered = false, started = true;
    f.tick();
    Ref<Level_3> l3 = f.world->find("Level_3")->getComponent<Level_3>();
    Level3Spy& spy = l3->gameObject().addComponent<Level3Spy>();
    spy.registered = &registered;
    spy.started = &started;
    for (int i = 0; i < 60 * 120 && countEvent(f.analytics, AnalyticsEvent::Type::LevelStarted, 4) == 0; ++i) {
        RoundContext& d = director(f);
        // Set again on each frame, so every stage is told to end as soon as it looks at the flag.
        if (!d.ended) d.nextLevel = true;
        // The pouring wait needs a real tap as well; these two values together tell it from the
        // other stages.
        if (d.tutorialText == 1 && d.speedAnim) f.tap();
        f.tick();
    }
    EXPECT_TRUE(registered) << "the controller registers as the instance";
    EXPECT_FALSE(started) << "it never gets a frame of its own";
    EXPECT_FALSE(l3) << "and it is gone";
    // Level complete 3 is followed directly by level started 4.
    std::vector<std::string> names;
    for (const auto& e : f.analytics.events) names.push_back(std::string(e.name()) + std::to_string(e.number));
    // Guards the size() - 2 below, which would wrap round on a shorter list.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "level_complete3");
    EXPECT_EQ(names.back(), "level_started4");
}

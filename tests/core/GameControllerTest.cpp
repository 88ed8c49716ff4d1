/*
 * Builds a small world by hand and steps it frame by frame to check the round director: hints
 * shown and hidden by touch and idle time, round reports, the speed-up while pouring, and refusal
 * to start when stage parts are unset. Tests call the fixture's build first, then push pointer
 * events that take effect at the next tick. They read results from the round context, the recorded
 * analytics, the world's clock and its count of running routines. The blend function used for
 * moves is checked on its own, without a world.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/GameController.h"
#include "core/RoundContext.h"
#include "core/SaveController.h"
#include "platform/geometry/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"
#include "platform/services/Analytics.h"
#include "platform/services/Prefs.h"
#include "pouring/PouringStage.h"
#include "scene/StageTable.h"
#include "stage1/SmashingStage.h"

namespace rs {
namespace {

// A director with the first two stages (only what their first step touches),
// its round context, and a store holding `level`.
class DirectorFixture : public ::testing::Test {
protected:
    // Declared before the world, so both services are destroyed after it; the world holds plain
    // pointers to them.
    MemoryPrefs prefs;
    MemoryAnalytics analytics;
    std::unique_ptr<World> world;
    // These three point into objects the world owns and are null until build has run.
    GameController* gc = nullptr;
    RoundContext* round = nullptr;
    PouringStage* pour = nullptr;
    std::vector<std::shared_ptr<Mesh>> meshes{std::make_shared<Mesh>(), std::make_shared<Mesh>(),
                                              std::make_shared<Mesh>()};

    // A negative level stores no record at all, which is how a fresh install is set up; zero and
    // above write one before the world exists, since the save component reads it while the scene
    // is built. Without the mould the pouring stage keeps its mesh fields unset.
    void build(int level = 0, bool withMould = true) {
        if (level >= 0) prefs.set("sv", "{\"level\":" + std::to_string(level) + "}");
        world = std::make_unique<World>(Services{&prefs, &analytics});
        World& w = *world;
        w.beginBuild();
        w.createObject("SaveController").addComponent<SaveController>();
        GameObject& cam = w.createObject("Camera");
        gc = &w.createObject("GameController").addComponent<GameController>();
        round = &gc->gameObject().addComponent<RoundContext>();
        gc->round = round;
        GameObject& stages = w.createObject("Stages");
        SmashingStage& smashing = stages.addComponent<SmashingStage>();
        pour = &stages.addComponent<PouringStage>();
        giveStageItsRow(gameStages(), *findStage(gameStages(), "smashing"), smashing);
        giveStageItsRow(gameStages(), *findStage(gameStages(), "pouring"), *pour);
        // Smashing comes first, so its step is the one under way after the first tick.
        gc->stages = {smashing, *pour};
        gc->finale = &stages.addComponent<Stage>();
        for (int i = 0; i < 3; ++i) {
            GameObject& f = w.createObject("Finger_" + std::to_string(i));
            // Hints start hidden, so one seen active later was switched on by the code under test.
            f.setActive(false);
            round->Fingers.emplace_back(&f);
        }
        for (int i = 0; i < 5; ++i) {
            GameObject& t = w.createObject("Text_" + std::to_string(i));
            t.setActive(false);
            round->Tutorial_Text.emplace_back(&t);
        }
        if (withMould) {
            pour->FormMeshRenderer1 = &w.createObject("Form1").addComponent<MeshRenderer>();
            pour->FormMeshRenderer2 = &w.createObject("Form2").addComponent<MeshRenderer>();
            pour->FormMeshes = meshes;
        }
        round->CamTransform = &cam.transform();
        const std::vector<std::string> keys = cameraKeyNames(gameStages());
        // The x position equals the key's index, so a camera position tells which key was applied:
        // x = 0 is the first.
        for (size_t i = 0; i < keys.size(); ++i)
            round->cameraKeys.push_back({keys[i], {float(i), 6, -2}, {60.0f + i, 0, 0}});
        w.endBuild();
    }

    // Half a second is exact in binary, so repeated steps add up without rounding and the idle
    // timer can land on exactly 3.
    void tick(float dt = 0.5f) { world->tick(dt); }
    void down() { world->input().push({PointerEvent::Type::Down, {100, 100}}); }
    void up() { world->input().push({PointerEvent::Type::Up, {100, 100}}); }
    // Press and release go in separate frames, so one tap costs two ticks, a full second at normal
    // speed.
    void tap() {
        down();
        tick();
        up();
        tick();
    }
    bool finger(int i) const { return round->Fingers[i]->activeSelf(); }
    // Which texts are shown, as a bit mask.
    int texts() const {
        // Text i sets bit i: 1 means text 0 alone, 8 means text 3 alone, and 0 means none is
        // shown.
        int m = 0;
        for (int i = 0; i < 5; ++i)
            if (round->Tutorial_Text[i]->activeSelf()) m |= 1 << i;
        return m;
    }
};

TEST_F(DirectorFixture, FirstFrameShowsStageOneHintsAndReportsTheRound) {
    build(4);
    EXPECT_FALSE(finger(0));
    tick();
    // Visible at once, before any idle time has passed.
    EXPECT_TRUE(finger(0));
    EXPECT_EQ(texts(), 1);
    EXPECT_FALSE(round->ended);
    EXPECT_EQ(pour->FormMeshRenderer1->mesh(), meshes[1]);  // 4 % 3
    EXPECT_EQ(pour->FormMeshRenderer2->mesh(), meshes[1]);
    EXPECT_EQ(round->CamTransform->position(), (Vec3{0, 6, -2}));
    ASSERT_EQ(analytics.events.size(), 2u);
    EXPECT_EQ(analytics.events[0], (AnalyticsEvent{AnalyticsEvent::Type::LevelStarted, 1}));
    // The stored count starts from zero while rounds are reported from one, so a record of 4 is
    // reported as 5.
    EXPECT_EQ(analytics.events[1], (AnalyticsEvent{AnalyticsEvent::Type::RoundStarted, 5, -1, -1}));
    // The routine waits on the stage's flag.
    for (int i = 0; i < 20; ++i) tick();
    // Ten more seconds pass without another report, and the single routine is still waiting.
    EXPECT_EQ(analytics.events.size(), 2u);
    EXPECT_EQ(world->runningRoutines(), 1u);
}

TEST_F(DirectorFixture, FreshInstallReportsRoundOne) {
    build(-1);  // no stored record
    tick();
    ASSERT_EQ(analytics.events.size(), 2u);
    EXPECT_EQ(analytics.events[1].number, 1);
    EXPECT_EQ(pour->FormMeshRenderer1->mesh(), meshes[0]);
}

TEST_F(DirectorFixture, HintsHiddenWhileHeldAndBackOnlyAfterMoreThanThreeSeconds) {
    build();
    tick();
    down();
    // Fifteen seconds held, well beyond the idle limit, so a timer that kept running under a touch
    // would bring the hint back here.
    for (int i = 0; i < 30; ++i) {
        tick();
        ASSERT_FALSE(finger(0)) << "frame " << i;
        ASSERT_EQ(texts(), 0);
    }
    up();
    // The last held frame leaves 0.5 s on the timer; five idle frames make 3.0 s: not yet.
    for (int i = 0; i < 5; ++i) {
        tick();
        ASSERT_FALSE(finger(0)) << "idle frame " << i;
    }
    // Exactly 3.0 is not enough; the next half second makes 3.5 and passes the limit.
    EXPECT_FLOAT_EQ(round->fingerFloat, 3.0f);
    tick();
    EXPECT_TRUE(finger(0));
    EXPECT_EQ(texts(), 1);
}

TEST_F(DirectorFixture, OnlyTheCurrentFingerAndTextComeBack) {
    build();
    tick();
    // The current finger and text are set straight on the round context, so no stage has to
    // advance to them.
    round->fingerType = 2;
    round->tutorialText = 3;
    round->Fingers[1]->setActive(true);
    for (int i = 0; i < 7; ++i) tick();
    EXPECT_TRUE(finger(2));
    EXPECT_TRUE(finger(1));  // left as it was
    // Text 0 had been on since the first frame, so a mask of exactly 8 also shows that it has been
    // switched off.
    EXPECT_EQ(texts(), 1 << 3);
    // A touch hides every finger, the idle ones too.
    down();
    tick();
    EXPECT_FALSE(finger(0) || finger(1) || finger(2));
}

TEST_F(DirectorFixture, IdleTimerCountsScaledTime) {
    build();
    tick();
    down();
    tick();
    up();
    // Changed only after the held frame, so that frame still left 0.5 s on the timer at normal
    // speed. Each later frame adds 0.25 * 2 = 0.5 s.
    world->time().setTimeScale(2);
    // 0.25 s real is 0.5 s of game time: 1.5 s of real time after the last held
    // frame the timer stands at exactly 3 and the hint is back one frame later.
    for (int i = 0; i < 5; ++i) {
        world->tick(0.25f);
        ASSERT_FALSE(finger(0));
    }
    EXPECT_FLOAT_EQ(round->fingerFloat, 3.0f);
    EXPECT_FALSE(finger(0));
    world->tick(0.25f);
    EXPECT_TRUE(finger(0));
}

TEST_F(DirectorFixture, NothingMovesWhileEnded) {
    build();
    tick();
    round->ended = true;
    // No frame runs between setting the flag and this reading, so it is the value the timer has to
    // keep.
    const float timer = round->fingerFloat;
    down();
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_TRUE(finger(0));  // a touch no longer hides it
    EXPECT_EQ(texts(), 1);
    EXPECT_EQ(round->fingerFloat, timer);
}

TEST_F(DirectorFixture, TapsSpeedUpOnlyDuringThePour) {
    build();
    tick();
    // Outside the pour a tap must leave the clock alone; this is the baseline for the taps below.
    tap();
    EXPECT_EQ(world->time().timeScale(), 1.0f);

    round->speedAnim = true;
    // Each tap adds 0.15 up to a ceiling of 2: the sixth gives 1.9, and the seventh would give
    // 2.05 but stops at 2.
    const float expected[] = {1.15f, 1.3f, 1.45f, 1.6f, 1.75f, 1.9f, 2.0f, 2.0f};
    for (float e : expected) {
        down();
        tick();
        // A small tolerance, because repeated adding of 0.15 gathers rounding error.
        EXPECT_NEAR(world->time().timeScale(), e, 1e-5f);
        // Holding or lifting the finger adds nothing.
        tick();
        up();
        tick();
        EXPECT_NEAR(world->time().timeScale(), e, 1e-5f);
    }
    EXPECT_EQ(world->time().timeScale(), 2.0f);  // the seventh tap reaches 2 exactly

    // Also while the hints are off.
    round->ended = true;
    // From 0.5 a plain step would give 0.65, but the tap lands on 1: the result has a floor of
    // normal speed as well as its ceiling.
    world->time().setTimeScale(0.5f);
    tap();
    EXPECT_EQ(world->time().timeScale(), 1.0f);

    round->speedAnim = false;
    tap();
    EXPECT_EQ(world->time().timeScale(), 1.0f);
}

TEST_F(DirectorFixture, AnUnfinishedSceneLeavesTheRoundUnstarted) {
    build(0, false);
    ::testing::internal::CaptureStderr();
    tick();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // One message has to name all the unset fields together, with the number of meshes wanted.
    EXPECT_NE(err.find("FormMeshRenderer1, FormMeshRenderer2, FormMeshes (3)"), std::string::npos) << err;
    EXPECT_TRUE(analytics.events.empty());
    EXPECT_EQ(world->runningRoutines(), 0u);
    // A later frame has to get through as well with the round still unstarted.
    tick();
}

TEST_F(DirectorFixture, ASecondDirectorRemovesItself) {
    build();
    GameObject& other = world->createObject("Other");
    GameController& second = other.addComponent<GameController>();
    // The object is destroyed during the tick, so it is watched through a handle that then reads
    // as null.
    Ref<GameObject> otherRef(&other);
    down();  // a held pointer: its own hint lists are empty
    // No tick has run since build, so both directors have their first frame here, and the two
    // events below must belong to one round.
    tick();
    // Its first frame still comes before the removal, but it must not start a second round.
    ASSERT_EQ(analytics.events.size(), 2u);
    EXPECT_EQ(world->runningRoutines(), 1u);
    EXPECT_EQ(instanceOf<GameController>(*world), gc);
    // Only the address of the second director is compared; its object is already gone and must not
    // be read.
    EXPECT_NE(instanceOf<GameController>(*world), &second);
    EXPECT_FALSE(otherRef);
}

// Components are blended as plain numbers, not as angles: y goes from -128.15 down to -392.48, a
// turn of 264.33 degrees, though the short way round would be under 96.
TEST(SmoothLerp, BlendsEachComponentTheLongWay) {
    const Vec3 a{-180, -128.15f, 0}, b{-180, -392.48f, -5.7f};
    EXPECT_EQ(SmoothLerp(a, b, 0), a);
    EXPECT_EQ(SmoothLerp(a, b, 1), b);
    // A time outside 0 to 1 is held to the nearer end, so an overshooting frame cannot carry the
    // result past its target.
    EXPECT_EQ(SmoothLerp(a, b, -3), a);
    EXPECT_EQ(SmoothLerp(a, b, 7), b);
    const Vec3 mid = SmoothLerp(a, b, 0.5f);
    EXPECT_NEAR(mid.y, -260.315f, 1e-3f);
    EXPECT_NEAR(mid.z, -2.85f, 1e-5f);
    // 3t^2 - 2t^3 at 0.25 is 0.15625.
    const Vec3 q = SmoothLerp({0, 10, -4}, {1, 20, 4}, 0.25f);
    // The weight 0.15625 is applied to each span: y is 10 + 10 * 0.15625 = 11.5625 and z is -4 + 8
    // * 0.15625 = -2.75.
    EXPECT_NEAR(q.x, 0.15625f, 1e-6f);
    EXPECT_NEAR(q.y, 11.5625f, 1e-5f);
    EXPECT_NEAR(q.z, -2.75f, 1e-5f);
}

}  // namespace
}  // namespace rs

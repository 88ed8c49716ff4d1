/*
 * Plays a two-second keyframe clip on a chain of three objects, Cup, Spout and Stream, and checks
 * the poses it leaves on their transforms and active flag. The fixture fills in the clip before
 * each test; a test then starts it, ticks the world in steps of 0.1 s and compares with values
 * worked out from the keys. Since playback advances through world.tick(), a known number of ticks
 * tells whether a player is running, disabled, stopped or on an inactive object.
 */
#include <gtest/gtest.h>

#include "platform/fx/Animator.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {
namespace {

constexpr float kDt = 0.1f;  // exact in keyframe terms: poses are easy to state

using Prop = AnimationClip::Track::Property;

// A pour-like clip: the object slides and tilts, its child grows, a grandchild
// shows half-way through.
struct AnimatorFixture : ::testing::Test {
    World world;
    // Members are initialised in the order they are declared, so the world must come before its
    // objects and each parent before the child that takes its transform.
    GameObject& cup = world.createObject("Cup");
    GameObject& spout = world.createObject("Spout", &cup.transform());
    GameObject& stream = world.createObject("Stream", &spout.transform());
    Animator& anim = cup.addComponent<Animator>();

    void SetUp() override {
        anim.clip.length = 2;
        // Between its keys the position gives x = 2t and the scale 1 + t, while the tilt reaches
        // 90 degrees at t = 1 and holds. The expected numbers in the tests come from these.
        anim.clip.tracks = {
            {"", Prop::Position, {{0, {0, 0, 0}}, {2, {4, 0, 0}}}},
            {"", Prop::EulerAngles, {{0, {0, 0, 0}}, {1, {0, 0, 90}}, {2, {0, 0, 90}}}},
            {"Spout", Prop::Scale, {{0, {1, 1, 1}}, {2, {3, 3, 3}}}},
            {"Spout/Stream", Prop::Active, {{0, {0, 0, 0}}, {1, {1, 0, 0}}}},
            {"Spout/Missing", Prop::Position, {{0, {9, 9, 9}}}},  // a wrong path is skipped
        };
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) world.tick(kDt);
    }
};

TEST_F(AnimatorFixture, PoseAtAGivenTime) {
    anim.play();
    EXPECT_FALSE(stream.activeSelf()) << "time 0 pose is applied at once";
    run(5);  // t = 0.5
    EXPECT_NEAR(anim.time(), 0.5f, 1e-4f);
    EXPECT_NEAR(cup.transform().localPosition().x, 1.0f, 1e-4f);
    EXPECT_NEAR(cup.transform().localEulerAngles().z, 45.0f, 1e-3f);
    EXPECT_NEAR(spout.transform().localScale().x, 1.5f, 1e-4f);
    EXPECT_FALSE(stream.activeSelf()) << "the active flag steps, it does not blend";
    run(6);  // t = 1.1
    EXPECT_TRUE(stream.activeSelf());
    EXPECT_NEAR(cup.transform().localEulerAngles().z, 90.0f, 1e-3f);
    run(20);  // past the end: clamps to the last keys and stops
    EXPECT_FALSE(anim.isPlaying());
    EXPECT_FLOAT_EQ(anim.time(), 2.0f);
    EXPECT_NEAR(cup.transform().localPosition().x, 4.0f, 1e-4f);
    EXPECT_NEAR(spout.transform().localScale().y, 3.0f, 1e-4f);
}

TEST_F(AnimatorFixture, DisableKeepsTheLastPoseEnableContinues) {
    anim.play();
    run(5);
    anim.setEnabled(false);
    // A copy, so the check below compares with the pose at t = 0.5 and not with the live
    // transform.
    const Vec3 pose = cup.transform().localPosition();
    run(10);
    EXPECT_EQ(cup.transform().localPosition().x, pose.x) << "a disabled player holds its pose";
    EXPECT_NEAR(anim.time(), 0.5f, 1e-4f);
    // The game may move a disabled player's object freely.
    cup.transform().setLocalPosition({-1, 0, 0});
    run(2);
    EXPECT_EQ(cup.transform().localPosition().x, -1.0f);
    // Enabling goes on from the held time, and the next tick writes the clip's pose over the
    // game's: t = 0.6 gives x = 2 * 0.6 = 1.2, with nothing left of the -1.
    anim.setEnabled(true);
    run(1);
    EXPECT_NEAR(anim.time(), 0.6f, 1e-4f);
    EXPECT_NEAR(cup.transform().localPosition().x, 1.2f, 1e-4f);
}

TEST_F(AnimatorFixture, EnableStopPlayFromTheStart) {
    // The pour: enable, stop, play from the start.
    anim.play();
    run(15);
    anim.setEnabled(false);
    anim.setEnabled(true);
    // Enabling alone would let the clip run on, so it takes stop() to hold it at 1.5.
    anim.stop();
    EXPECT_FALSE(anim.isPlaying());
    run(3);
    EXPECT_NEAR(anim.time(), 1.5f, 1e-4f) << "stopped, it halts where it is";
    anim.play();
    EXPECT_EQ(anim.time(), 0.0f);
    EXPECT_NEAR(cup.transform().localPosition().x, 0.0f, 1e-5f);
    EXPECT_FALSE(stream.activeSelf());
    run(5);
    EXPECT_NEAR(cup.transform().localPosition().x, 1.0f, 1e-4f);
}

TEST_F(AnimatorFixture, LoopWrapsAndInactiveObjectsDoNotAdvance) {
    anim.clip.loop = true;
    anim.play();
    run(25);  // 2.5 s: half a lap into the second round
    EXPECT_TRUE(anim.isPlaying());
    // Time past the end carries over instead of restarting at 0: 2.5 - 2 = 0.5, hence x = 1 again.
    EXPECT_NEAR(anim.time(), 0.5f, 1e-3f);
    EXPECT_NEAR(cup.transform().localPosition().x, 1.0f, 1e-3f);
    cup.setActive(false);
    run(5);
    cup.setActive(true);
    EXPECT_NEAR(anim.time(), 0.5f, 1e-3f);
}

TEST_F(AnimatorFixture, PlayOnStart) {
    World w;
    GameObject& o = w.createObject("o");
    auto& a = o.addComponent<Animator>();
    a.clip.length = 1;
    a.clip.tracks = {{"", Prop::Position, {{0, {0, 0, 0}}, {1, {0, 2, 0}}}}};
    // Must be set before the first tick, which starts the clip at time 0 without advancing it. The
    // two ticks after that reach t = 0.2, so y = 2 * 0.2 = 0.4.
    a.playOnStart = true;
    w.tick(kDt);
    EXPECT_TRUE(a.isPlaying());
    w.tick(kDt);
    w.tick(kDt);
    EXPECT_NEAR(o.transform().localPosition().y, 0.4f, 1e-4f);

    World w2;
    auto& idle = w2.createObject("o").addComponent<Animator>();
    idle.clip = a.clip;
    w2.tick(kDt);
    EXPECT_FALSE(idle.isPlaying());
}

}  // namespace
}  // namespace rs

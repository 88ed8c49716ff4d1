#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/math/Math.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Instance.h"
#include "stage1/Stage1Fixture.h"

namespace rs {
namespace {

using test::Stage1Fixture;

// Counts the impact effects in the world; the first one to appear marks the frame in which the
// hammer lands.
int booms(Stage1Fixture& f) { return f.count("FX_Boom"); }

TEST(Level_1, StartShowsTheChosenModelAtItsSizeAndSetsTheRules) {
    Stage1Fixture f(true);
    f.tick();
    Transform& models = f.hammer->child(1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(models.child(i).gameObject().activeSelf(), i == 1);
    EXPECT_EQ(models.localScale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(f.tigelMaterial->color, f.level->TigelColors[0]);
    Physics& ph = f.world->physics();
    // Layer 8 meets neither itself nor layer 0. Rocks that have just arrived are on it for a
    // while, so they pass through other things until they change to layer 0.
    EXPECT_FALSE(ph.layersCollide(8, 8));
    EXPECT_FALSE(ph.layersCollide(0, 8));
    EXPECT_TRUE(ph.layersCollide(0, 0));
}

TEST(Level_1, ASecondControllerGoesWithoutStartingTheStage) {
    Stage1Fixture f(true);
    f.settings->RockCount = 1;
    GameObject& other = f.world->createObject("Level_1 copy");
    Level_1& copy = other.addComponent<Level_1>();
    // The copy gets the same references as the first controller, so it could run the stage if it
    // were let. A single rock afterwards shows that only one controller spawned its batch.
    copy.RockParticlesParent = f.level->RockParticlesParent;
    copy.Hammer = f.hammer;
    copy.TigelMaterial = f.tigelMaterial;
    copy.TigelColors = f.level->TigelColors;
    Ref<GameObject> ref(other);
    f.tick();
    EXPECT_FALSE(ref);
    EXPECT_EQ(instanceOf<Level_1>(*f.world), f.level);
    EXPECT_EQ(f.count("Rock"), 1);
}

TEST(Level_1, ReleaseWithChargeZeroStillStrikes) {
    Stage1Fixture f(true);
    f.tick();
    // A tap whose held frame took no time: the release comes with charge 0.
    f.down({270, 400});
    f.tick(1, 0);
    EXPECT_FLOAT_EQ(f.level->charge(), 0);
    f.up({270, 400});
    f.tick();
    EXPECT_TRUE(f.level->striking());
    EXPECT_EQ(f.level->shootNum, 1);
    EXPECT_FLOAT_EQ(f.level->strikeCharge, 0);
    EXPECT_FLOAT_EQ(f.level->timer, 0) << "the timer starts with the next frame";
    EXPECT_FALSE(f.hammerCollider->enabled());

    f.tick();  // infinite parameter: straight to the end angle, head box on
    EXPECT_FLOAT_EQ(f.hammer->localEulerAngles().x, 270);
    EXPECT_TRUE(f.hammerCollider->enabled());
    EXPECT_FLOAT_EQ(f.cam->fieldOfView, 60);
    EXPECT_FLOAT_EQ(f.level->timer, Stage1Fixture::kDt);
    EXPECT_EQ(booms(f), 0);

    f.tick();  // the impact
    EXPECT_TRUE(f.level->returning());
    ASSERT_EQ(booms(f), 1);
    Transform& boom = f.level->RockParticlesParent->child(0);
    EXPECT_FLOAT_EQ(boom.gameObject().getComponent<FX_Boom>()->scale, 0);
    EXPECT_FLOAT_EQ(boom.position().y, 1.508f);
    ASSERT_EQ(f.haptics.played.size(), 1u);
    EXPECT_EQ(f.haptics.played[0], Haptics::Kind::Light);
    // A shake of no length ends in the frame it starts, the camera back at rest.
    EXPECT_FALSE(f.level->shaking());
    const Vec3 c = f.cam->transform().position();
    EXPECT_FLOAT_EQ(c.x, f.hammer->position().x * 0.15f);
    EXPECT_FLOAT_EQ(c.y, Level_1::kCameraHeight);
    EXPECT_FLOAT_EQ(c.z, -2);
}

// With no charge and no elapsed time the swing parameter is 0 / 0. Unless that case is caught, a
// NaN would spread to the hammer angle and the field of view, and later frames could not get rid
// of it.
TEST(Level_1, AZeroChargeStrikeInAFrameOfNoTimeStaysFinite) {
    Stage1Fixture f(true);
    f.tick();
    f.down({270, 400});
    f.tick(1, 0);
    f.up({270, 400});
    f.tick(1, 0);
    ASSERT_TRUE(f.level->striking());
    for (int i = 0; i < 3; ++i) {
        f.tick(1, 0);  // 0 of 0 charge: the hammer goes straight to the end angle
        EXPECT_FLOAT_EQ(f.hammer->localEulerAngles().x, 270);
        EXPECT_FLOAT_EQ(f.cam->fieldOfView, 60);
    }
    f.tick(2);  // the strike's last frame, then the impact
    EXPECT_TRUE(f.level->returning());
    EXPECT_TRUE(std::isfinite(f.hammer->localEulerAngles().x));
}

TEST(Level_1, WindUpFollowsTheFingerAndTheImpactLandsInOneFrame) {
    Stage1Fixture f(true);
    f.tick();
    const Vec3 start = f.hammer->position();
    f.down({200, 300});
    f.tick();
    // A quarter of the screen width is one unit: right is +x, up is +z.
    f.move({200 + 67.5f, 300 + 33.75f});
    // With the tick before the move this makes 60 held frames, which at 0.85 / 60 each give a
    // charge of 0.85. The 67.5 and 33.75 pixels are a half and a quarter of the 135 that make one
    // unit.
    f.tick(59);
    const Vec3 h = f.hammer->position();
    EXPECT_NEAR(h.x, start.x + 0.5f, 1e-4f);
    EXPECT_NEAR(h.z, start.z + 0.25f, 1e-4f);
    EXPECT_FLOAT_EQ(h.y, 1.843f);
    EXPECT_EQ(f.aim->position(), (Vec3{h.x, 1.528338f, h.z + 1.3f}));
    const float charge = f.level->charge();
    EXPECT_NEAR(charge, 0.85f, 1e-3f);
    // Winding up turns the hammer back from 225 degrees towards 135, along a curve and not evenly,
    // while the view widens evenly from 60 to 65: about 64.25 at this charge.
    EXPECT_NEAR(f.hammer->localEulerAngles().x, 225 - 90 * halfSmoothTo(0, 1, charge), 1e-3f);
    EXPECT_NEAR(f.cam->fieldOfView, lerp(60, 65, charge), 1e-3f);
    EXPECT_NEAR(f.cam->transform().position().x, h.x * 0.15f, 1e-5f);
    EXPECT_FALSE(f.hammerCollider->enabled());

    // Far drags stop at the edges of the surface.
    f.move({2000, 3000});
    f.tick();
    EXPECT_FLOAT_EQ(f.hammer->position().x, 1.3f);
    EXPECT_FLOAT_EQ(f.hammer->position().z, 0.24f);

    // Read before the finger lifts, because the release frame adds no more charge; swing time and
    // shake length both derive from this value.
    const float released = f.level->charge();
    f.up({2000, 3000});
    f.tick();
    EXPECT_EQ(f.level->hammerVal, 2) << "0.7 < charge <= 1";
    EXPECT_FLOAT_EQ(f.hammerCollider->size().y, 1.3f * 0.5f);
    EXPECT_FLOAT_EQ(f.hammerCollider->size().x, 0.7f);
    EXPECT_NEAR(f.level->shakeDuration(), released * 0.45f, 1e-6f);

    // The swing lasts charge / 10 s; everything of the impact comes in the same frame.
    int frames = 0;
    while (booms(f) == 0 && frames < 30) {
        EXPECT_TRUE(f.haptics.played.empty());
        EXPECT_FALSE(f.level->shaking());
        f.tick();
        ++frames;
    }
    // Worked through: 61 held frames give a charge of about 0.864, so the swing takes 0.0864 s, or
    // 5.2 frames. The sixth frame reaches the end angle and the seventh brings the impact:
    // floor(5.2) + 2 = 7.
    EXPECT_EQ(frames, static_cast<int>(std::floor(released / 10 / Stage1Fixture::kDt)) + 2);
    EXPECT_EQ(f.haptics.played, std::vector<Haptics::Kind>{Haptics::Kind::Heavy});
    EXPECT_TRUE(f.level->shaking());
    EXPECT_FLOAT_EQ(f.hammer->localEulerAngles().x, 270);
    EXPECT_TRUE(f.hammerCollider->enabled());
    const Vec3 strike = f.strikePoint->position();
    const Vec3 boom = f.level->RockParticlesParent->child(0).position();
    EXPECT_FLOAT_EQ(boom.x, strike.x);
    EXPECT_FLOAT_EQ(boom.z, strike.z);

    // Return in 1/6 s, the shake settles the camera back at rest.
    f.tick(12);
    EXPECT_FALSE(f.level->returning());
    EXPECT_FLOAT_EQ(f.hammer->localEulerAngles().x, 225);
    // The shake lasts about 0.39 s, some 23 frames, so it outlives the hammer's return and is over
    // by this point.
    f.tick(20);
    EXPECT_FALSE(f.level->shaking());
    EXPECT_FLOAT_EQ(f.cam->transform().position().z, -2);
    EXPECT_TRUE(f.hammerCollider->enabled()) << "on until the next touch";
}

// A wound-up swing whose touch the system takes away (the screen turned) does
// not strike, then or when the next touch comes; the hammer is back at rest.
TEST(Level_1, ACancelledTouchCallsTheSwingOff) {
    Stage1Fixture f(true);
    f.tick();
    f.down({200, 300});
    f.tick();
    f.move({260, 340});
    f.tick(40);
    ASSERT_GT(f.level->charge(), 0.4f);
    f.cancel({260, 340});
    f.tick(60);
    EXPECT_EQ(booms(f), 0);
    EXPECT_TRUE(f.haptics.played.empty());
    EXPECT_FLOAT_EQ(f.hammer->localEulerAngles().x, 225);
    EXPECT_FLOAT_EQ(f.cam->fieldOfView, 60);
    // The next touch starts from nothing and strikes once, when released.
    f.down({200, 300});
    f.tick();
    EXPECT_LT(f.level->charge(), 0.02f);
    f.tick(10);
    f.up({200, 300});
    f.tick(30);
    EXPECT_EQ(booms(f), 1);
}

TEST(Level_1, StrengthClassIsTheFirstThresholdNotBelowTheCharge) {
    struct Case {
        std::vector<float> thresholds;
        int holdFrames;  // charge 0.85 / 60 a frame
        int hammerVal;
    };
    // The holds give charges of about 0.14, 0.43, 0.99, 0.57 and 0.28. For example, 0.43 is above
    // 0.35 but not above 0.7, so its class is 1; 0.57 exceeds both 0.2 and 0.3 and falls back to
    // class 0.
    const Case cases[] = {
        {{0.35f, 0.7f, 1}, 10, 0}, {{0.35f, 0.7f, 1}, 30, 1},
        {{0.35f, 0.7f, 1}, 70, 2}, {{0.2f, 0.3f}, 40, 0},  // above every threshold: the weakest
        {{0.2f, 0.3f}, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holdFrames);
        Stage1Fixture f(true);
        f.settings->ForceValues = c.thresholds;
        f.tick();
        f.down({100, 100});
        f.tick(c.holdFrames);
        f.up({100, 100});
        f.tick();
        EXPECT_EQ(f.level->hammerVal, c.hammerVal);
    }
}

// The hammer must ignore the finger until it is idle again, then take the finger's current place
// as the new origin. Measuring from where the finger went down would throw the hammer sideways by
// the 50 pixels moved in between.
TEST(Level_1, TouchBegunDuringTheStrikeIsTakenUpWhenTheHammerIsBack) {
    Stage1Fixture f(true);
    f.tick();
    f.down({270, 400});
    f.tick(30);
    f.up({270, 400});
    f.tick();
    ASSERT_TRUE(f.level->striking());
    const Vec3 before = f.hammer->position();
    // A new finger goes down mid-swing and moves while the hammer returns.
    f.down({100, 200});
    f.tick();
    f.move({150, 260});
    int frames = 0;
    while ((f.level->striking() || f.level->returning()) && frames < 60) {
        EXPECT_EQ(f.hammer->position(), before);
        EXPECT_FALSE(f.level->newIterationStated);
        f.tick();
        ++frames;
    }
    f.tick();  // the first idle frame: taken up by the hold check from where the finger is
    EXPECT_TRUE(f.level->newIterationStated);
    EXPECT_FALSE(f.hammerCollider->enabled());
    EXPECT_EQ(f.hammer->position(), before) << "no jump";
    // 135 pixels are one unit, counted from the point where the touch was taken up.
    f.move({150 + 135, 260});
    f.tick();
    EXPECT_NEAR(f.hammer->position().x, before.x + 1, 1e-4f);
}

// Once level_1_passed is set, a full press, drag and release must leave the hammer, the strike
// count and the striking state untouched.
TEST(Level_1, TouchesStopOnceTheStageIsPassed) {
    Stage1Fixture f(true);
    f.tick();
    f.level->level_1_passed = true;
    const Vec3 before = f.hammer->position();
    f.down({100, 100});
    f.tick(10);
    f.move({300, 300});
    f.tick(10);
    f.up({300, 300});
    f.tick(10);
    EXPECT_EQ(f.level->shootNum, 0);
    EXPECT_EQ(f.hammer->position(), before);
    EXPECT_FALSE(f.level->striking());
}

TEST(Level_1, RocksComeInABatchThenOneEveryFewStrikes) {
    Stage1Fixture f(true);
    f.settings->RockCount = 3;
    f.tick();
    EXPECT_EQ(f.count("Rock"), 1) << "the first at once";
    f.tick(12);
    EXPECT_EQ(f.count("Rock"), 2);
    f.tick(12);
    EXPECT_EQ(f.count("Rock"), 3);
    for (Transform* c : f.level->RockParticlesParent->children()) {
        EXPECT_FALSE(c->gameObject().getComponent<Rock>()->isNew);
        EXPECT_LE(std::fabs(c->position().x), 0.67f);
        EXPECT_LE(std::fabs(c->position().z), 0.67f);
    }
    f.tick(12);  // the batch's last wait: from here on the spawner counts strikes
    int strikes = 0;
    while (f.count("Rock") == 3 && strikes < 10) {
        // One whole weak strike: three held frames give a charge of about 0.04, and twenty frames
        // are enough for release, swing, impact and return, so the next pass starts with an idle
        // hammer.
        f.down({100, 100});
        f.tick(3);
        f.up({100, 100});
        f.tick(20);
        ++strikes;
    }
    EXPECT_GE(strikes, 3);
    EXPECT_LE(strikes, 5);
    // Children are walked in order, so the last match is the newest rock. Only rocks that come
    // after the opening batch carry isNew.
    Rock* last = nullptr;
    for (Transform* c : f.level->RockParticlesParent->children())
        if (c->gameObject().name() == "Rock") last = c->gameObject().getComponent<Rock>();
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isNew);
}

TEST(Level_1, MissedStrikesFillTheTableOnlyUpToItsBound) {
    Stage1Fixture f(true);
    f.settings->RockCount = 2;
    f.level->MaxRockPieces = 5;
    // Long enough for both rocks of the opening batch to arrive before strikes begin.
    f.tick(30);
    ASSERT_EQ(f.count("Rock"), 2);
    // A loose chunk counts as a stone on the table too.
    f.piece(1);
    int most = 0;
    for (int strike = 0; strike < 40; ++strike) {
        f.down({100, 100});
        f.tick(3);
        f.up({100, 100});
        f.tick(20);
        int stones = 0;
        // Stones already marked for destruction are still children until they go, so they are left
        // out of the count.
        for (Transform* c : f.level->RockParticlesParent->children())
            if (c->gameObject().getComponent<Rock>() && !c->gameObject().destroyPending()) ++stones;
        ASSERT_LE(stones, 5) << "strike " << strike;
        most = std::max(most, stones);
    }
    // Two opening rocks and the loose chunk make three, so the bound of 5 leaves room for two
    // more: four objects named Rock in the end, however many strikes follow.
    EXPECT_EQ(most, 5) << "rocks came until the table was full";
    EXPECT_EQ(f.count("Rock"), 4);
}

TEST(Level_1, EveryImpactKicksAllDebrisUpward) {
    Stage1Fixture f(true);
    f.tick();
    std::vector<Ref<RigidBody>> bodies;
    for (int i = 0; i < 3; ++i) {
        GameObject& d = f.world->instantiate("Debris", f.level->RockParticlesParent.get());
        d.transform().setPosition({-1.0f + static_cast<float>(i), 3, 0.5f});
        // With gravity off, and the pieces hung at a height of 3, upward speed can come only from
        // the impact.
        d.getComponent<RigidBody>()->setUseGravity(false);
        f.level->rockParticleList.emplace_back(d.getComponent<RigidBody>());
        bodies.emplace_back(d.getComponent<RigidBody>());
    }
    f.level->rockParticleList.emplace_back();  // a piece that has gone is passed over
    f.down({100, 100});
    f.tick(40);
    f.up({100, 100});
    while (f.count("FX_Boom") == 0) f.tick();
    f.tick(2);
    for (const Ref<RigidBody>& b : bodies) EXPECT_GT(b->velocity().y, 0.5f);
}

}  // namespace
}  // namespace rs

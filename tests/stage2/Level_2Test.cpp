#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/fx/ParticleEmitter.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "scene/meshes/RingMeshes.h"
#include "stage2/Stage2Fixture.h"

namespace rs::test {
namespace {

using Level_2Hold = Stage2Fixture;
using Level_2Drag = Stage2Fixture;
using Level_2Stage = Stage2Fixture;

TEST_F(Level_2Hold, DescendsAt08ThenCutsAt005WithoutOverheating) {
    build(false);
    begin();
    tick();  // first frame: setup
    EXPECT_FLOAT_EQ(y(), rest());
    press();
    tick(30);
    EXPECT_NEAR(y(), rest() - 0.8f * 30 * kDt, 1e-4f);
    EXPECT_NEAR(l2->heat(), 0, 1e-6f);
    EXPECT_LT(l2->InstrumentMaterial->emission.r, 1e-3f) << "a cool bit does not glow";

    descend();
    const float start = y();
    const float progressStart = l2->progress;
    tick(120);  // 2 s of cutting
    EXPECT_NEAR(start - y(), 0.05f * 2, 0.002f);
    EXPECT_NEAR(l2->progress - progressStart, 0.1f / (metal() - through()), 0.01f);
    EXPECT_NEAR(l2->heat(), 0.6f, 0.02f);
    tick(180);  // heat stays at 1: hold control never locks the drill
    EXPECT_FLOAT_EQ(l2->heat(), 1);
    EXPECT_FALSE(l2->overheated());
    EXPECT_TRUE(l2->acceptsInput());
    EXPECT_LT(y(), start - 0.2f);
    // Full heat: the bit glows, not just tinted.
    EXPECT_GT(l2->InstrumentMaterial->emission.r, 0.8f);
    EXPECT_GT(l2->InstrumentMaterial->emission.r, 2 * l2->InstrumentMaterial->emission.g);
    // Full heat: the bit wears the hot colour, the smoke runs at 90 a second.
    EXPECT_FLOAT_EQ(l2->InstrumentMaterial->color.r, 1.0f);
    EXPECT_FLOAT_EQ(l2->InstrumentMaterial->color.g, 0.3f);
    for (const auto& s : l2->FX_Smoke) EXPECT_FLOAT_EQ(s->rate, 90);
    // The sound has swelled to its top.
    EXPECT_NEAR(l2->DrillSound->volume(), 0.4f, 1e-5f);
}

TEST_F(Level_2Drag, OverheatsAfterAbout333sOfCuttingThenLocksFor2s) {
    build(true);
    begin();
    tick();
    press();
    tick();
    // Above the metal one unit is an eighth of the screen: 120 px here.
    moveBy(-60);
    tick();
    EXPECT_NEAR(y(), rest() - 0.5f, 1e-4f);
    moveBy(-(rest() - metal() - 0.5f) * 120 - 1);
    tick();
    ASSERT_LE(y(), l2->depth() + 1e-4f);

    // Cutting: one unit per screen height; a pixel a frame keeps it cutting.
    int frames = 0;
    while (!l2->overheated() && frames < 400) {
        moveBy(-1);
        tick();
        ++frames;
    }
    EXPECT_NEAR(frames * kDt, 1.0f / 0.3f, 0.05f);
    EXPECT_LT(l2->progress, 1);
    const float lockedAt = y();

    // Locked: the finger moves, the drill rises and cools from hot to cold.
    Color seen = l2->InstrumentMaterial->color;
    EXPECT_GT(seen.g, 0.3f - 1e-3f);
    EXPECT_LT(seen.g, 0.32f);
    int locked = 0;
    while (l2->overheated() && locked < 400) {
        moveBy(-3);
        tick();
        ++locked;
        EXPECT_EQ(l2->acceptsInput(), !l2->overheated());
        EXPECT_GE(l2->InstrumentMaterial->color.g, seen.g - 1e-5f);
        seen = l2->InstrumentMaterial->color;
    }
    EXPECT_NEAR(locked * kDt, 2.0f, 2 * kDt);
    EXPECT_GT(y(), lockedAt);
    EXPECT_TRUE(l2->acceptsInput());
    EXPECT_FLOAT_EQ(l2->heat(), 0);
    EXPECT_NEAR(l2->InstrumentMaterial->color.g, 0.6f, 1e-5f);
    // The finger still on the screen does not jerk the drill when control returns.
    const float after = y();
    tick();
    EXPECT_NEAR(y(), after, 1e-5f);
}

TEST_F(Level_2Drag, ResumedStillFingerHeatsOnTheMetalWithoutDrilling) {
    build(true);
    begin();
    tick();
    press();
    tick();
    moveBy(-(rest() - metal()) * 120 - 20);  // well into the metal
    tick();
    const float p = l2->progress;
    const float h = l2->heat();
    tick(30);  // the finger rests
    EXPECT_FLOAT_EQ(l2->progress, p);
    EXPECT_NEAR(l2->heat() - h, 0.3f * 30 * kDt, 1e-3f);
}

TEST_F(Level_2Stage, PullingUpNeverUndoesProgressAndTheDrillStaysInItsRange) {
    build(true);
    begin();
    tick();
    press();
    tick();
    moveBy(-(rest() - metal()) * 120 - 5);
    tick();
    const float p = l2->progress;
    const Vec3 holeScale = l2->Hole->localScale();
    ASSERT_GT(p, 0);
    EXPECT_NEAR(holeScale.y, 1 - p, 1e-5f);
    for (float dy : {30.0f, 300.0f, 5000.0f, -20.0f, 4000.0f}) {
        moveBy(dy);
        tick();
        EXPECT_FLOAT_EQ(l2->progress, p);
        EXPECT_FLOAT_EQ(l2->Hole->localScale().y, holeScale.y);
        EXPECT_LE(y(), rest());
    }
    EXPECT_FLOAT_EQ(y(), rest());
    release();
    tick(60);
    EXPECT_FLOAT_EQ(l2->progress, p);
    // A huge push down stops at -3.5 and goes through.
    press();
    tick();
    moveBy(-100000);
    tick();
    EXPECT_FLOAT_EQ(y(), -3.5f);
    EXPECT_FLOAT_EQ(l2->progress, 1);
}

TEST_F(Level_2Stage, BreakthroughSignalsOnceStopsTheSoundAndPlungesForOneSecond) {
    build(false);
    begin();
    tick();
    press();
    int frames = 0;
    while (l2->progress < 1 && frames < 2000) {
        EXPECT_FALSE(round->nextLevel);
        EXPECT_EQ(count("drillEnd"), 0);
        tick();
        ++frames;
    }
    ASSERT_FLOAT_EQ(l2->progress, 1);
    // The breakthrough frame.
    EXPECT_TRUE(round->nextLevel);
    EXPECT_TRUE(l2->level_2_ended);
    EXPECT_EQ(count("drillEnd"), 1);
    EXPECT_FALSE(l2->Hole->gameObject().activeSelf());
    EXPECT_FALSE(l2->DrillSound->isPlaying());
    EXPECT_FALSE(l2->mechanicType);
    EXPECT_TRUE(l2->breakingThrough());
    EXPECT_FALSE(l2->FX_Sparks->gameObject().activeSelf());

    // Let go at once: the plunge goes on by itself at 12 a second down to -3.5.
    release();
    l2->DrillSound->setVolume(0.123f);
    const int shavings = l2->RingParticles->childCount();
    const float y0 = y();
    // The cue's object lives as long as its clip; a second cue would bring it back.
    int cues = 1;
    int lastCount = 1;
    auto watchCue = [&] {
        const int n = count("drillEnd");
        if (n > lastCount) ++cues;
        lastCount = n;
    };
    tick();
    watchCue();
    EXPECT_NEAR(y(), std::max(-3.5f, y0 - 12 * kDt), 1e-4f);
    for (int i = 0; i < 58; ++i) {
        tick();
        watchCue();
        EXPECT_TRUE(l2->acceptsInput());
        EXPECT_GE(y(), -3.5f);
        EXPECT_FALSE(l2->FX_Sparks->gameObject().activeSelf());
    }
    EXPECT_FLOAT_EQ(y(), -3.5f);
    tick(2);
    EXPECT_FALSE(l2->acceptsInput());
    EXPECT_FLOAT_EQ(l2->DrillSound->volume(), 0.123f) << "the volume is no longer driven";
    EXPECT_LE(l2->RingParticles->childCount(), shavings) << "no shavings after the breakthrough";

    // Done: touches do nothing, the drill rests at the top.
    press();
    for (int i = 0; i < 120; ++i) {
        tick();
        watchCue();
    }
    EXPECT_FLOAT_EQ(y(), rest());
    EXPECT_FLOAT_EQ(l2->progress, 1);
    EXPECT_EQ(cues, 1) << "the cue plays once";
    EXPECT_EQ(lastCount, 0);
}

TEST_F(Level_2Drag, OverheatingInTheBreakthroughFrameKeepsTheDrillLockedForGood) {
    build(true);
    begin();
    tick();
    press();
    tick();
    moveBy(-(rest() - metal()) * 120 - 1);
    tick();
    ASSERT_LE(y(), l2->depth() + 1e-4f);
    // Cut a pixel a frame until the next frame of cutting would reach full heat.
    int frames = 0;
    while (l2->heat() + 0.3f * kDt < 1 && frames < 400) {
        moveBy(-1);
        tick();
        ++frames;
    }
    ASSERT_FALSE(l2->overheated());
    ASSERT_LT(l2->progress, 1);
    // One huge push: the heat reaches 1 in the frame the hole goes through.
    moveBy(-100000);
    tick();
    ASSERT_FLOAT_EQ(l2->progress, 1);
    ASSERT_TRUE(l2->overheated());
    ASSERT_TRUE(l2->breakingThrough());
    ASSERT_TRUE(round->nextLevel);
    // The round takes the flag and, 2 s later, removes the drill sound's object.
    round->nextLevel = false;
    Ref<GameObject> soundObject(&l2->DrillSound->gameObject());
    int cues = 0, lastCount = 1;
    for (int i = 0; i < 6 * 60; ++i) {
        if (i == 2 * 60) world->destroy(*soundObject);
        moveBy(-3);  // the finger keeps pushing down
        tick();
        EXPECT_FALSE(round->nextLevel) << "frame " << i;
        EXPECT_FALSE(l2->acceptsInput()) << "frame " << i;
        const int n = count("drillEnd");
        if (n > lastCount) ++cues;
        lastCount = n;
    }
    EXPECT_FALSE(soundObject);
    EXPECT_EQ(cues, 0) << "the cue played once, in the breakthrough frame";
    EXPECT_FALSE(l2->overheated());
    EXPECT_FLOAT_EQ(y(), rest()) << "the drill rose to rest and stays there";
    release();
    tick(60);
    EXPECT_FLOAT_EQ(y(), rest());
}

TEST_F(Level_2Drag, ADrillHeldJustAboveTheBottomThrowsNoMoreThanTheBoundOfShavings) {
    holdThrowingShavings();
    ASSERT_GT(y(), l2->depth());
    ASSERT_LT(y() - 0.17f, l2->depth());
    auto live = [&] {
        int n = 0;
        for (Transform* c : l2->RingParticles->children())
            if (!c->gameObject().destroyPending()) ++n;
        return n;
    };
    // Counted by handle: a shaving thrown again after its removal has a new
    // handle (the old one reads as null), so it counts as a new shaving.
    int made = 0;
    std::vector<Ref<GameObject>> seen;
    for (int i = 0; i < 20 * 60; ++i) {
        tick();
        ASSERT_LE(live(), 40) << "frame " << i;
        for (Transform* c : l2->RingParticles->children()) {
            Ref<GameObject> r(&c->gameObject());
            if (std::find(seen.begin(), seen.end(), r) == seen.end()) {
                seen.push_back(r);
                ++made;
            }
        }
    }
    EXPECT_GT(made, 200) << "the drill kept throwing shavings";
    EXPECT_GE(live(), 30) << "the tray stays near full while the drill runs";
}

// Before its push a shaving stands still: a full tray must not take back one
// of the batch it is throwing as "lying still", but make room with one that flew.
TEST_F(Level_2Drag, AFullTrayKeepsEveryShavingOfTheBatchItThrows) {
    holdThrowingShavings();
    tick(120);  // the tray is full by now
    std::vector<Ref<GameObject>> seen;
    for (Transform* c : l2->RingParticles->children()) seen.emplace_back(&c->gameObject());
    int batches = 0;
    for (int i = 0; i < 3 * 60; ++i) {
        tick();
        int fresh = 0;
        for (Transform* c : l2->RingParticles->children()) {
            Ref<GameObject> r(&c->gameObject());
            if (std::find(seen.begin(), seen.end(), r) != seen.end()) continue;
            seen.push_back(r);
            ++fresh;
        }
        if (fresh == 0) continue;
        ++batches;
        EXPECT_EQ(fresh, 10) << "frame " << i << ": the whole batch flies";
    }
    EXPECT_GT(batches, 30);
}

// A buzz as the bit first bites, then one at each quarter of the heat on its
// way up (the last, at full heat, the strongest) and none in between: not a
// pulse every fifth of a second for the whole stage. A drill that cooled is
// felt heating again.
TEST_F(Level_2Stage, BuzzesAsTheBitBitesAndAtEachStepOfTheHeat) {
    build(false);  // held down, the drill goes in by itself and keeps cutting
    begin();
    tick();
    press();
    // One frame of 1/16 s with the finger held.
    auto step = [&](float, float dt = 0.0625f) { tick(1, dt); };
    struct Buzz {
        int heatStep;  // the quarter of the heat reached, -1 for the first bite
        Haptics::Kind kind;
        bool operator==(const Buzz&) const = default;
    };
    std::vector<Buzz> felt;
    bool bit = false;
    for (int i = 0; i < 160 && l2->progress < 1 && felt.size() < 5; ++i) {
        const size_t before = haptics.played.size();
        const float p = l2->progress;
        step(-1);
        if (haptics.played.size() == before) continue;
        ASSERT_EQ(haptics.played.size(), before + 1);
        felt.push_back({bit ? static_cast<int>(l2->heat() * 4) : -1, haptics.played.back()});
        if (!bit) {
            EXPECT_GT(l2->progress, p) << "the first buzz as the bit bites";
        }
        bit = true;
    }
    using K = Haptics::Kind;
    const std::vector<Buzz> expected = {{-1, K::Heavy}, {1, K::Medium}, {2, K::Medium}, {3, K::Medium}, {4, K::Heavy}};
    ASSERT_EQ(felt.size(), expected.size());
    for (size_t i = 0; i < felt.size(); ++i) {
        EXPECT_EQ(felt[i].heatStep, expected[i].heatStep) << i;
        EXPECT_EQ(felt[i].kind, expected[i].kind) << i;
    }

    // Lifted, it cools; back in the metal it is felt heating again.
    const size_t held = haptics.played.size();
    release();
    tick(60, 0.0625f);
    ASSERT_LT(l2->heat(), 0.25f);
    press();
    tick();
    for (int i = 0; i < 200 && haptics.played.size() == held && l2->progress < 1; ++i) step(0);
    EXPECT_GT(haptics.played.size(), held);
}

TEST_F(Level_2Stage, SmokeStandsOnACircleAroundTheHoleCentre) {
    build(false);
    begin();
    tick();
    ASSERT_EQ(l2->FX_Smoke.size(), 6u);
    const Transform& centre = l2->Hole->child(0);
    for (size_t i = 0; i < 6; ++i) {
        const ParticleEmitter& e = *l2->FX_Smoke[i];
        EXPECT_EQ(e.rate, 0);
        const Transform& copy = *e.transform().parent();
        EXPECT_EQ(copy.parent(), &centre);
        EXPECT_NEAR(copy.localEulerAngles().y, 60.0f * static_cast<float>(i), 1e-4f);
        EXPECT_NEAR(distance(e.transform().position(), centre.position()), 0.13f, 1e-4f);
    }
}

TEST_F(Level_2Stage, SmokeCountZeroMakesNoEmittersAndTheStageStillRuns) {
    build(false);
    l2->smokeCount = 0;
    begin();
    tick();
    EXPECT_TRUE(l2->FX_Smoke.empty());
    EXPECT_EQ(count("FX_Smoke_Parent"), 0);
    press();
    tick(240);
    EXPECT_GT(l2->heat(), 0.25f);
    EXPECT_GT(l2->InstrumentMaterial->color.g, 0.3f);
    EXPECT_LT(l2->InstrumentMaterial->color.g, 0.6f);
}

TEST_F(Level_2Stage, FirstFramePicksTheHoleOfThisRoundsForm) {
    for (int level : {0, 1, 2, 3, 5}) {
        build(false, level);
        const Transform* forms = l2->Hole->parent()->parent();
        begin();
        tick();
        EXPECT_EQ(l2->Hole.get(), &forms->child(level % 3).child(0)) << "level " << level;
        EXPECT_EQ(l2->FX_Smoke[0]->transform().parent()->parent(), &l2->Hole->child(0));
    }
}

TEST_F(Level_2Stage, SparksSitAtTheDrillingPointOnlyWhileCuttingHot) {
    build(false);
    begin();
    tick();
    press();
    descend();
    tick();
    EXPECT_FALSE(l2->FX_Sparks->gameObject().activeSelf()) << "cold";
    while (l2->heat() <= 0.25f) tick();
    tick();
    EXPECT_TRUE(l2->FX_Sparks->gameObject().activeSelf());
    EXPECT_NEAR(distance(l2->FX_Sparks->position(), l2->Hole->child(1).position()), 0, 1e-5f);
    EXPECT_GT(l2->RingParticles->childCount(), 0);
    release();
    tick();
    EXPECT_FALSE(l2->FX_Sparks->gameObject().activeSelf());
}

TEST_F(Level_2Stage, BitSpinsAboutItsUprightAxisAndItsTipMeetsTheHole) {
    build(false);
    begin();
    tick();
    Transform& bit = l2->Instrument->child(0);
    const Vec3 axis = bit.transformDirection({0, 0, -1});
    const Vec3 down = l2->Instrument->transformDirection({0, -1, 0});
    EXPECT_NEAR(dot(axis, down), 1, 1e-4f) << "the tip points along the drill's way down";

    // At the working heights the tip sits on the metal and at the bottom of the hole.
    auto tipAt = [&](float h) {
        l2->Instrument->setLocalPosition({0, h, 0});
        return bit.transformPoint({0, 0, -RingMeshes::kBitLength});
    };
    EXPECT_NEAR(distance(tipAt(metal()), l2->Hole->child(1).position()), 0, 0.01f);
    EXPECT_NEAR(distance(tipAt(through()), l2->Hole->position()), 0, 0.01f);
    l2->Instrument->setLocalPosition({0, rest(), 0});

    press();
    tick(30);  // a quarter second spins it up fully
    EXPECT_FLOAT_EQ(l2->spin(), 1);
    const Quat before = bit.localRotation();
    tick();
    EXPECT_NEAR(angleBetween(before, bit.localRotation()), 1000 * kDt, 0.05f);
    EXPECT_NEAR(dot(bit.transformDirection({0, 0, -1}), down), 1, 1e-4f);
    release();
    tick(60);
    EXPECT_NEAR(l2->spin(), 0.5f, 0.01f);
}

}  // namespace
}  // namespace rs::test

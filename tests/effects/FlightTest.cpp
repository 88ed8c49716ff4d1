/*
 * Checks the flights of gold pieces into the crucible and of a ruby onto its plate, frame by frame
 * on the Stage1Fixture world. Gold rises, hovers, flies to the mouth, sinks and rests, and then
 * calls its landed callback, which raises the level's fill. The ruby rises, hovers, glides and
 * becomes a child of the plate. Positions and the fill target are read after each tick to find
 * when each stage begins.
 */
#include <gtest/gtest.h>

#include <vector>

#include "stage1/Stage1Fixture.h"

namespace rs {
namespace {

using test::Stage1Fixture;

// Gold pieces of one batch: made the way a break makes them, then flown.
struct GoldBatch : Stage1Fixture {
    std::vector<Ref<GameObject>> pieces;
    explicit GoldBatch(int n) : Stage1Fixture(false) {
        // Each landing adds 0.01 to the fill, so the number of landed pieces can be read off the
        // fill target.
        settings->goldValue = 0.01f;
        tick();
        for (int i = 0; i < n; ++i) {
            GameObject& g = world->instantiate("GoldPiece", level->GoldParent.get());
            g.transform().setPosition({0.3f, 1.86f, 0.2f});
            g.transform().setLocalScale({0.3f, 0.3f, 0.3f});
            Gold& gold = *g.getComponent<Gold>();
            // The place in the batch, not seconds: each step adds 0.2 s of hovering.
            gold.delay = static_cast<float>(i);
            // The callback holds a Ref rather than a bare pointer, so a piece that lands after the
            // level is gone does nothing.
            gold.landed = [crucible = Ref<Level_1>(level)] {
                if (crucible) crucible->PlusGold();
            };
            pieces.emplace_back(g);
        }
    }
};

TEST(Gold, ABatchLandsInOrderAFifthOfASecondApart) {
    GoldBatch f(3);
    std::vector<float> landings;
    std::vector<float> leftHover(3, -1);
    std::vector<Vec3> last(3);
    float t = 0;
    float fill = 0;
    while (t < 5) {
        f.tick();
        t += Stage1Fixture::kDt;
        // A rise in the fill marks a landing. Two pieces landing in one frame would raise it by
        // 0.02 and fail the check below.
        if (f.level->fillTarget() > fill + 1e-6f) {
            // Each landing counts once: the fill grows by one piece at a time.
            EXPECT_NEAR(f.level->fillTarget() - fill, 0.01f, 1e-6f);
            fill = f.level->fillTarget();
            landings.push_back(t);
        }
        for (size_t i = 0; i < 3; ++i) {
            if (!f.pieces[i]) continue;
            const Vec3 p = f.pieces[i]->transform().position();
            // The hover ends at the first real movement towards smaller z, where the crucible
            // lies. Frames up to 0.3 s are skipped because the piece is still rising until 0.2 s.
            if (leftHover[i] < 0 && t > 0.3f && (p - last[i]).length() > 1e-4f && p.z < last[i].z) leftHover[i] = t;
            last[i] = p;
        }
    }
    ASSERT_EQ(landings.size(), 3u);
    EXPECT_NEAR(landings[1] - landings[0], 0.2f, 1.5f * Stage1Fixture::kDt);
    EXPECT_NEAR(landings[2] - landings[1], 0.2f, 1.5f * Stage1Fixture::kDt);
    // Rise 0.2 s, hover 0.5 s plus 0.2 s per piece before it.
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(leftHover[i], 0.7f + 0.2f * i, 2.5f * Stage1Fixture::kDt) << i;
    // Rise, hover, flight, sink and rest: 2.5 s for the first.
    EXPECT_NEAR(landings[0], 2.5f, 3 * Stage1Fixture::kDt);
    for (const Ref<GameObject>& p : f.pieces) EXPECT_FALSE(p) << "each piece goes after shrinking";
}

TEST(Gold, FliesIntoTheMouthAndSinksToTheFloor) {
    GoldBatch f(1);
    Transform& g = f.pieces[0]->transform();
    // The trail is the piece's first child, so the template's child order matters here.
    GameObject& trail = g.child(0).gameObject();
    f.tick();
    EXPECT_TRUE(trail.activeSelf());
    EXPECT_FLOAT_EQ(trail.getComponent<ParticleEmitter>()->rate, 5);
    // With the tick above this makes 13 frames, just past the 0.2 s rise. The trail stops emitting
    // while the piece hangs still.
    f.tick(12);
    EXPECT_FLOAT_EQ(trail.getComponent<ParticleEmitter>()->rate, 0) << "hovering";
    EXPECT_NEAR(g.position().y, 1.86f + 0.7f, 0.1001f);
    // Arrival above the mouth after the flight, within the jitter.
    float t = 0.2f + 1.0f / 60;
    bool sawMouth = false;
    while (t < 2.2f) {
        f.tick();
        t += Stage1Fixture::kDt;
        const Vec3 p = g.position();
        // The height of 2.0 marks the arrival above the mouth. x and z are checked at that first
        // moment only, since the piece sinks afterwards.
        if (!sawMouth && std::fabs(p.y - 2.0f) < 1e-4f) {
            sawMouth = true;
            EXPECT_NEAR(p.x, 0, 0.1001f);
            EXPECT_NEAR(p.z, -2.372f, 0.1001f);
        }
    }
    EXPECT_TRUE(sawMouth);
    EXPECT_FALSE(trail.getComponent<ParticleEmitter>()->isPlaying()) << "stopped on arrival";
    EXPECT_FLOAT_EQ(g.position().y, 1.335f) << "on the crucible's floor";
    EXPECT_FLOAT_EQ(f.level->fillTarget(), 0) << "still resting";
}

TEST(Gold, FrozenTimeHoldsEveryPiece) {
    GoldBatch f(2);
    f.tick(10);
    f.world->time().setTimeScale(0);
    const Vec3 p = f.pieces[0]->transform().position();
    // Ten seconds of frames at time scale 0. The position is compared exactly, because even a tiny
    // drift would mean that some step ignores the scale.
    f.tick(600);
    EXPECT_EQ(f.pieces[0]->transform().position(), p);
    EXPECT_FLOAT_EQ(f.level->fillTarget(), 0);
    f.world->time().setTimeScale(1);
    // Five seconds are plenty: the second piece lands at about 2.7 s, which makes two landings of
    // 0.01 each.
    f.tick(300);
    EXPECT_NEAR(f.level->fillTarget(), 0.02f, 1e-6f);
}

TEST(Ruby, RisesGlidesAndSettlesOnThePlateWhereverItIs) {
    Stage1Fixture f(false);
    f.tick();
    GameObject& gem = f.world->instantiate("Ruby 2");
    gem.getComponent<Ruby>()->plate = f.plate;
    gem.transform().setPosition({0.2f, 1.7f, 0.3f});
    f.tick(62);  // rise of 1 s
    const Vec3 top = gem.transform().position();
    EXPECT_NEAR(top.y, 1.7f + 0.7f, 0.1001f);
    f.tick(29);  // hovering half a second
    EXPECT_EQ(gem.transform().position(), top);
    f.plate->setPosition({-2, 1.29f, -2.37f});  // the plate moves while the gem flies
    bool sawTarget = false;
    // The gem has no parent while it flies, so gaining one marks the landing. The cap is 120
    // frames.
    for (int i = 0; i < 120 && !gem.transform().parent(); ++i) {
        f.tick();
        if (gem.transform().position() == (Vec3{-0.909f, 1.455f, -2.359f})) sawTarget = true;
    }
    EXPECT_FALSE(sawTarget) << "it drops onto the plate in the frame it arrives";
    ASSERT_EQ(gem.transform().parent(), f.plate);
    EXPECT_EQ(gem.transform().localPosition(), (Vec3{0, 0, 0}));
    // As a child at local position zero, the gem must now follow the plate with no code of its
    // own.
    f.plate->setPosition({-4, 1.29f, -2.37f});
    EXPECT_EQ(gem.transform().position(), (Vec3{-4, 1.29f, -2.37f}));
}

}  // namespace
}  // namespace rs

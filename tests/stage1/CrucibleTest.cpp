/*
 * Checks how the crucible's surface level, size and colour answer to gold landing in it. Each test
 * sets goldValue, calls PlusGold to raise the fill target, then steps frames and compares the
 * transform or the material with a value worked out from the easing rule. Level and size are
 * stepped through frame(), which ticks the world and then calls TigelAnim; the colour blend moves
 * on with plain ticks.
 */
#include <gtest/gtest.h>

#include "platform/math/Math.h"
#include "stage1/Stage1Fixture.h"

namespace rs {
namespace {

using test::Stage1Fixture;

// The crucible step is driven by hand: the controller stays off.
struct Crucible : Stage1Fixture {
    Crucible() : Stage1Fixture(false) { tick(); }
    void frame() {
        tick();
        level->TigelAnim();
    }
    // Turns the surface height back into a fill level: y = 1.302 is empty and a full crucible
    // stands 0.166 higher, so y = 1.385 reads as 0.5.
    float shownLevel() const { return (tigelLevel->position().y - 1.302f) / 0.166f; }
};

TEST(Crucible, NothingMovesBeforeTheFirstGold) {
    Crucible c;
    const Vec3 pose = c.tigelLevel->position();
    for (int i = 0; i < 30; ++i) c.frame();
    EXPECT_EQ(c.tigelLevel->position(), pose);
    EXPECT_EQ(c.tigelLevel->localScale(), (Vec3{1, 1, 1}));
}

TEST(Crucible, EachLandingEasesToTheNewLevelInHalfASecond) {
    Crucible c;
    c.settings->goldValue = 0.1f;
    c.level->PlusGold();
    float t = 0;
    for (int i = 0; i < 40; ++i) {
        c.frame();
        t += Stage1Fixture::kDt;
        // At t = 0.25 this gives 0.05, and so a scale of 0.25; from half a second on, min() holds
        // it at 0.1.
        const float shown = lerp(0.0f, 0.1f, 2 * std::min(t, 0.5f));
        EXPECT_NEAR(c.shownLevel(), shown, 1e-4f) << "frame " << i;
        // Below a fifth of the fill the surface is proportionally smaller.
        EXPECT_NEAR(c.tigelLevel->localScale().x, shown / 0.2f, 1e-4f);
        EXPECT_FLOAT_EQ(c.tigelLevel->position().z, -2.372f);
    }
    EXPECT_NEAR(c.tigelLevel->localScale().x, 0.5f, 1e-5f);

    // A landing mid-ease starts from the level shown at that moment: no jump.
    c.settings->goldValue = 0.3f;
    c.level->PlusGold();
    c.frame();
    c.frame();
    c.frame();
    // The target has gone from 0.1 to 0.4 and now goes to 0.7. A frame covers about a thirtieth of
    // the gap, near 0.02, so a rise of 0.05 would be a jump.
    const float before = c.shownLevel();
    c.level->PlusGold();
    c.frame();
    EXPECT_GT(c.shownLevel(), before);
    EXPECT_LT(c.shownLevel() - before, 0.05f);
    for (int i = 0; i < 40; ++i) c.frame();
    EXPECT_NEAR(c.shownLevel(), 0.7f, 1e-4f);
    EXPECT_FLOAT_EQ(c.tigelLevel->localScale().x, 1);
}

TEST(Crucible, FillStopsAtOne) {
    Crucible c;
    c.settings->goldValue = 0.3f;
    // The fourth landing would make 1.2 and is cut to 1; the fifth changes nothing.
    const float expected[] = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f};
    for (float e : expected) {
        c.level->PlusGold();
        EXPECT_NEAR(c.level->fillTarget(), e, 1e-6f);
        for (int i = 0; i < 35; ++i) c.frame();
        EXPECT_NEAR(c.shownLevel(), e, 1e-4f);
    }
}

TEST(Crucible, TwoLandingsInOneFrameShareTheEaseStart) {
    Crucible c;
    c.settings->goldValue = 0.1f;
    c.level->PlusGold();
    for (int i = 0; i < 10; ++i) c.frame();
    // Ten frames show about 0.033 while the target is already 0.1. Both landings must ease from
    // the shown 0.033, not from a target that was never reached.
    const float shown = c.shownLevel();
    c.level->PlusGold();
    c.level->PlusGold();
    EXPECT_NEAR(c.level->fillTarget(), 0.3f, 1e-6f);
    c.frame();
    EXPECT_NEAR(c.shownLevel(), lerp(shown, 0.3f, 2 * Stage1Fixture::kDt), 1e-4f);
}

TEST(Crucible, SurfaceFreezesOnceTheGemIsOut) {
    Crucible c;
    c.settings->goldValue = 0.1f;
    c.level->PlusGold();
    for (int i = 0; i < 5; ++i) c.frame();
    const Vec3 pos = c.tigelLevel->position();
    const Vec3 scale = c.tigelLevel->localScale();
    // With nextLevel set, landings still count towards the target, but the transform keeps the
    // pose of the fifth frame.
    c.round->nextLevel = true;
    c.level->PlusGold();
    for (int i = 0; i < 40; ++i) c.frame();
    EXPECT_EQ(c.tigelLevel->position(), pos);
    EXPECT_EQ(c.tigelLevel->localScale(), scale);
    EXPECT_NEAR(c.level->fillTarget(), 0.2f, 1e-6f);
    EXPECT_FLOAT_EQ(c.level->surfaceScale(), 1) << "the size is still worked out";
}

TEST(Crucible, ColourBlendsOnceOverThreeSeconds) {
    Crucible c;
    c.settings->goldValue = 0.05f;
    const Color from = c.level->TigelColors[0], to = c.level->TigelColors[1];
    c.level->PlusGold();  // the blend's first step runs at once, one frame's time in
    EXPECT_NEAR(c.tigelMaterial->color.r, lerp(from, to, Stage1Fixture::kDt / 3).r, 1e-6f);
    c.level->PlusGold();
    c.tick(89);  // 1.5 s in all
    EXPECT_NEAR(c.tigelMaterial->color.r, lerp(from, to, 0.5f).r, 0.01f);
    EXPECT_NEAR(c.tigelMaterial->color.g, lerp(from, to, 0.5f).g, 0.01f);
    c.tick(95);
    EXPECT_EQ(c.tigelMaterial->color, to);
    // Later landings do not blend again.
    const Color marker{0.1f, 0.9f, 0.1f, 1};
    // A colour outside the blend, so a single further blend step would show.
    c.tigelMaterial->color = marker;
    c.level->PlusGold();
    c.tick(30);
    EXPECT_EQ(c.tigelMaterial->color, marker);
}

}  // namespace
}  // namespace rs

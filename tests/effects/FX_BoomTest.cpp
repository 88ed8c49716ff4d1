/*
 * Checks how the strength of a swing, passed in as FX_Boom's scale, sets the length, size and
 * fading of the burst. A helper plays one burst in a world of its own and reports what it saw; the
 * table compares that with the expected figures. A second test stops the clock halfway and makes
 * sure that the burst waits.
 */
#include <gtest/gtest.h>

#include "effects/FX_Boom.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/World.h"

namespace rs {
namespace {

struct Burst {
    float seconds;     // how long it lived
    float finalScale;  // its size in the last frame
    float firstAlpha;
};

// Runs one burst until its object is gone, or for 5 s at most. The frame in which it vanishes
// isn't counted in seconds.
Burst play(float strength, float dt, MaterialPtr shared) {
    World w;
    GameObject& o = w.createObject("FX_Boom");
    o.addComponent<MeshRenderer>(std::make_shared<Mesh>(), shared);
    o.addComponent<FX_Boom>().scale = strength;
    Ref<GameObject> ref(o);
    // An alpha of -1 means not read yet, so only the first frame's value is kept.
    Burst b{0, 0, -1};
    while (ref && b.seconds < 5) {
        w.tick(dt);
        // The tick may have destroyed the object, and o would then dangle, so this has to come
        // before the reads below.
        if (!ref) break;
        b.seconds += dt;
        b.finalScale = o.transform().localScale().x;
        if (b.firstAlpha < 0) b.firstAlpha = o.getComponent<MeshRenderer>()->material().color.a;
    }
    return b;
}

TEST(FX_Boom, StrongerSwingsAreBiggerAndShorter) {
    struct Case {
        float strength;
        float duration;
        float finalScale;
    };
    const float dt = 1.0f / 600;
    // Strength 0.5 lies halfway in duration, 0.375 s, and its final size works out at about 0.231.
    // Strengths 3 and -2 must match the rows for 1 and 0.
    const Case cases[] = {
        {0, 0.5f, 0.09f},  {1, 0.25f, 0.27f}, {0.5f, 0.375f, 0.3f * (0.15f + 1.65f * 0.375f)},
        {3, 0.25f, 0.27f}, {-2, 0.5f, 0.09f},  // out of range acts as the nearer end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        auto shared = makeMaterial("boom", ShaderKind::Transparent, {1, 1, 1, 0.6f});
        const Burst b = play(c.strength, dt, shared);
        EXPECT_NEAR(b.seconds, c.duration, 2 * dt);
        EXPECT_NEAR(b.finalScale, c.finalScale, 0.005f);
        EXPECT_LT(b.firstAlpha, 0.6f);
        EXPECT_GT(b.firstAlpha, 0.55f);
        EXPECT_FLOAT_EQ(shared->color.a, 0.6f) << "the template's material is left alone";
    }
}

TEST(FX_Boom, FrozenTimeHoldsIt) {
    World w;
    GameObject& o = w.createObject("FX_Boom");
    o.addComponent<MeshRenderer>(std::make_shared<Mesh>(), makeMaterial("b", ShaderKind::Transparent, {}));
    o.addComponent<FX_Boom>().scale = 1;
    Ref<GameObject> ref(o);
    w.tick(0.1f);
    const float s = o.transform().localScale().x;
    w.time().setTimeScale(0);
    for (int i = 0; i < 100; ++i) w.tick(0.1f);
    ASSERT_TRUE(ref);
    EXPECT_FLOAT_EQ(o.transform().localScale().x, s);
    w.time().setTimeScale(1);
    // At strength 1 the burst lasts 0.25 s. It had used 0.1 s before the freeze, so 0.2 s more
    // takes it past the end, and the 10 s of frozen ticks must have counted for nothing.
    w.tick(0.2f);
    w.tick(0.01f);
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace rs

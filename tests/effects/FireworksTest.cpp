/*
 * Checks a firework from launch to the last spark. Launcher builds an inactive Salut with a flash
 * and simple templates for its sparks and puffs; a test switches it on and ticks at 60 frames a
 * second. Once its delay is over, Salut adds the sparks and puffs as its own children, so counting
 * children by name shows when they appear and when they are gone. The last test checks the easing
 * curves by themselves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "effects/Salut.h"
#include "effects/SalutCloud.h"
#include "effects/SalutPart.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/World.h"

using namespace rs;

namespace {

struct Launcher {
    World world;
    Salut* salut = nullptr;
    Ref<GameObject> flash;
    explicit Launcher(float delay, std::vector<Color> colors = {{1, 0, 0, 1}, {0, 1, 0, 1}}) {
        auto mat = makeMaterial("spark", ShaderKind::Additive, {1, 1, 1, 1});
        auto mesh = std::make_shared<Mesh>();
        // mesh and mat are captured by value as shared pointers, so the template keeps them alive
        // after the constructor returns, and its sparks start from the same material.
        const Template& part = world.resources().add("part", [mat, mesh](World& w) -> GameObject& {
            GameObject& g = w.createObject("SalutPart");
            g.addComponent<MeshRenderer>(mesh, mat);
            g.addComponent<SalutPart>();
            return g;
        });
        const Template& cloud = world.resources().add("cloud", [](World& w) -> GameObject& {
            GameObject& g = w.createObject("SalutCloud");
            g.addComponent<SpriteRenderer>();
            g.addComponent<SalutCloud>();
            return g;
        });
        GameObject& l = world.createObject("Salut");
        l.transform().setPosition({0, 2, -8});
        flash = world.createObject("Flash", &l.transform());
        salut = &l.addComponent<Salut>();
        salut->PartPrefab = &part;
        salut->CloudPrefab = &cloud;
        salut->colors = std::move(colors);
        salut->delay = delay;
        salut->main_scale = 1;
        // Switched off before the first tick, so the delay can't start running until a test
        // switches the object on.
        l.setActive(false);
        world.tick(1.0f / 60);
    }
    // Looks at direct children only, so pieces parented elsewhere would not be counted.
    int count(const char* name) const {
        int n = 0;
        for (Transform* c : salut->transform().children()) n += c->gameObject().name() == name;
        return n;
    }
};

}  // namespace

TEST(Fireworks, ZeroDelayBurstsInTheFirstActiveFrameThenHidesTheFlashAfterTwoFrameEnds) {
    Launcher f(0);
    f.salut->gameObject().setActive(true);
    f.world.tick(1.0f / 60);
    EXPECT_EQ(f.count("SalutPart"), Salut::kSparks);
    EXPECT_EQ(f.count("SalutCloud"), Salut::kPuffs);
    EXPECT_TRUE(f.flash->activeSelf()) << "still drawn at the end of the burst's frame";
    f.world.tick(1.0f / 60);
    EXPECT_FALSE(f.flash->activeSelf()) << "hidden at the end of the next frame";
}

TEST(Fireworks, PuffsGoAfterAboutOneAndAQuarterSecondsAndSparksWithinThreeAndAThird) {
    Launcher f(0.5f, {{0.2f, 0.4f, 1, 1}});
    f.salut->gameObject().setActive(true);
    int frames = 0;
    // A delay of 0.5 s is 30 frames, and the burst is expected about one frame later. The cap of
    // 100 ends the loop if it never comes.
    while (f.count("SalutPart") == 0 && frames < 100) {
        f.world.tick(1.0f / 60);
        ++frames;
    }
    EXPECT_NEAR(frames, 31, 1) << "the delay counts scaled time";
    // One colour in the palette: every spark wears it on its own material.
    for (Transform* c : f.salut->transform().children())
        if (auto* r = c->gameObject().getComponent<MeshRenderer>()) {
            // A frame of zero length lets the new spark run its first update without ageing it.
            // The tick may change the list being walked, so the break below must follow before the
            // loop moves on.
            f.world.tick(0);
            EXPECT_EQ(r->sharedMaterial()->color, Color(0.2f, 0.4f, 1, 1));
            break;
        }
    int puffsGoneAt = -1, sparksGoneAt = -1;
    for (int i = 1; i <= 300; ++i) {
        f.world.tick(1.0f / 60);
        // Each index is stored once, at the first frame with none left; -1 means they never went.
        // 1.25 s is 75 frames and 3.33 s is 200, and the bounds leave a frame or two of slack.
        if (puffsGoneAt < 0 && f.count("SalutCloud") == 0) puffsGoneAt = i;
        if (sparksGoneAt < 0 && f.count("SalutPart") == 0) sparksGoneAt = i;
    }
    EXPECT_NEAR(puffsGoneAt, 76, 2);  // 1.25 s
    EXPECT_GT(sparksGoneAt, 120);     // the fastest spark lives 2 s
    EXPECT_LE(sparksGoneAt, 202);     // the slowest 3.33 s
}

TEST(Fireworks, ASparkPeaksAtAQuarterAndEndsTwoUnitsBelowItsStartWithNoSize) {
    // At a quarter of its life the rising curve's argument is 4 * 0.25 = 1, so it has reached 1.4.
    // At the end the falling curve's argument is (2 - 0.25) / 1.75 = 1, which gives -2.
    EXPECT_FLOAT_EQ(SalutPart::HalfSmoothTo(0, 1.4f, 4 * 0.25f), 1.4f);
    EXPECT_FLOAT_EQ(SalutPart::HalfSmoothFrom(1.4f, -2, (2 - 0.25f) / 1.75f), -2);
    EXPECT_FLOAT_EQ(SalutCloud::HalfSmoothTo(0, 1, 0), 0);
}

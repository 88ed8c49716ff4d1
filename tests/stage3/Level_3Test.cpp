#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/scene/Instance.h"
#include "stage3/Stage3Fixture.h"

using namespace rs;

namespace {

using Kind = Haptics::Kind;

// Dense block: every piece sees all the others.
void denseBlock(test::Stage3Fixture& f, int count, Vec3 at) {
    for (int i = 0; i < count; ++i)
        f.fragment(at + Vec3{0.02f * static_cast<float>(i % 3), 0.02f * static_cast<float>((i / 3) % 3),
                             0.02f * static_cast<float>(i / 9)});
}

}  // namespace

// Setup: layer rules, the look, the shell index by parity.
TEST(Level_3, FirstFrameSetsLayersLookAndShell) {
    for (int level : {0, 1, 2, 5}) {
        test::Stage3Fixture f;
        instanceOf<RoundContext>(*f.world)->level = level;
        f.level->mechanicType = level % 2 == 1;
        f.world->physics().ignoreLayerCollision(0, 8, true);
        f.tick();
        EXPECT_TRUE(f.world->physics().layersCollide(0, 8));
        EXPECT_FALSE(f.world->physics().layersCollide(8, 8));
        EXPECT_EQ(f.level->GemMatType(), level % 2 == 1 ? 4 : 3) << level;
        EXPECT_EQ(f.striker->gameObject().getComponent<MeshRenderer>()->enabled(), level % 2 == 0);
        EXPECT_EQ(f.striker->child(1).gameObject().getComponent<MeshRenderer>()->enabled(), level % 2 == 1);
    }
}

// The holder turns 25 deg/s and the pick keeps pointing at the gem.
TEST(Level_3, HolderTurnsAndPickAimsAtTheGem) {
    test::Stage3Fixture f;
    f.tick(50);  // one second
    const float yaw = f.holder->rotation().eulerAngles().y;
    EXPECT_NEAR(yaw, 25.0f, 0.6f);
    const Vec3 toGem = (Vec3{0.12f, 1.04f, -7.689f} - f.pencil->position()).normalized();
    EXPECT_GT(dot(f.pencil->forward(), toGem), 0.9999f);
}

// Pitch follows the vertical drag, yaw the horizontal one (reversed), each
// clamped; the next drag continues from the kept aim.
TEST(Level_3, AimStaysWithinItsLimitsAndContinuesFromTheKeptAim) {
    struct Case {
        Vec2 drag;      // pixels
        Vec3 expected;  // pivot's local Euler angles
    };
    // 540 px wide: 1 px = 200/540 deg.
    const float k = 200.0f / 540.0f;
    const Case cases[] = {
        {{0, 54}, {54 * k, 0, 0}}, {{54, 0}, {0, -54 * k, 0}}, {{0, 400}, {90, 0, 0}},
        {{0, -400}, {-90, 0, 0}},  {{-400, 0}, {0, 60, 0}},    {{400, 400}, {90, -60, 0}},
    };
    for (const Case& c : cases) {
        test::Stage3Fixture f;
        f.tick();
        const Vec2 start{270, 300};
        f.press(start);
        f.tick();
        f.move(start + c.drag);
        f.tick();
        const Vec3 e = f.pivot->localEulerAngles();
        EXPECT_NEAR(e.x, c.expected.x, 1e-3f) << c.drag.x << "," << c.drag.y;
        EXPECT_NEAR(e.y, c.expected.y, 1e-3f) << c.drag.x << "," << c.drag.y;
        EXPECT_EQ(e.z, 0.0f);
        f.release(start + c.drag);
        f.tick();
        EXPECT_NEAR(f.level->PencilStartPos().x, c.expected.x, 1e-3f);
        EXPECT_NEAR(f.level->PencilStartPos().y, c.expected.y, 1e-3f);
    }

    // Two drags up of 300 px each: the second starts at 90 deg, not at 0.
    test::Stage3Fixture f;
    f.tick();
    f.press({100, 100});
    f.tick();
    f.move({100, 200});
    f.tick();
    f.release({100, 200});
    f.tick();
    f.press({400, 600});
    f.tick();
    EXPECT_NEAR(f.pivot->localEulerAngles().x, 100 * k, 1e-3f);  // no jump on the press
    f.move({400, 900});
    f.tick();
    EXPECT_NEAR(f.pivot->localEulerAngles().x, 90.0f, 1e-3f);
    f.move({400, 560});
    f.tick();
    EXPECT_NEAR(f.pivot->localEulerAngles().x, 60 * k, 1e-3f);
}

// A poke: wind-up back to -0.36, thrust to +0.36, retract to -0.18 (the
// controller's depth here), then the closing tap; a finger held on keeps poking.
TEST(Level_3, PokePhasesAndAHeldFingerKeepsPoking) {
    test::Stage3Fixture f;
    f.level->transform().setLocalPosition({0, 0, -0.18f});
    f.tick();
    f.press({270, 480});
    std::vector<float> z;
    std::vector<size_t> taps;
    for (int i = 0; i < 40; ++i) {
        f.tick();
        z.push_back(f.striker->localPosition().z);
        taps.push_back(f.haptics.played.size());
    }
    // Wind-up: 0.2 / (4 * 0.02) = 2.5 frames -> 3 frames, deepest -0.36 - 0.9 * 0.04.
    EXPECT_NEAR(z[0], -0.18f - 0.9f * 0.08f, 1e-5f);
    EXPECT_NEAR(z[1], -0.18f - 0.9f * 0.16f, 1e-5f);
    EXPECT_NEAR(z[2], -0.18f - 0.9f * 0.24f, 1e-5f);
    // Thrust: 8 * 0.02 = 0.16 a frame from 0.24 to >= 1 (5 frames).
    EXPECT_NEAR(z[3], -0.36f + 0.9f * (0.40f - 0.2f), 1e-4f);
    EXPECT_NEAR(z[7], -0.36f + 0.9f * (1.04f - 0.2f), 1e-4f);
    // First poke of the stage retracts once (pencilAnimFloat1 starts at 0): 3 frames.
    EXPECT_NEAR(z[10], -0.18f, 1e-5f);
    EXPECT_EQ(taps[10], 0u);
    EXPECT_EQ(taps[11], 1u);  // End: 3 + 5 + 3 frames, then the closing frame
    // The finger stays down: a new wind-up follows, and later pokes skip the
    // retract: 3 + 5 frames, then End.
    EXPECT_NEAR(z[12], -0.18f - 0.9f * 0.08f, 1e-5f);
    EXPECT_EQ(taps[19], 1u);
    EXPECT_EQ(taps[20], 2u);
    EXPECT_EQ(taps[29], 3u);
    for (Kind k : f.haptics.played) EXPECT_EQ(k, Kind::Heavy);  // touched nothing

    f.release({270, 480});
    f.tick(30);
    const size_t tapsAfter = f.haptics.played.size();
    f.tick(30);
    EXPECT_EQ(f.haptics.played.size(), tapsAfter);  // idle once the finger is up
    EXPECT_FALSE(f.level->PokeRunning());
}

// One broken piece: eight chips at the tip, each in the gem's material,
// each gone 3 s later; a touch on anything but rock does nothing.
TEST(Level_3, EachBrokenPieceThrowsEightChips) {
    test::Stage3Fixture f;
    denseBlock(f, 14, {0, 0.2f, 0});
    GameObject& other = f.world->createObject("NotRock", &f.holder->child(1));
    f.tick();

    f.level->Triggered(other.transform());
    EXPECT_EQ(f.chips(), 0);
    f.level->Triggered(f.shell().child(0));
    ASSERT_EQ(f.chips(), 8);
    const Vec3 tip = f.striker->child(0).position();
    for (const Transform* r : f.world->roots()) {
        if (r->gameObject().name() != "Chip") continue;
        EXPECT_LT(distance(r->position(), tip), 1e-4f);
        EXPECT_EQ(r->gameObject().getComponent<MeshRenderer>()->sharedMaterial(), f.level->GemMaterial);
    }
    EXPECT_TRUE(f.shell().child(0).gameObject().getComponent<RockPart>()->done);
    // A piece already off is no rock: touching it again throws nothing.
    f.level->Triggered(f.shell().child(0));
    EXPECT_EQ(f.chips(), 8);

    f.tick(148);  // 2.96 s
    EXPECT_EQ(f.chips(), 8);
    f.tick(4);
    EXPECT_EQ(f.chips(), 0);
}

// The closing tap: heavy when the poke touched no rock, light when it did,
// and light too when the rock was touched during the retract after a
// release, which breaks nothing.
TEST(Level_3, ClosingTapAndTheRetractBreaksNothing) {
    enum class Touch { None, RockInThrust, RockInRetract, NotRock };
    struct Case {
        Touch touch;
        Kind tap;
        bool broke;
    };
    const Case cases[] = {
        {Touch::None, Kind::Heavy, false},
        {Touch::RockInThrust, Kind::Light, true},
        {Touch::RockInRetract, Kind::Light, false},
        {Touch::NotRock, Kind::Heavy, false},
    };
    for (const Case& c : cases) {
        test::Stage3Fixture f;
        denseBlock(f, 14, {0, 0.2f, 0});
        GameObject& stranger = f.world->createObject("Stranger", &f.holder->child(1));
        f.tick();
        f.press({270, 480});
        f.tick(2);  // in the wind-up
        if (c.touch == Touch::RockInRetract) {
            f.release({270, 480});
            f.tick();  // the release skips the thrust
            EXPECT_TRUE(f.level->pencilAnimBool1);
        }
        if (c.touch == Touch::RockInThrust) {
            f.tick(2);
            f.level->Triggered(f.shell().child(0));
        } else if (c.touch == Touch::RockInRetract) {
            f.level->Triggered(f.shell().child(0));
        } else if (c.touch == Touch::NotRock) {
            f.level->Triggered(stranger.transform());
        }
        if (c.touch != Touch::RockInRetract) f.release({270, 480});
        f.tick(20);
        ASSERT_EQ(f.haptics.played.size(), 1u) << static_cast<int>(c.touch);
        EXPECT_EQ(f.haptics.played[0], c.tap) << static_cast<int>(c.touch);
        EXPECT_EQ(f.chips(), c.broke ? 8 : 0);
        EXPECT_EQ(f.shell().child(0).gameObject().getComponent<RockPart>()->done, c.broke);
    }
}

// Neighbour rule, on a hand-made shell: a piece falls with at most two other
// rock colliders reaching into its half-radius sphere, the pieces are tested
// in child order, and one that fell earlier in the pass no longer counts.
// Two blocks of six keep more than nine pieces on, so the stage goes on.
// Layout (collider radius 0.1, so pieces closer than 0.15 see each other):
// Q sees two anchors and P; P sees Q and R; R sees only P.
TEST(Level_3, NeighbourRuleInChildOrder) {
    const Vec3 anchors[6] = {{0, 0, 0},         {0, 0.1f, 0},           {-0.06f, 0, 0},
                             {-0.06f, 0.1f, 0}, {-0.03f, 0.05f, 0.06f}, {-0.03f, 0.05f, -0.06f}};
    const Vec3 Q{0.13f, 0.05f, 0}, P{0.25f, 0.05f, 0}, R{0.37f, 0.05f, 0};
    struct Case {
        bool qFirst;
        bool qStays;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        test::Stage3Fixture f;
        for (const Vec3& a : anchors) f.fragment(a, "Anchor");
        for (const Vec3& a : anchors) f.fragment(a + Vec3{2, 0, 0}, "Anchor");
        GameObject* q = nullptr;
        if (c.qFirst) q = &f.fragment(Q, "Q");
        GameObject& p = f.fragment(P, "P");
        GameObject& r = f.fragment(R, "R");
        if (!c.qFirst) q = &f.fragment(Q, "Q");
        GameObject& hit = f.fragment({-3, 0, 0}, "Hit");  // the piece the pick breaks, alone
        f.tick(3);
        // Nothing falls by itself: only a pick hit tests the shell.
        EXPECT_EQ(f.attached(), 16);

        f.level->Triggered(hit.transform());
        EXPECT_TRUE(p.getComponent<RockPart>()->done);
        EXPECT_TRUE(r.getComponent<RockPart>()->done);
        EXPECT_EQ(!q->getComponent<RockPart>()->done, c.qStays) << (c.qFirst ? "Q first" : "Q last");
        for (int i = 0; i < 12; ++i) EXPECT_FALSE(f.shell().child(i).gameObject().getComponent<RockPart>()->done);
        EXPECT_FALSE(f.round->nextLevel);
        EXPECT_EQ(f.chips(), 8);  // only the hit piece throws chips
    }
}

// Colliders that are not rock do not hold a piece on.
TEST(Level_3, OnlyRockCollidersCountAsNeighbours) {
    test::Stage3Fixture f;
    denseBlock(f, 12, {2, 0, 0});
    GameObject& lone = f.fragment({0, 0, 0});
    for (int i = 0; i < 4; ++i) {
        GameObject& g = f.world->createObject("Gem bit", &f.holder->child(0));
        g.setTag("gem");
        g.transform().setPosition(lone.transform().position() + Vec3{0.03f * static_cast<float>(i), 0.02f, 0});
        g.addComponent<SphereCollider>().setRadius(0.1f);
    }
    GameObject& hit = f.fragment({-3, 0, 0});
    f.tick(3);
    f.level->Triggered(hit.transform());
    EXPECT_TRUE(lone.getComponent<RockPart>()->done);
    EXPECT_EQ(f.attached(), 12);
}

// Nine or fewer attached pieces left after a hit: all fall and the stage is done.
TEST(Level_3, StageEndsAtNineOrFewerPieces) {
    struct Case {
        int pieces;
        bool done;
    };
    for (const Case c : {Case{10, true}, Case{11, false}, Case{4, true}}) {
        test::Stage3Fixture f;
        denseBlock(f, c.pieces, {0, 0.2f, 0});
        f.tick(3);
        f.level->Triggered(f.shell().child(0));
        EXPECT_EQ(f.round->nextLevel, c.done) << c.pieces;
        EXPECT_EQ(f.attached(), c.done ? 0 : c.pieces - 1) << c.pieces;
        EXPECT_EQ(f.chips(), 8);
    }
}

/*
 * Loads the game's scene 0 and checks it from outside: the layout of its props, the shape of its
 * templates, how rocks settle, how a drag moves the hammer, and one whole scripted stage. Each
 * test builds its own SceneFixture, finds the controllers by type, queues pointer events and steps
 * frames before reading the result. Smasher closes the loop for the long test by reading piece
 * positions and turning them into drags.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "core/GameController.h"
#include "core/RoundContext.h"
#include "platform/fx/ParticleEmitter.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"
#include "platform/services/Haptics.h"
#include "platform/services/Prefs.h"
#include "scene/GameScene.h"
#include "stage1/Level_1.h"
#include "stage1/Rock.h"
#include "stage1/SmashingStage.h"

namespace rs {
namespace {

// The real scene 0 at 60 frames a second, the finger driven by the test.
struct SceneFixture {
    // Both services are declared before world and so outlive it, since the world is given plain
    // pointers to them.
    MemoryPrefs prefs;
    RecordingHaptics haptics;
    std::unique_ptr<World> world;
    explicit SceneFixture(uint64_t seed = 1) {
        Services s;
        s.prefs = &prefs;
        s.haptics = &haptics;
        world = std::make_unique<World>(s, seed);
        world->screen() = {540, 960};
        // Registration has to come before loading, because scene 0 is what it provides.
        registerGameScene(*world, "");
        world->loadSceneNow(0);
    }
    // Looked up on every call and dereferenced unchecked, so it is valid only while the loaded
    // scene holds a Level_1.
    Level_1& level() { return *instanceOf<Level_1>(*world); }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) world->tick(1.0f / 60);
    }
    void push(PointerEvent::Type t, Vec2 p) { world->input().push({t, p}); }
};

TEST(Stage1Scene, PropsAreWhereTheStageExpectsThem) {
    SceneFixture f;
    Level_1& l = f.level();
    GameController& d = *instanceOf<GameController>(*f.world);
    RoundContext& round = *instanceOf<RoundContext>(*f.world);
    // An ASSERT, not an EXPECT, because the next line indexes stages[0] and must not run on an
    // empty list.
    ASSERT_FALSE(d.stages.empty());
    auto* smashing = dynamic_cast<SmashingStage*>(d.stages[0].get());
    ASSERT_NE(smashing, nullptr) << "the round begins with rock smashing";
    EXPECT_EQ(smashing->controller.get(), &l);
    EXPECT_EQ(smashing->Hammer.get(), l.Hammer.get());
    ASSERT_TRUE(round.prop("Tarelka"));
    ASSERT_TRUE(smashing->group);
    EXPECT_EQ(l.cam->gameObject().getComponent<Camera>(), l.cam.get());
    EXPECT_EQ(&l.cam->transform(), l.camTransform.get());

    Transform& hammer = *l.Hammer;
    ASSERT_GE(hammer.childCount(), 2);
    EXPECT_EQ(hammer.child(1).childCount(), 3) << "three models";
    ASSERT_GE(hammer.child(0).childCount(), 2);
    EXPECT_TRUE(l.HammerCollider->gameObject().compareTag("hammer"));
    EXPECT_TRUE(l.HammerCollider->isTrigger());

    // The gold surface and the crucible's mouth, the plate under the gem's target.
    EXPECT_NEAR(l.TigelLevel->position().y, 1.302f, 0.01f);
    EXPECT_NEAR(l.TigelLevel->position().z, -2.372f, 1e-4f);
    const Vec3 plate = round.prop("Tarelka")->position();
    EXPECT_NEAR(plate.x, -0.909f, 0.05f);
    EXPECT_NEAR(plate.z, -2.359f, 0.05f);
    EXPECT_LT(plate.y, 1.455f);
    EXPECT_GT(plate.y, 1.2f);

    // On the stage's first frame the chosen model shows at its size.
    f.tick();
    int shown = 0;
    for (Transform* m : hammer.child(1).children()) shown += m->gameObject().activeSelf() ? 1 : 0;
    // Checks how many models are switched on, not which one.
    EXPECT_EQ(shown, 1);
}

TEST(Stage1Scene, RockTemplateIsAStoneOfFittingChunks) {
    SceneFixture f;
    World& w = *f.world;
    for (int variant = 0; variant < 3; ++variant) {
        GameObject& rock = w.instantiate("Rock");
        EXPECT_EQ(rock.layer(), 8);
        ASSERT_NE(rock.getComponent<Rock>(), nullptr);
        EXPECT_EQ(rock.getComponent<Rock>()->type, 0);
        auto* hull = rock.getComponent<MeshCollider>();
        ASSERT_NE(hull, nullptr);
        EXPECT_TRUE(hull->enabled());
        ASSERT_NE(rock.getComponent<RigidBody>(), nullptr);
        ASSERT_GE(rock.transform().childCount(), 4);
        // The bounds start inside out, so the first vertex replaces both corners.
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (Transform* c : rock.transform().children()) {
            GameObject& o = c->gameObject();
            EXPECT_EQ(o.layer(), 8);
            ASSERT_NE(o.getComponent<MeshRenderer>(), nullptr);
            ASSERT_NE(o.getComponent<MeshCollider>(), nullptr);
            EXPECT_FALSE(o.getComponent<MeshCollider>()->enabled());
            ASSERT_NE(o.getComponent<RigidBody>(), nullptr);
            EXPECT_TRUE(o.getComponent<RigidBody>()->isKinematic());
            ASSERT_NE(o.getComponent<Rock>(), nullptr);
            const Mesh& m = *o.getComponent<MeshRenderer>()->mesh();
            for (const Vec3& p : m.positions) {
                // Only the chunk's offset is added, so the sum is right for chunks that are
                // neither turned nor scaled within the rock.
                const Vec3 q = p + c->localPosition();
                lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
                hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
            }
        }
        // Together the chunks fill the stone's outline.
        const Vec3 wlo = hull->sharedMesh()->boundsMin(), whi = hull->sharedMesh()->boundsMax();
        EXPECT_NEAR(lo.x, wlo.x, 1e-3f);
        EXPECT_NEAR(hi.y, whi.y, 1e-3f);
        EXPECT_NEAR(lo.y, wlo.y, 1e-3f);
        EXPECT_NEAR(hi.z, whi.z, 1e-3f);
    }
    for (const char* name : {"Rock_1", "FX_Dust_1", "FX_Dust_2", "FX_Dust_3", "FX_Dust_4", "FX_Boom", "Ruby", "Ruby 1",
                             "Ruby 2", "Ruby 3"})
        EXPECT_TRUE(w.resources().has(name)) << name;
    EXPECT_FALSE(f.level().RockParticles.empty());
    ASSERT_FALSE(f.level().GoldParticles.empty());
    GameObject& gold = w.instantiate(*f.level().GoldParticles[0]);
    ASSERT_GE(gold.transform().childCount(), 1);
    EXPECT_NE(gold.transform().child(0).gameObject().getComponent<ParticleEmitter>(), nullptr);
}

TEST(Stage1Scene, RocksSettleOnTheWorkSurface) {
    SceneFixture f;
    // The first batch has landed and come to rest within five seconds.
    f.tick(300);
    Transform& parent = *f.level().RockParticlesParent;
    int rocks = 0;
    for (Transform* c : parent.children()) {
        if (c->gameObject().name() != "Rock") continue;
        ++rocks;
        const Vec3 p = c->position();
        // The template test sees layer 8 on a fresh rock, so the layer must have changed by the
        // time the rock rests.
        EXPECT_EQ(c->gameObject().layer(), 0);
        EXPECT_GT(p.y, 1.5f) << "above the surface";
        EXPECT_LT(p.y, 2.0f) << "resting, not stacked";
        EXPECT_LT(std::fabs(p.x), 1.6f);
        // The allowed range is centred on z = -0.05, which gives -1.75 to 1.65.
        EXPECT_LT(std::fabs(p.z + 0.05f), 1.7f);
        EXPECT_LT(c->gameObject().getComponent<RigidBody>()->velocity().length(), 0.05f);
    }
    // Without this count the loop would pass on an empty parent.
    EXPECT_EQ(rocks, 4);
}

TEST(Stage1Scene, DraggingRightAndUpMovesTheHammerRightAndUpOnScreen) {
    SceneFixture f;
    f.tick(30);
    Level_1& l = f.level();
    const Camera& cam = *l.cam;
    f.push(PointerEvent::Type::Down, {270, 300});
    // The press gets a frame of its own, so s0 is taken with the finger already down and the later
    // moves are measured against it.
    f.tick();
    const Vec3 s0 = cam.worldToScreenPoint(l.Hammer->position());
    f.push(PointerEvent::Type::Move, {330, 300});
    f.tick();
    const Vec3 s1 = cam.worldToScreenPoint(l.Hammer->position());
    EXPECT_GT(s1.x, s0.x + 20);
    EXPECT_NEAR(s1.y, s0.y, 12);
    // Pointer y grows upwards, so going from 300 to 400 is the upward drag.
    f.push(PointerEvent::Type::Move, {330, 400});
    f.tick();
    const Vec3 s2 = cam.worldToScreenPoint(l.Hammer->position());
    EXPECT_GT(s2.y, s1.y + 20);
}

// Aims the head at the nearest piece still on the surface and swings.
struct Smasher {
    SceneFixture& f;
    // Phase 0 picks a target and presses, phase 1 drags and holds, phase 2 waits after the
    // release. One swing takes at least 1 + 40 + 20 = 61 steps, about a second.
    int phase = 0, frame = 0;
    Vec2 start{270, 300};
    Vec2 aim;
    void step() {
        Level_1& l = f.level();
        if (phase == 0) {
            // The aim is measured from the hammer's current position, so it waits until the hammer
            // has finished its swing.
            if (l.striking() || l.returning()) return;
            const Transform* best = nullptr;
            float bestD = 1e9f;
            const Vec3 h = l.Hammer->position();
            for (Transform* c : l.RockParticlesParent->children()) {
                if (!c->gameObject().getComponent<Rock>()) continue;
                const Vec3 p = c->position();
                // Skips pieces that fell off, are still high in the air or lie outside the area
                // the bot aims at.
                if (p.y < 1.45f || p.y > 2.3f || std::fabs(p.x) > 1.3f || p.z > 1.5f || p.z < -1.6f) continue;
                // The hammer should stand 1.3 behind the piece in z: a piece at z = 0.2 wants it
                // at z = -1.1. Height is zeroed so only the distance across the table counts.
                const float d = (Vec3{p.x, 0, p.z - 1.3f} - Vec3{h.x, 0, h.z}).length();
                if (d < bestD) bestD = d, best = c;
            }
            // With no target nothing is pressed, and the next step looks again.
            if (!best) return;
            const Vec3 p = best->position();
            // Turns world units into a drag at 135 pixels a unit: a piece 0.4 to the right of the
            // hammer moves the finger from x = 270 to 324.
            aim = start + Vec2{p.x - h.x, p.z - 1.3f - h.z} * 135.0f;
            f.push(PointerEvent::Type::Down, start);
            phase = 1;
            frame = 0;
        } else if (phase == 1) {
            ++frame;
            // The finger glides for ten steps and then holds: step 5 is halfway, and steps 10 to
            // 40 stay at the aim.
            f.push(PointerEvent::Type::Move, start + (aim - start) * std::min(1.0f, frame / 10.0f));
            if (frame >= 40) {
                f.push(PointerEvent::Type::Up, aim);
                phase = 2;
                frame = 0;
            }
        } else if (++frame >= 20) {
            phase = 0;
        }
    }
};

TEST(Stage1Scene, ScriptedStageEndsWithTheGemAfterSevenStrikesAndTwelveSeconds) {
    SceneFixture f;
    Smasher bot{f, 0, 0, {270, 300}, {}};
    RoundContext& d = *instanceOf<RoundContext>(*f.world);
    int frames = 0;
    int firstStrikeFrame = -1;
    float maxSpeed = 0;  // of broken pieces on the surface
    // Gives up after 3600 frames, a minute of play; the ASSERT after the loop tells that case from
    // success.
    while (!f.level().ruby && frames < 60 * 60) {
        bot.step();
        f.tick();
        ++frames;
        if (firstStrikeFrame < 0 && f.level().shootNum > 0) firstStrikeFrame = frames;
        // The frame in which the gem appears is left out, since nextLevel may rise in that same
        // frame.
        if (!f.level().ruby) {
            EXPECT_FALSE(d.nextLevel);
        }
        // Nothing drops through the table or is thrown off by its own making.
        for (Transform* c : f.level().RockParticlesParent->children()) {
            RigidBody* b = c->gameObject().getComponent<RigidBody>();
            // Kinematic bodies are not moved by the physics, so only loose ones are checked.
            if (!b || b->isKinematic()) continue;
            const Vec3 p = c->position();
            // Well inside the table's edges nothing is ever inside its top: what is
            // far below went over an edge.
            if (std::fabs(p.x) < 2.0f && p.z > -2.6f && p.z < 2.1f && p.y > 0.2f) {
                // Only the band between 0.2 and 1.1 fails: a piece at y = 0.9 over the middle is
                // inside the table, while one at 0.1 is taken to have gone over an edge.
                EXPECT_GT(p.y, 1.1f) << c->gameObject().name() << " in the table at frame " << frames;
            }
            // The height limit keeps the speed of pieces already falling beside the table out of
            // the maximum.
            if (p.y > 1.3f && c->gameObject().getComponent<Rock>() && c->gameObject().getComponent<Rock>()->type > 0)
                maxSpeed = std::max(maxSpeed, b->velocity().length());
        }
    }
    // Broken pieces tumble off, they are never flung.
    EXPECT_LT(maxSpeed, 5.0f);
    ASSERT_TRUE(f.level().ruby) << "no gem after " << frames << " frames, " << f.level().shootNum << " strikes";
    EXPECT_TRUE(d.nextLevel);
    EXPECT_GT(f.level().shootNum, 6);
    EXPECT_GE(f.level().timer, 12.0f);
    // The first strike is noted only after its tick, so one frame of slack is allowed: 719 frames
    // are enough.
    EXPECT_GE((frames - firstStrikeFrame) / 60.0f, 12.0f - 1.0f / 60);
    EXPECT_EQ(f.level().ruby->gameObject().name(), "Ruby 1") << "round 0 without the freeing stage";
    EXPECT_GT(f.haptics.played.size(), 6u);
    EXPECT_GT(f.level().rockParticleList.size(), 0u);
    EXPECT_GT(f.level().fillTarget(), 0.0f) << "gold reached the crucible";

    // The gem lands on the plate; the round moves on and stops the hammer.
    Ref<Transform> gem = f.level().ruby;
    f.tick(4 * 60);
    ASSERT_TRUE(gem);
    EXPECT_EQ(gem->parent(), d.prop("Tarelka"));
    EXPECT_TRUE(f.level().level_1_passed);
}

}  // namespace
}  // namespace rs

/*
 * Drops drill shavings made from the stage 2 templates onto a plain box floor and checks their
 * whole life at rest. The fixture registers the templates, builds the floor and keeps references
 * to the pieces; a test throws them, ticks the world for some seconds and then looks at each
 * body's frozen flag, the physics backend's pair counts and the positions.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/bullet/BulletBackend.h"
#include "platform/scene/World.h"
#include "scene/Stage2Assets.h"
#include "scene/designer/Config.h"
#include "scene/sounds/Clips.h"

namespace rs {
namespace {

// The drill's shavings as the scene's templates make them, thrown onto a floor.
class Shavings : public ::testing::Test {
protected:
    World world{{}, 5};
    // The stage 2 numbers are written out here, so retuning these fields in the shipped file does
    // not shift the test.
    Stage2Assets assets = makeStage2Assets(Config::fromText(R"({"stage2": {"mechanicType": false, "smokeCount": 4,
        "SmokeDistance": 0.1, "InstrumentPositions": [-2.4, -3.2, -3.4],
        "InstrumentColors": [[0.6, 0.6, 0.6], [1.0, 0.3, 0.0]], "MaxShavings": 400}})",
                                                            "test.json"),
                                           makeGameClips());
    Ref<GameObject> floor;
    std::vector<Ref<GameObject>> pieces;

    void SetUp() override {
        registerStage2Templates(world, assets);
        GameObject& f = world.createObject("Floor");
        // The box is 0.1 thick and centred at -0.05, which puts its top face at height 0. The
        // height checks below rely on that.
        f.transform().setPosition({0, -0.05f, 0});
        f.addComponent<BoxCollider>().setSize({2, 0.1f, 2});
        floor = &f;
    }
    // Pieces of every shape dropped from one point, rolling off in different directions.
    void throwPieces(int n) {
        for (int i = 0; i < n; ++i) {
            // Names run from 1 to 7 and then repeat: i = 6 gives Ring_Particle_7 and i = 7 gives
            // Ring_Particle_1 again, so 14 pieces are two of each shape.
            GameObject& p = world.instantiate("Ring_Particle_" + std::to_string(1 + i % 7));
            p.transform().setPosition({0, 0.05f, 0});
            // Steps of 0.9 radians spread seven pieces over about one full turn (6.3 against
            // 6.28), so piece 7 sets off almost exactly the way piece 0 did.
            const float a = 0.9f * static_cast<float>(i);
            p.getComponent<RigidBody>()->setVelocity({0.3f * std::cos(a), 0, 0.3f * std::sin(a)});
            pieces.emplace_back(&p);
        }
    }
    void run(float seconds) {
        // Fixed steps of 1/60 second: run(2.5f) makes 150 ticks. The cast drops any part of a
        // tick.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) world.tick(1.0f / 60);
    }
    int frozen() const {
        int n = 0;
        // A reference to a destroyed piece tests false, so a lost piece lowers the count instead
        // of being dereferenced.
        for (const Ref<GameObject>& p : pieces) n += p && p->getComponent<RigidBody>()->backend()->frozen;
        return n;
    }
};

TEST_F(Shavings, RollToRestAndThenCostNoSimulationAndStayWhereTheyLay) {
    throwPieces(14);
    run(2.5f);
    ASSERT_EQ(frozen(), 14) << "every piece comes to rest within a couple of seconds";
    Physics::Backend& be = world.physics().backend();
    EXPECT_EQ(be.dispatcher.getNumManifolds(), 0) << "resting pieces and the floor make no contacts";
    // No pairs even in the broadphase: frozen pieces must not be tested against the floor or one
    // another at all.
    EXPECT_EQ(be.broadphase.getOverlappingPairCache()->getNumOverlappingPairs(), 0);
    std::vector<Vec3> lay;
    for (const Ref<GameObject>& p : pieces) {
        lay.push_back(p->transform().position());
        EXPECT_GT(lay.back().y, 0.0f) << "on the floor, not in it";
        EXPECT_LT(Vec3(lay.back().x, 0, lay.back().z).length(), 0.5f) << "and not far from where it landed";
    }
    run(7);  // past two of the pieces' own checks
    for (size_t i = 0; i < pieces.size(); ++i) {
        ASSERT_TRUE(pieces[i]) << "a piece on the floor is never alone";
        // Exact equality on purpose: a frozen piece must not drift by even a rounding error.
        EXPECT_EQ(pieces[i]->transform().position(), lay[i]);
    }
}

TEST_F(Shavings, PassThroughEachOtherButStillCountAsNeighbours) {
    // Two pieces dropped at one point with no push land on the very same spot.
    for (int i = 0; i < 2; ++i) {
        GameObject& p = world.instantiate("Ring_Particle_3");
        p.transform().setPosition({0.3f, 0.05f, 0.3f});
        pieces.emplace_back(&p);
    }
    run(2);
    ASSERT_EQ(frozen(), 2);
    EXPECT_LT((pieces[0]->transform().position() - pieces[1]->transform().position()).length(), 1e-4f);
    // The game's thinning-out rule still sees both pieces and the floor.
    EXPECT_EQ(world.physics().overlapSphereCount(pieces[0]->transform().position(), 0.1f), 3u);
}

TEST_F(Shavings, FallAgainWhenTheirSupportGoes) {
    throwPieces(7);
    run(2.5f);
    ASSERT_EQ(frozen(), 7);
    // Nothing touches the frozen pieces here, so they have to be woken by the loss of the floor
    // itself.
    world.destroy(*floor);
    run(0.5f);
    EXPECT_EQ(frozen(), 0);
    for (const Ref<GameObject>& p : pieces) EXPECT_LT(p->transform().position().y, -0.5f);
}

}  // namespace
}  // namespace rs

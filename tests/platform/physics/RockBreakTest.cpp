// The way the rock stage leans on physics, end to end: a whole rock falls as one
// body carrying kinematic chunks; a hammer trigger's stay breaks a chunk loose
// from inside the callback; the loose chunk falls through the layer-0 table
// while it is on layer 8 and lands on it once moved to layer 0.
#include "PhysicsFixture.h"
#include "platform/scene/GameObject.h"

using namespace rs;
using rs::test::PhysicsWorld;

namespace {

class Breaker final : public Behaviour {
public:
    Transform* looseParent = nullptr;
    int breaks = 0;
    void onTriggerStay(Collider& other) override {
        if (!other.gameObject().compareTag("hammer") || transform().childCount() == 0) return;
        Transform& chunk = transform().child(0);
        chunk.gameObject().getComponent<BoxCollider>()->setEnabled(true);
        chunk.gameObject().getComponent<RigidBody>()->setKinematic(false);
        chunk.setParent(looseParent);
        ++breaks;
    }
};

class RockBreak : public PhysicsWorld {};

TEST_F(RockBreak, ChunkLeavesTheRockFromATriggerCallbackAndObeysItsLayer) {
    physics().ignoreLayerCollision(8, 8);
    physics().ignoreLayerCollision(0, 8);
    box("Table", {0, -0.5f, 0}, {10, 1, 10});
    GameObject& loose = w.createObject("RockParticlesParent");

    GameObject& rock = box("Rock", {0, 1.5f, 0}, {1, 1, 1});
    body(rock, 4);
    auto& breaker = rock.addComponent<Breaker>();
    breaker.looseParent = &loose.transform();
    GameObject& chunk = box("Chunk", {0, 2.2f, 0}, {0.4f, 0.4f, 0.4f}, false, &rock.transform());
    chunk.getComponent<BoxCollider>()->setEnabled(false);
    body(chunk, 3, true, true);
    chunk.setLayer(8);

    steps(60);
    EXPECT_NEAR(rock.transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(chunk.transform().position().y, 1.2f, 0.03f);  // carried down with the rock
    EXPECT_EQ(breaker.breaks, 0);

    // The hammer head comes down over the rock.
    GameObject& hammer = box("Hammer", {0, 5, 0}, {0.7f, 0.5f, 0.5f}, true);
    hammer.setTag("hammer");
    steps(1);
    hammer.transform().setPosition({0, 1.1f, 0});
    steps(1);
    ASSERT_EQ(breaker.breaks, 1);
    EXPECT_EQ(chunk.transform().parent(), &loose.transform());
    EXPECT_NEAR(chunk.transform().position().y, 1.2f, 0.03f);  // re-parenting kept its place
    hammer.setActive(false);

    // Layer 8: it falls through the rock (layer 0) and the table.
    steps(25);
    EXPECT_LT(chunk.transform().position().y, 0.2f);  // resting on the rock or the table it would stay at 1.2 or 0.2
    chunk.transform().setPosition({3, 1, 0});
    chunk.setLayer(0);
    steps(60);
    EXPECT_NEAR(chunk.transform().position().y, 0.2f, 0.03f);
    EXPECT_NEAR(chunk.transform().position().x, 3, 0.05f);
}

}  // namespace

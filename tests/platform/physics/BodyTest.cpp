#include <cmath>

#include "PhysicsFixture.h"
#include "platform/scene/GameObject.h"

using namespace rs;
using rs::test::PhysicsWorld;
using rs::test::TriggerProbe;

namespace {

class Bodies : public PhysicsWorld {};

TEST_F(Bodies, ForceActsForExactlyOneStep) {
    struct Case {
        float mass;
        Vec3 force;
        bool gravity;
    };
    const Case cases[] = {
        {2, {10, 0, 0}, false},
        {0.5f, {0, 150, -20}, false},
        {4, {0, 50, 0}, true},
    };
    float x = 0;
    for (const Case& c : cases) {
        GameObject& g = sphere("Piece", {x += 10, 50, 0}, 0.2f);
        RigidBody& rb = body(g, c.mass, c.gravity);
        steps(1);
        const Vec3 v0 = rb.velocity();
        rb.addForce(c.force);
        rb.addForce(c.force);  // forces of one frame add up
        steps(1);
        const float dt = Physics::kFixedStep;
        const Vec3 g0 = c.gravity ? physics().gravity * dt : Vec3{};
        const Vec3 expected = v0 + c.force * (2 * dt / c.mass) + g0;
        EXPECT_NEAR(rb.velocity().x, expected.x, 1e-4f);
        EXPECT_NEAR(rb.velocity().y, expected.y, 1e-4f);
        EXPECT_NEAR(rb.velocity().z, expected.z, 1e-4f);
        // The next step adds nothing but gravity.
        steps(1);
        EXPECT_NEAR(rb.velocity().x, expected.x + g0.x, 1e-4f);
        EXPECT_NEAR(rb.velocity().y, expected.y + g0.y, 1e-4f);
    }
}

TEST_F(Bodies, ForceAddedInAFrameWithoutAStepWaitsForTheNextStep) {
    GameObject& g = sphere("Debris", {0, 10, 0}, 0.1f);
    RigidBody& rb = body(g, 2, false);
    rb.addForce({0, 100, 0});  // before the body has ever been stepped
    w.tick(0.01f);             // no step in this frame
    EXPECT_EQ(physics().stepsLastFrame(), 0);
    EXPECT_FLOAT_EQ(rb.velocity().y, 0);
    w.tick(0.01f);
    EXPECT_EQ(physics().stepsLastFrame(), 1);
    EXPECT_NEAR(rb.velocity().y, 100 / 2.0f * 0.02f, 1e-5f);
    // Mass changed at run time: the same force now gives half the change.
    rb.setMass(4);
    rb.addForce({0, 100, 0});
    steps(1);
    EXPECT_NEAR(rb.velocity().y, 1.0f + 0.5f, 1e-5f);
}

TEST_F(Bodies, FixedStepsAreCappedPerFrameAndNeverSpiral) {
    physics().maxStepsPerFrame = 3;
    GameObject& g = sphere("Ball", {0, 100, 0});
    RigidBody& rb = body(g);
    w.tick(1.0f);  // fifty steps due, three run
    EXPECT_EQ(physics().stepsLastFrame(), 3);
    const float vy = rb.velocity().y;
    EXPECT_NEAR(vy, -9.81f * 0.06f, 1e-4f);
    w.tick(1 / 60.f);  // the dropped time does not come back
    EXPECT_LE(physics().stepsLastFrame(), 1);
    int total = 0;
    for (int i = 0; i < 60; ++i) {
        w.tick(1 / 60.f);
        total += physics().stepsLastFrame();
    }
    EXPECT_NEAR(total, 50, 1);
    // Scaled time: paused time steps nothing.
    w.time().setTimeScale(0);
    w.tick(0.5f);
    EXPECT_EQ(physics().stepsLastFrame(), 0);
}

TEST_F(Bodies, DynamicBodyLandsOnStaticFloorAndWritesItsTransform) {
    box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    GameObject& crate = box("Crate", {0, 2, 0}, {0.5f, 0.5f, 0.5f});
    body(crate, 3);
    steps(150);
    EXPECT_NEAR(crate.transform().position().y, 0.25f, 0.05f);
    EXPECT_NEAR(crate.transform().position().x, 0, 0.01f);
}

// The stage-one rule: pieces start on layer 8, which meets neither layer 8 nor layer 0.
TEST_F(Bodies, LayerMatrixFiltersContactsAndTriggersUntilThePieceMovesToLayerZero) {
    physics().ignoreLayerCollision(8, 8);
    physics().ignoreLayerCollision(0, 8);
    EXPECT_FALSE(physics().layersCollide(8, 0));
    EXPECT_TRUE(physics().layersCollide(0, 0));

    box("Floor", {0, -0.5f, 0}, {40, 1, 40});  // layer 0
    GameObject& shelf = box("Shelf", {10, 0.5f, 0}, {4, 1, 4});
    shelf.setLayer(8);
    GameObject& zone = box("Zone", {-10, 1.5f, 0}, {4, 1, 4}, true);  // layer 0, clear of the floor
    auto& zoneProbe = zone.addComponent<TriggerProbe>();

    GameObject& ghost = box("Ghost", {0, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
    ghost.setLayer(8);
    body(ghost);
    GameObject& onShelf = box("OnShelf", {10, 1.5f, 0}, {0.5f, 0.5f, 0.5f});
    onShelf.setLayer(8);
    body(onShelf);
    GameObject& inZone = box("InZone", {-10, 1.5f, 0}, {0.5f, 0.5f, 0.5f});
    inZone.setLayer(8);
    body(inZone, 1, false);

    steps(15);  // 0.3 s, as long as a piece waits before moving to layer 0
    // Resting would leave them at 0.25 and 1.25.
    EXPECT_LT(ghost.transform().position().y, 0.2f);    // falling through the layer-0 floor
    EXPECT_LT(onShelf.transform().position().y, 1.2f);  // and through the layer-8 shelf
    EXPECT_EQ(zoneProbe.enters, 0);

    ghost.transform().setPosition({0, 1, 0});
    ghost.getComponent<RigidBody>()->setVelocity({});
    ghost.setLayer(0);
    inZone.setLayer(0);
    steps(100);
    EXPECT_NEAR(ghost.transform().position().y, 0.25f, 0.05f);
    EXPECT_EQ(zoneProbe.enters, 1);
    EXPECT_EQ(zoneProbe.stays, 100);

    // Changing the matrix at run time drops contacts and triggers already made.
    physics().ignoreLayerCollision(0, 0);
    steps(20);
    EXPECT_EQ(zoneProbe.stays, 100);
    EXPECT_LT(ghost.transform().position().y, 0.2f);
}

TEST_F(Bodies, KinematicChildFollowsItsParentAndFallsOnceDynamic) {
    GameObject& rock = w.createObject("Rock");
    rock.transform().setPosition({0, 3, 0});
    GameObject& chunk = box("Chunk", {0.5f, 3, 0}, {0.4f, 0.4f, 0.4f}, false, &rock.transform());
    RigidBody& rb = body(chunk, 3, true, true);
    GameObject& particles = w.createObject("RockParticlesParent");

    for (int i = 1; i <= 10; ++i) {
        rock.transform().setPosition({0.1f * i, 3, 0});
        steps(1);
        // The physics copy of the chunk is where the chunk's transform is.
        RaycastHit hit;
        ASSERT_TRUE(physics().raycast({{0.5f + 0.1f * i, 10, 0}, {0, -1, 0}}, 20, hit));
        EXPECT_EQ(hit.collider, chunk.getComponent<BoxCollider>());
        EXPECT_NEAR(hit.point.y, 3.2f, 1e-3f);
    }
    EXPECT_NEAR(chunk.transform().position().y, 3, 1e-5f);
    EXPECT_FLOAT_EQ(rb.velocity().y, 0);

    // Re-parented keeping its pose, then handed to physics.
    chunk.transform().setParent(&particles.transform());
    rb.setKinematic(false);
    EXPECT_NEAR(chunk.transform().position().x, 1.5f, 1e-5f);
    steps(10);
    const Vec3 p = chunk.transform().position();
    EXPECT_NEAR(p.x, 1.5f, 1e-4f);
    EXPECT_LT(p.y, 3 - 0.5f * 9.81f * 0.18f * 0.18f);
    EXPECT_LT(rb.velocity().y, -1.5f);
    // Its old parent moving no longer carries it.
    rock.transform().setPosition({5, 3, 0});
    steps(1);
    EXPECT_NEAR(chunk.transform().position().x, 1.5f, 1e-4f);
}

TEST_F(Bodies, ChildCollidersWithoutABodyMoveWithTheParentsBody) {
    box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    GameObject& rock = w.createObject("Rock");
    rock.transform().setPosition({0, 2, 0});
    rock.addComponent<SphereCollider>().setRadius(0.5f);
    body(rock, 4);
    GameObject& nub = box("Nub", {0.6f, 2, 0}, {0.4f, 0.4f, 0.4f}, false, &rock.transform());
    EXPECT_EQ(nub.getComponent<BoxCollider>()->attachedRigidbody(), rock.getComponent<RigidBody>());
    // A chunk with a kinematic body of its own rides along; its collider is off, as on a whole rock.
    GameObject& chunk = box("Chunk", {-0.3f, 2, 0}, {0.2f, 0.2f, 0.2f}, false, &rock.transform());
    chunk.getComponent<BoxCollider>()->setEnabled(false);
    body(chunk, 3, true, true);

    steps(100);
    const Vec3 p = rock.transform().position();
    EXPECT_NEAR(p.y, 0.5f, 0.05f);
    EXPECT_NEAR((chunk.transform().position() - p).length(), 0.3f, 1e-4f);
    // The ray meets the nub, reported as itself, where the body has carried it.
    const Vec3 n = nub.transform().position();
    EXPECT_NEAR((n - p).length(), 0.6f, 1e-4f);
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast({{n.x, 5, n.z}, {0, -1, 0}}, 10, hit));
    EXPECT_EQ(hit.collider, nub.getComponent<BoxCollider>());
    EXPECT_EQ(hit.gameObject, &nub);
}

TEST_F(Bodies, RemovingABodyLeavesItsCollidersStaticAndDestroyingIsClean) {
    GameObject& crate = box("Crate", {0, 5, 0}, {1, 1, 1});
    RigidBody& rb = body(crate);
    steps(10);
    const float fallen = crate.transform().position().y;
    EXPECT_LT(fallen, 5);
    w.destroy(rb);
    steps(1);  // the body still takes this frame's step; it goes at the frame's end
    const float left = crate.transform().position().y;
    EXPECT_LT(left, fallen);
    steps(10);
    EXPECT_FLOAT_EQ(crate.transform().position().y, left);
    RaycastHit hit;
    EXPECT_TRUE(physics().raycast({{0, 10, 0}, {0, -1, 0}}, 20, hit));
    w.destroy(crate);
    steps(1);
    EXPECT_FALSE(physics().raycast({{0, 10, 0}, {0, -1, 0}}, 20, hit));
}

}  // namespace

namespace {

TEST_F(Bodies, MovingAStaticColliderWakesWhatRestsOnIt) {
    GameObject& shelf = box("Shelf", {0, -0.5f, 0}, {4, 1, 4});
    GameObject& crate = box("Crate", {0, 0.25f, 0}, {0.5f, 0.5f, 0.5f});
    body(crate);
    steps(200);  // long enough to fall asleep
    const float rest = crate.transform().position().y;
    EXPECT_NEAR(rest, 0.25f, 0.02f);
    // The shelf slides away from under it.
    for (int i = 1; i <= 30; ++i) {
        shelf.transform().setPosition({0.2f * i, -0.5f, 0});
        steps(1);
    }
    steps(30);
    EXPECT_LT(crate.transform().position().y, rest - 1);
}

}  // namespace

namespace {

TEST_F(Bodies, ASwitchedOffBodySitsOutAndComesBackWhereItWas) {
    box("Floor", {0, -0.5f, 0}, {8, 1, 8});
    GameObject& crate = box("Crate", {0, 2, 0}, {0.5f, 0.5f, 0.5f});
    RigidBody& rb = body(crate);
    steps(5);
    crate.setActive(false);
    steps(1);
    const float off = crate.transform().position().y;
    rb.addForce({0, 5000, 0});  // a push while switched off is not kept for later
    steps(30);
    EXPECT_EQ(crate.transform().position().y, off) << "nothing moves it while it is off";
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast({{0, 10, 0}, {0, -1, 0}}, 20, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Floor") << "its collider left the world";
    crate.setActive(true);
    steps(1);
    EXPECT_LE(rb.velocity().y, 0.0f) << "back without the push";
    steps(100);
    EXPECT_NEAR(crate.transform().position().y, 0.25f, 0.02f) << "falls and lands as before";
    ASSERT_TRUE(physics().raycast({{0, 10, 0}, {0, -1, 0}}, 20, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Crate") << "its collider is back in the world";
}

// Steps pass over what has long been switched off (the pools, the other
// stages): switching it on, or pushing it meanwhile, must still be seen.
TEST_F(Bodies, WhatWasParkedLongAgoIsSeenWhenSwitchedOnOrPushed) {
    box("Floor", {0, -0.5f, 0}, {8, 1, 8});
    GameObject& shelf = box("Shelf", {3, 1, 0}, {1, 0.2f, 1});
    shelf.setActive(false);
    GameObject& crate = box("Crate", {0, 2, 0}, {0.5f, 0.5f, 0.5f});
    RigidBody& rb = body(crate);
    crate.setActive(false);
    GameObject& other = box("Other", {-3, 2, 0}, {0.5f, 0.5f, 0.5f});
    steps(5);
    other.setActive(false);  // a change elsewhere: the steps after it pass over the crate
    steps(5);
    rb.addForce({0, 5000, 0});
    steps(5);
    crate.setActive(true);
    steps(1);
    EXPECT_LE(rb.velocity().y, 0.0f) << "a push while parked is dropped, as ever";
    steps(100);
    EXPECT_NEAR(crate.transform().position().y, 0.25f, 0.02f);

    RaycastHit hit;
    ASSERT_TRUE(physics().raycast({{3, 10, 0}, {0, -1, 0}}, 20, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Floor");
    shelf.setActive(true);
    steps(1);
    ASSERT_TRUE(physics().raycast({{3, 10, 0}, {0, -1, 0}}, 20, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Shelf") << "switched on with nothing else changed";
}

}  // namespace

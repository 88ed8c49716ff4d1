#include <gtest/gtest.h>

#include "effects/RingParticle.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/World.h"

namespace rs {
namespace {

// A shaving as the templates make it (body, small box, the behaviour), over an
// optional floor, checked on its own 3 s schedule.
struct ShavingWorld {
    World world{{}, 3};
    Ref<GameObject> piece;
    Ref<GameObject> floor;

    explicit ShavingWorld(bool withFloor, Vec3 at = {0, 0.02f, 0}, bool gravity = true) {
        if (withFloor) {
            GameObject& f = world.createObject("Floor");
            f.transform().setPosition({0, -0.05f, 0});
            f.addComponent<BoxCollider>().setSize({4, 0.1f, 4});
            floor = &f;
        }
        GameObject& p = world.createObject("Ring_Particle_1");
        p.transform().setPosition(at);
        RigidBody& b = p.addComponent<RigidBody>();
        b.setUseGravity(gravity);
        p.addComponent<BoxCollider>().setSize({0.04f, 0.012f, 0.03f});
        p.addComponent<RingParticle>();
        piece = &p;
    }
    // Runs up to the given scaled time at 60 fps.
    void runTo(double t) {
        while (world.time().time() + 1e-9 < t) world.tick(1.0f / 60);
    }
};

TEST(RingParticle, AloneAtItsCheckIsRemovedOnTheFirstCheck) {
    ShavingWorld s(false, {0, 5, 0}, false);  // floating in the air, nothing near
    s.runTo(2.95);
    EXPECT_TRUE(s.piece);
    s.runTo(3.05);
    EXPECT_FALSE(s.piece);
}

TEST(RingParticle, RestingOnTheFloorStaysUntilItsSupportGoes) {
    ShavingWorld s(true);
    s.runTo(2.0);
    ASSERT_GE(s.world.physics().overlapSphere(s.piece->transform().position(), 0.1f).size(), 2u)
        << "the piece must be resting on the floor";
    s.runTo(9.5);
    EXPECT_TRUE(s.piece) << "survives the checks at 3, 6 and 9 s";
    // The floor goes; the piece falls away and is alone at its next check.
    s.world.destroy(*s.floor);
    s.runTo(11.9);
    EXPECT_TRUE(s.piece);
    s.runTo(12.1);
    EXPECT_FALSE(s.piece);
}

TEST(RingParticle, ExactlyOneOtherColliderKeepsIt) {
    ShavingWorld s(false, {0, 0, 0}, false);
    GameObject& other = s.world.createObject("Other");
    other.transform().setPosition({0.05f, 0, 0});
    other.addComponent<SphereCollider>().setRadius(0.01f);
    s.runTo(3.1);
    ASSERT_TRUE(s.piece);
    EXPECT_EQ(s.world.physics().overlapSphere(s.piece->transform().position(), 0.1f).size(), 2u);
}

}  // namespace
}  // namespace rs

// A ball on a box: outside the box's core the contact is the exact one, which
// Bullet's own convex test finds within its tolerance; deeper in it is Bullet's
// test itself, to the bit.
#include <gtest/gtest.h>

#include <algorithm>

#include "PairRun.h"
#include "platform/math/Random.h"
#include "platform/physics/bullet/SphereOnBox.h"

using namespace rs;

namespace {

using test::randomTurn;

// Runs the same box and ball through two dispatchers, one left with Bullet's stock algorithms and
// one with SphereOnBoxAlgorithm registered, so that each test can compare their contacts.
struct SphereOnBox : ::testing::Test {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher bullets{&config};
    btCollisionDispatcher ours{&config};
    btGjkEpaPenetrationDepthSolver depthSolver;
    SphereOnBoxAlgorithm::CreateFunc sphereOnBox{&depthSolver};
    btBoxShape slab{btVector3(0.9f, 0.05f, 0.6f)};
    btCollisionObject box, ball;
    std::unique_ptr<btSphereShape> sphere;
    // A fixed seed gives the same cases on every run, so the case number in a failure message is
    // enough to find it again.
    Random rng{5};

    void SetUp() override {
        // Bullet looks algorithms up by the ordered pair of shape types, so both orders are
        // registered; with one missing, that order would only compare Bullet with itself.
        ours.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &sphereOnBox);
        ours.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereOnBox);
        // The margin is taken out of the half extents, not added: the core becomes 0.8875 x 0.0375
        // x 0.5875 and the outer size stays.
        slab.setMargin(0.0125f);
        box.setCollisionShape(&slab);
        box.setWorldTransform(btTransform(randomTurn(rng), btVector3(0.3f, 1.2f, -0.4f)));
    }

    void newBall() {
        // The ball keeps only a raw pointer to its shape, so it must be given the new sphere as
        // soon as the old one is freed.
        sphere = std::make_unique<btSphereShape>(rng.range(0.005f, 0.04f));
        ball.setCollisionShape(sphere.get());
    }
    void placeBall(btVector3 centreInBox) {
        ball.setWorldTransform(btTransform(randomTurn(rng), box.getWorldTransform()(centreInBox)));
    }

    std::vector<test::Contact> collide(btCollisionDispatcher& dispatcher, bool boxFirst) {
        return boxFirst ? test::PairRun(dispatcher, box, ball).step() : test::PairRun(dispatcher, ball, box).step();
    }
};

}  // namespace

TEST_F(SphereOnBox, OutsideTheCoreTheContactIsExact) {
    const btVector3 core = slab.getHalfExtentsWithoutMargin();
    int touching = 0;
    for (int i = 0; i < 600; ++i) {
        // Over a face, an edge or a corner: a point about the box and its nearest on the core.
        btVector3 p(rng.range(-1.3f, 1.3f), rng.range(-0.3f, 0.3f), rng.range(-1.0f, 1.0f));
        // Clamping gives the nearest core point: (1, 0.2, 0) goes to (0.8875, 0.0375, 0), on an
        // edge. A point in the core or almost on it is skipped, as it gives no usable direction.
        btVector3 nearest = p;
        for (int k = 0; k < 3; ++k) nearest[k] = std::clamp(p[k], -core[k], core[k]);
        if ((p - nearest).length() < 1e-3f) continue;
        const btVector3 out = (p - nearest).normalized();
        // Sunk into the rounding, or clear of the box (past a contact's reach).
        const bool apart = i % 4 == 0;
        newBall();
        const float rounding = slab.getMargin() + sphere->getRadius();
        // A negative gap is penetration. With radius 0.02 the rounding is 0.0325, so the deepest
        // centre still lies 0.00325 outside the core.
        const float gap = apart ? rng.range(0.03f, 0.08f) : rng.range(-0.9f * rounding, -1e-4f);
        placeBall(nearest + out * (rounding + gap));
        for (bool boxFirst : {true, false}) {
            const auto want = collide(bullets, boxFirst);
            const auto got = collide(ours, boxFirst);
            ASSERT_EQ(got.size(), want.size()) << "case " << i << (boxFirst ? " box first" : " ball first");
            ASSERT_EQ(got.size(), apart ? 0u : 1u) << "case " << i;
            if (apart) continue;
            ++touching;
            // The depth is held tightly to the constructed gap, but only loosely to Bullet's
            // iterative answer.
            EXPECT_NEAR(got[0].depth, gap, 1e-5f) << "case " << i;
            EXPECT_NEAR(got[0].depth, want[0].depth, 1e-3f) << "case " << i;
            EXPECT_GT(got[0].normal.dot(want[0].normal), 0.9999f) << "case " << i;
            EXPECT_LT((got[0].onB - want[0].onB).length(), 2e-3f) << "case " << i;
        }
    }
    // At most 450 cases in two orders, 900 in all, can touch; this catches a loop that skipped too
    // many.
    EXPECT_GT(touching, 600);
}

TEST_F(SphereOnBox, WithinTheCoreItIsBulletsTestToTheBit) {
    const btVector3 core = slab.getHalfExtentsWithoutMargin();
    for (int i = 0; i < 200; ++i) {
        newBall();
        placeBall({rng.range(-core.x(), core.x()), rng.range(-core.y(), core.y()), rng.range(-core.z(), core.z())});
        for (bool boxFirst : {true, false}) {
            const auto want = collide(bullets, boxFirst);
            const auto got = collide(ours, boxFirst);
            ASSERT_EQ(got, want) << "case " << i << (boxFirst ? " box first" : " ball first");
        }
    }
}

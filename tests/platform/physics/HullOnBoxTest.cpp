// The hull-on-a-box contact over the middle of a face must be the exact one,
// which Bullet's own convex test finds within its tolerance, and everywhere
// else Bullet's test itself, to the bit.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "PairRun.h"
#include "platform/math/Random.h"
#include "platform/physics/bullet/HullCache.h"
#include "platform/physics/bullet/HullOnBox.h"
#include "scene/meshes/RockMeshes.h"

using namespace rs;

namespace {

using test::randomTurn;

// The first contact point and how many there were; with none, the other fields stay zero, so two
// misses compare equal.
struct Contact {
    int points = 0;
    btVector3 normal{0, 0, 0}, onB{0, 0, 0};
    float depth = 0;
};

Contact collide(btCollisionDispatcher& dispatcher, const btCollisionObject& a, const btCollisionObject& b) {
    // A new PairRun for every call, so no contact from an earlier pose is carried into this one.
    const std::vector<test::Contact> points = test::PairRun(dispatcher, a, b).step();
    return points.empty() ? Contact{} : Contact{int(points.size()), points[0].normal, points[0].onB, points[0].depth};
}

struct HullOnBox : ::testing::Test {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher bullets{&config};
    // The same pair can go through either dispatcher; only this one gets the algorithm under test,
    // in SetUp().
    btCollisionDispatcher ours{&config};
    btGjkEpaPenetrationDepthSolver depthSolver;
    HullOnBoxAlgorithm::CreateFunc hullOnBox{&depthSolver};
    btBoxShape slab{btVector3(0.9f, 0.5f, 0.6f)};
    btCollisionObject box, piece;
    std::unique_ptr<btConvexHullShape> hull;
    Random rng{11};

    void SetUp() override {
        // Bullet looks algorithms up by the two shape types in order, so box-hull and hull-box
        // each need an entry.
        ours.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE, &hullOnBox);
        ours.registerCollisionCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &hullOnBox);
        slab.setMargin(0.04f);
        box.setCollisionShape(&slab);
        // Turned and shifted so that a mix-up of world and box space would show.
        box.setWorldTransform(btTransform(randomTurn(rng), btVector3(0.3f, 1.2f, -0.4f)));
    }

    // A new piece, turned anyhow, with its lowest corner `gap` off the slab's
    // face at (u, v) of the face (-1..1 across it).
    void placePiece(int face, float u, float v, float gap) {
        hull = HullCache::buildInFull(*stonegen::makeShard(rng, "shard"), {0.1f, 0.1f, 0.1f});
        // Assigning `hull` has just deleted the previous shape, to which the piece still points
        // until this line.
        piece.setCollisionShape(hull.get());
        // Faces 0 to 2 look along +x, +y and +z, faces 3 to 5 along the negative axes. Face 4, for
        // instance, gives axis 1 and side -1, so outward is (0, -1, 0).
        const int axis = face % 3;
        const float side = face < 3 ? 1.0f : -1.0f;
        const btQuaternion turn = randomTurn(rng);
        btVector3 outward(0, 0, 0);
        outward[axis] = side;
        // The corner that reaches furthest towards the slab. The direction is turned back into the
        // hull's own space for the search, and the margin is left out here because it is added to
        // the height below.
        const btVector3 lowest =
            hull->localGetSupportVertexWithoutMarginNonVirtual(quatRotate(turn.inverse(), -outward));
        btVector3 at(0, 0, 0);
        at[(axis + 1) % 3] = u * slab.getHalfExtentsWithMargin()[(axis + 1) % 3];
        at[(axis + 2) % 3] = v * slab.getHalfExtentsWithMargin()[(axis + 2) % 3];
        at[axis] = side * (slab.getHalfExtentsWithMargin()[axis] + hull->getMargin() + gap);
        // With this origin the turned lowest corner lands exactly on `at`: turn * lowest + (at -
        // turn * lowest) = at.
        const btTransform inBox(turn, at - quatRotate(turn, lowest));
        piece.setWorldTransform(box.getWorldTransform() * inBox);
    }
};

}  // namespace

TEST_F(HullOnBox, OverAFaceTheContactIsExact) {
    int touching = 0, quick = 0;
    for (int i = 0; i < 600; ++i) {
        // Resting, sunk into the margins, or clear of the slab (but within its bounds).
        const bool apart = i % 4 == 0;
        const float gap = apart ? rng.range(0.02f, 0.05f) : rng.range(-0.035f, 0.0f);
        placePiece(i % 6, rng.range(-0.5f, 0.5f), rng.range(-0.5f, 0.5f), gap);
        for (bool boxFirst : {true, false}) {
            const btCollisionObject& a = boxFirst ? box : piece;
            const btCollisionObject& b = boxFirst ? piece : box;
            const Contact want = collide(bullets, a, b);
            const Contact got = collide(ours, a, b);
            ASSERT_EQ(got.points, want.points) << "case " << i << (boxFirst ? " box first" : " hull first");
            ASSERT_EQ(got.points, apart ? 0 : 1) << "case " << i;
            // There is no depth or normal to compare without a contact.
            if (apart) continue;
            ++touching;
            // Exact where Bullet's test stops within its tolerance (up to 2.5 mm here).
            EXPECT_NEAR(got.depth, gap, 1e-5f) << "case " << i;
            EXPECT_NEAR(got.depth, want.depth, 3e-3f) << "case " << i;
            EXPECT_GT(got.normal.dot(want.normal), 0.9999f) << "case " << i;
            // Compares only the height along the normal, not where on the face the point lies.
            EXPECT_NEAR(got.onB.dot(got.normal), want.onB.dot(got.normal), 3e-3f) << "case " << i;

            btCollisionObjectWrapper wa(nullptr, a.getCollisionShape(), &a, a.getWorldTransform(), -1, -1);
            btCollisionObjectWrapper wb(nullptr, b.getCollisionShape(), &b, b.getWorldTransform(), -1, -1);
            // The quick test is called directly, because a result from the dispatcher does not
            // tell whether it or the fallback answered. The scratch manifold gives the probe
            // somewhere to put its contact.
            btPersistentManifold scratch(&a, &b, 0, 1, 1);
            btManifoldResult probe(&wa, &wb);
            probe.setPersistentManifold(&scratch);
            if (HullOnBoxAlgorithm::collideOverFace(&wa, &wb, probe, 1)) ++quick;
        }
    }
    EXPECT_EQ(quick, touching) << "over the middle of a face the quick test answers";
}

TEST_F(HullOnBox, OffTheFaceItIsBulletsTestToTheBit) {
    for (int i = 0; i < 300; ++i) {
        // Over an edge or a corner, or sunk past the margin into the slab.
        const bool sunk = i % 3 == 0;
        // For i = 1 the face is +y and u runs along z, so the corner lies at 0.97 * 0.6 = 0.582 up
        // to 1.1 * 0.6 = 0.66, around the edge at 0.6. Odd cases take the positive side, even ones
        // the negative.
        const float u = sunk ? rng.range(-0.5f, 0.5f) : rng.range(0.97f, 1.1f) * (i % 2 ? 1 : -1);
        placePiece(i % 6, u, rng.range(-1.1f, 1.1f), sunk ? rng.range(-0.09f, -0.05f) : rng.range(-0.03f, 0.02f));
        const Contact want = collide(bullets, box, piece);
        const Contact got = collide(ours, box, piece);
        ASSERT_EQ(got.points, want.points) << "case " << i;
        // Plain equality, with no tolerance: here the same computation is expected, not just a
        // close answer.
        EXPECT_EQ(got.depth, want.depth) << "case " << i;
        EXPECT_EQ(got.normal, want.normal) << "case " << i;
        EXPECT_EQ(got.onB, want.onB) << "case " << i;
    }
}

// A convex pair's contacts must be Bullet's own to the bit, step after step,
// while it passes over the steps it can prove apart; and what it proves must
// hold: the separation along an axis is never more than the shapes' distance.
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <gtest/gtest.h>

#include <memory>

#include "PairRun.h"
#include "platform/math/Random.h"
#include "platform/physics/bullet/ConvexPair.h"
#include "platform/physics/bullet/HullCache.h"
#include "scene/meshes/RockMeshes.h"

using namespace rs;
using test::randomTurn;

namespace {

struct ConvexPair : ::testing::Test {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher bullets{&config};
    btCollisionDispatcher ours{&config};
    btGjkEpaPenetrationDepthSolver depthSolver;
    ConvexPairAlgorithm::CreateFunc convexPair{&depthSolver};
    btCollisionObject first, second;
    std::unique_ptr<btConvexHullShape> firstHull, secondHull;
    btBoxShape slab{btVector3(0.5f, 0.2f, 0.3f)};
    Random rng{23};

    void SetUp() override {
        ours.registerCollisionCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE, &convexPair);
    }

    // Two new pieces of the game's shard meshes, of the sizes the rocks break into.
    void newPieces() {
        const auto sized = [&] {
            const float s = rng.range(0.1f, 0.4f);
            return HullCache::buildInFull(*stonegen::makeShard(rng, "shard"), {s, s, s});
        };
        firstHull = sized();
        secondHull = sized();
        first.setCollisionShape(firstHull.get());
        second.setCollisionShape(secondHull.get());
    }

    btVector3 randomDirection() {
        btVector3 d(rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f));
        return d.length2() < 1e-4f ? btVector3(0, 1, 0) : d.normalized();
    }

    // Bullet's distance between the two cores (margins left out).
    float coreDistance() {
        const auto* a = static_cast<const btConvexShape*>(first.getCollisionShape());
        btVoronoiSimplexSolver simplex;
        btGjkPairDetector gjk(a, secondHull.get(), &simplex, &depthSolver);
        btGjkPairDetector::ClosestPointInput input;
        input.m_transformA = first.getWorldTransform();
        input.m_transformB = second.getWorldTransform();
        btPointCollector out;
        gjk.getClosestPoints(input, out, nullptr);
        return out.m_distance + a->getMargin() + secondHull->getMargin();
    }
};

}  // namespace

TEST_F(ConvexPair, StepAfterStepItIsBulletsTestToTheBit) {
    for (int i = 0; i < 80; ++i) {
        newPieces();
        // Far from the world's centre too, where pieces fall off the bench.
        const btVector3 at = i % 4 == 0 ? btVector3(3, -400, 2) : btVector3(0.2f, 1.1f, -0.3f);
        first.setWorldTransform(btTransform(randomTurn(rng), at));
        const btVector3 towards = randomDirection();
        const btQuaternion spin(randomDirection(), rng.range(0.0f, 0.15f));
        btTransform pose(randomTurn(rng), at + towards * 0.7f);
        second.setWorldTransform(pose);
        test::PairRun theirs(bullets, first, second), mine(ours, first, second);
        // The second piece closes in, turning, meets the first and passes into it.
        for (int step = 0; step < 45; ++step) {
            pose.setOrigin(pose.getOrigin() - towards * 0.02f);
            pose.setRotation(spin * pose.getRotation());
            second.setWorldTransform(pose);
            ASSERT_EQ(mine.step(), theirs.step()) << "pair " << i << " step " << step;
        }
    }
}

TEST_F(ConvexPair, TheSeparationOnAnAxisIsNeverMoreThanTheDistance) {
    int provedApart = 0;
    for (int i = 0; i < 400; ++i) {
        newPieces();
        if (i % 2) first.setCollisionShape(&slab);  // a piece by the work surface
        first.setWorldTransform(btTransform(randomTurn(rng), btVector3(0.2f, 1.1f, -0.3f)));
        const btVector3 towards = randomDirection();
        second.setWorldTransform(
            btTransform(randomTurn(rng), first.getWorldTransform().getOrigin() + towards * rng.range(0.05f, 0.9f)));
        const float distance = coreDistance();
        btCollisionObjectWrapper wa(nullptr, first.getCollisionShape(), &first, first.getWorldTransform(), -1, -1);
        btCollisionObjectWrapper wb(nullptr, secondHull.get(), &second, second.getWorldTransform(), -1, -1);
        // Any axis at all, and the one between the two centres, which a pair starts from.
        for (const btVector3& axis : {randomDirection(), -towards}) {
            const float separation = ConvexPairAlgorithm::separationAlong(axis, &wa, &wb);
            EXPECT_LE(separation, distance + 1e-5f) << "pair " << i;
            if (separation > 0.05f) ++provedApart;
        }
    }
    // Pieces clear of each other are mostly seen to be so from their centres alone.
    EXPECT_GT(provedApart, 200);
}

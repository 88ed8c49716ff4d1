#include "platform/physics/bullet/ConvexPair.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

namespace rs {
namespace {

// Covers the rounding of the two support searches and of GJK's own sums, so
// that a pair passed over is one GJK would have found too far apart as well.
constexpr btScalar kRoundingSlack = 1e-4f;

btVector3 supportWithoutMargin(const btCollisionObjectWrapper* body, const btVector3& direction) {
    const btMatrix3x3& basis = body->getWorldTransform().getBasis();
    const auto* shape = static_cast<const btConvexShape*>(body->getCollisionShape());
    return basis * shape->localGetSupportVertexWithoutMarginNonVirtual(direction * basis);
}

// How much of an overlap these pairs push out in one step; the world's factor
// for every other contact is 0.5.
constexpr btScalar kOverlapErp = 0.75f;

}  // namespace

// A broken rock's pieces turn solid while passing through each other and the
// heap, and every step two of them overlap costs the pair a penetration
// search: pushed apart faster, a heap costs about a sixth less, and its
// busiest steps a quarter less. Only the pairs this algorithm and its two
// variants test (hull on hull, hull on box, ball on box; all end in endPair):
// the same push for every contact, box on box too, made heaps of small boxes
// jitter (10 of 300 still moving after 3 s at 0.8).
void ConvexPairAlgorithm::pushOverlapsApart() {
    for (int i = 0; i < manifold_->getNumContacts(); ++i) {
        btManifoldPoint& p = manifold_->getContactPoint(i);
        if (p.getDistance() < 0) {
            p.m_contactPointFlags |= BT_CONTACT_FLAG_HAS_CONTACT_ERP;
            p.m_contactERP = kOverlapErp;
        } else {
            p.m_contactPointFlags &= ~BT_CONTACT_FLAG_HAS_CONTACT_ERP;
        }
    }
}

ConvexPairAlgorithm::ConvexPairAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                                         const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                         btConvexPenetrationDepthSolver* depthSolver)
    : btActivatingCollisionAlgorithm(ci, body0, body1), depthSolver_(depthSolver), manifold_(ci.m_manifold) {
    // Until GJK has run, the line between the two centres.
    const btVector3 between = body0->getWorldTransform().getOrigin() - body1->getWorldTransform().getOrigin();
    partingAxis_ = between.length2() > SIMD_EPSILON ? between.normalized() : btVector3(0, 1, 0);
}

ConvexPairAlgorithm::~ConvexPairAlgorithm() {
    if (ownManifold_ && manifold_) m_dispatcher->releaseManifold(manifold_);
}

void ConvexPairAlgorithm::processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                           const btDispatcherInfo& info, btManifoldResult* result) {
    const btScalar reach = beginPair(body0, body1, *result);
    testUnlessApart(body0, body1, info, *result, reach);
    endPair(*result);
}

btScalar ConvexPairAlgorithm::separationAlong(const btVector3& axis, const btCollisionObjectWrapper* body0,
                                              const btCollisionObjectWrapper* body1) {
    // Relative to the second body's origin, so far from the world's centre the sums stay as exact.
    const btVector3 between = body0->getWorldTransform().getOrigin() - body1->getWorldTransform().getOrigin();
    const btVector3 nearestOfFirst = supportWithoutMargin(body0, -axis) + between;
    const btVector3 nearestOfSecond = supportWithoutMargin(body1, axis);
    return axis.dot(nearestOfFirst - nearestOfSecond);
}

btScalar ConvexPairAlgorithm::beginPair(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                        btManifoldResult& result) {
    if (!manifold_) {
        manifold_ = m_dispatcher->getNewManifold(body0->getCollisionObject(), body1->getCollisionObject());
        ownManifold_ = true;
    }
    result.setPersistentManifold(manifold_);
    return manifold_->getContactBreakingThreshold() + result.m_closestPointDistanceThreshold;
}

void ConvexPairAlgorithm::testUnlessApart(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                          const btDispatcherInfo& info, btManifoldResult& result, btScalar reach) {
    const auto* a = static_cast<const btConvexShape*>(body0->getCollisionShape());
    const auto* b = static_cast<const btConvexShape*>(body1->getCollisionShape());
    const btScalar maxDistance = a->getMargin() + b->getMargin() + reach;
    if (separationAlong(partingAxis_, body0, body1) > maxDistance + kRoundingSlack) return;

    btVoronoiSimplexSolver simplex;
    btGjkPairDetector gjk(a, b, &simplex, depthSolver_);
    gjk.setMinkowskiA(a);
    gjk.setMinkowskiB(b);
    btGjkPairDetector::ClosestPointInput input;
    input.m_maximumDistanceSquared = maxDistance * maxDistance;
    input.m_transformA = body0->getWorldTransform();
    input.m_transformB = body1->getWorldTransform();
    gjk.getClosestPoints(input, result, info.m_debugDraw);
    const btVector3 ended = gjk.getCachedSeparatingAxis();
    if (ended.length2() > SIMD_EPSILON) partingAxis_ = ended.normalized();
}

}  // namespace rs

/*
 * Gives the convex-pair algorithms their shared start and their fallback. beginPair settles which
 * contact manifold the pair writes to and how far apart the shapes may be, and bulletsTest runs
 * GJK with that distance. beginPair has to come first in a step, because the result needs its
 * manifold before a contact is reported.
 */
#include "platform/physics/ConvexPair.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

namespace rs {

ConvexPairAlgorithm::ConvexPairAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                                         const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                         btConvexPenetrationDepthSolver* depthSolver)
    : btActivatingCollisionAlgorithm(ci, body0, body1), depthSolver_(depthSolver), manifold_(ci.m_manifold) {}

ConvexPairAlgorithm::~ConvexPairAlgorithm() {
    // A manifold that came in through the construction info belongs to the caller; one that
    // beginPair asked for is given back here.
    if (ownManifold_ && manifold_) m_dispatcher->releaseManifold(manifold_);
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

btVector3 ConvexPairAlgorithm::bulletsTest(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                           const btDispatcherInfo& info, btManifoldResult& result, btScalar reach) {
    const auto* a = static_cast<const btConvexShape*>(body0->getCollisionShape());
    const auto* b = static_cast<const btConvexShape*>(body1->getCollisionShape());
    btVoronoiSimplexSolver simplex;
    btGjkPairDetector gjk(a, b, &simplex, depthSolver_);
    gjk.setMinkowskiA(a);
    gjk.setMinkowskiB(b);
    btGjkPairDetector::ClosestPointInput input;
    // The search works on the cores, so both margins are added to the reach: margins of 0.04 each
    // and a reach of 0.02 give 0.1, squared to 0.01.
    const btScalar maxDistance = a->getMargin() + b->getMargin() + reach;
    input.m_maximumDistanceSquared = maxDistance * maxDistance;
    input.m_transformA = body0->getWorldTransform();
    input.m_transformB = body1->getWorldTransform();
    gjk.getClosestPoints(input, result, info.m_debugDraw);
    // This is filled in by getClosestPoints and need not have unit length, so a caller that keeps
    // it has to check and normalise it.
    return gjk.getCachedSeparatingAxis();
}

}  // namespace rs

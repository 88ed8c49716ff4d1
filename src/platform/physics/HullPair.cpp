#include "platform/physics/HullPair.h"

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

}  // namespace

btScalar HullPairAlgorithm::separationAlong(const btVector3& axis, const btCollisionObjectWrapper* body0,
                                            const btCollisionObjectWrapper* body1) {
    // Relative to the second body's origin, so far from the world's centre the sums stay as exact.
    const btVector3 between = body0->getWorldTransform().getOrigin() - body1->getWorldTransform().getOrigin();
    const btVector3 nearestOfFirst = supportWithoutMargin(body0, -axis) + between;
    const btVector3 nearestOfSecond = supportWithoutMargin(body1, axis);
    return axis.dot(nearestOfFirst - nearestOfSecond);
}

void HullPairAlgorithm::processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                         const btDispatcherInfo& info, btManifoldResult* result) {
    const btScalar reach = beginPair(body0, body1, *result);
    if (axis_.isZero()) {
        const btVector3 between = body0->getWorldTransform().getOrigin() - body1->getWorldTransform().getOrigin();
        axis_ = between.length2() > SIMD_EPSILON ? between.normalized() : btVector3(0, 1, 0);
    }
    const btScalar margins = body0->getCollisionShape()->getMargin() + body1->getCollisionShape()->getMargin();
    if (!(separationAlong(axis_, body0, body1) > margins + reach + kRoundingSlack)) {
        const btVector3 ended = bulletsTest(body0, body1, info, *result, reach);
        if (ended.length2() > SIMD_EPSILON) axis_ = ended.normalized();
    }
    endPair(*result);
}

}  // namespace rs

#include "platform/physics/bullet/SphereOnBox.h"

#include <algorithm>

namespace rs {

bool SphereOnBoxAlgorithm::collideOutsideCore(const btCollisionObjectWrapper* body0,
                                              const btCollisionObjectWrapper* body1, btManifoldResult& result,
                                              btScalar reach) {
    const bool boxFirst = body0->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE;
    const btCollisionObjectWrapper* boxWrap = boxFirst ? body0 : body1;
    const btCollisionObjectWrapper* ballWrap = boxFirst ? body1 : body0;
    const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
    const auto* ball = static_cast<const btSphereShape*>(ballWrap->getCollisionShape());

    // The ball's centre in the box's frame, and the nearest point of the core box to it.
    const btTransform& boxPose = boxWrap->getWorldTransform();
    const btVector3 centre = boxPose.invXform(ballWrap->getWorldTransform().getOrigin());
    const btVector3 core = box->getHalfExtentsWithoutMargin();
    btVector3 nearest = centre;
    for (int i = 0; i < 3; ++i) nearest[i] = std::clamp(centre[i], -core[i], core[i]);
    const btVector3 away = centre - nearest;
    const btScalar coreDistance = away.length();
    // A centre within (or almost within) the core needs a penetration depth: Bullet's test finds it.
    if (!(coreDistance > btScalar(1e-5))) return false;

    // The ball's margin is its radius: both are rounded shapes about their cores.
    const btScalar gap = coreDistance - box->getMargin() - ball->getRadius();
    if (gap >= reach) return true;  // apart: no contact, as Bullet's test would find
    const btVector3 normal = boxPose.getBasis() * (away / coreDistance);
    // Reported as Bullet does: the normal on the second body, a point on its rounded surface.
    if (boxFirst)
        result.addContactPoint(-normal, ballWrap->getWorldTransform().getOrigin() - normal * ball->getRadius(), gap);
    else
        result.addContactPoint(normal, boxPose(nearest) + normal * box->getMargin(), gap);
    return true;
}

void SphereOnBoxAlgorithm::processCollision(const btCollisionObjectWrapper* body0,
                                            const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                                            btManifoldResult* result) {
    const btScalar reach = beginPair(body0, body1, *result);
    if (!collideOutsideCore(body0, body1, *result, reach)) testUnlessApart(body0, body1, info, *result, reach);
    endPair(*result);
}

}  // namespace rs

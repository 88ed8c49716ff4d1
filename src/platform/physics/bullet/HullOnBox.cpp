#include "platform/physics/bullet/HullOnBox.h"

namespace rs {

bool HullOnBoxAlgorithm::collideOverFace(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                         btManifoldResult& result, btScalar reach) {
    const bool boxFirst = body0->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE;
    const btCollisionObjectWrapper* boxWrap = boxFirst ? body0 : body1;
    const btCollisionObjectWrapper* hullWrap = boxFirst ? body1 : body0;
    const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
    const auto* hull = static_cast<const btConvexHullShape*>(hullWrap->getCollisionShape());

    // The hull in the box's frame, and its bounds there (a little generous).
    const btTransform& boxPose = boxWrap->getWorldTransform();
    const btTransform hullInBox = boxPose.inverseTimes(hullWrap->getWorldTransform());
    btVector3 lo, hi;
    hull->getAabb(hullInBox, lo, hi);
    // Bullet measures between the box shrunk by its margin and the hull's own corners.
    const btVector3 core = box->getHalfExtentsWithoutMargin();
    bool within[3];
    for (int i = 0; i < 3; ++i) within[i] = lo[i] >= -core[i] && hi[i] <= core[i];
    int axis = -1;
    for (int k = 0; k < 3; ++k)
        if (!within[k] && within[(k + 1) % 3] && within[(k + 2) % 3]) axis = k;
    if (axis < 0) return false;

    const btScalar side = lo[axis] + hi[axis] > 0 ? 1 : -1;
    const btVector3 towardBox = hullInBox.getBasis().getRow(axis) * -side;
    const btVector3 lowest = hull->localGetSupportVertexWithoutMarginNonVirtual(towardBox);
    const btVector3 lowestInBox = hullInBox(lowest);
    const btScalar coreGap = side * lowestInBox[axis] - core[axis];
    // Cores that meet need a penetration depth: Bullet's test finds it.
    if (!(coreGap > 0)) return false;

    const btScalar gap = coreGap - box->getMargin() - hull->getMargin();
    if (gap >= reach) return true;  // apart: no contact, as Bullet's test would find
    btVector3 face(0, 0, 0);
    face[axis] = side;
    const btVector3 faceNormal = boxPose.getBasis() * face;
    btVector3 onBox = lowestInBox;
    onBox[axis] = side * box->getHalfExtentsWithMargin()[axis];
    // Reported as Bullet does: the normal on the second body, a point on its rounded surface.
    if (boxFirst)
        result.addContactPoint(-faceNormal, hullWrap->getWorldTransform()(lowest) - faceNormal * hull->getMargin(),
                               gap);
    else
        result.addContactPoint(faceNormal, boxPose(onBox), gap);
    return true;
}

void HullOnBoxAlgorithm::processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                          const btDispatcherInfo& info, btManifoldResult* result) {
    const btScalar reach = beginPair(body0, body1, *result);
    if (!collideOverFace(body0, body1, *result, reach)) testUnlessApart(body0, body1, info, *result, reach);
    endPair(*result);
}

}  // namespace rs

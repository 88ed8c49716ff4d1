#pragma once

#include "platform/physics/ConvexPair.h"

namespace rs {

// Contacts between two convex hulls. A broken rock's pieces lie close, their
// bounds overlapping, for many steps while they are still apart; Bullet's GJK
// proves that anew at every step. This remembers the axis that parted them:
// when the two hulls' shadows on it are still further apart than a contact
// reaches, no contact can be there (one support search per hull), and
// otherwise it is Bullet's own convex test, whose result is the same either way.
class HullPairAlgorithm final : public ConvexPairAlgorithm {
public:
    using ConvexPairAlgorithm::ConvexPairAlgorithm;
    using CreateFunc = ConvexPairCreateFunc<HullPairAlgorithm>;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;

    // How far apart the hulls' cores (without margins) lie along a unit axis
    // pointing from the second towards the first: never more than their distance.
    static btScalar separationAlong(const btVector3& axis, const btCollisionObjectWrapper* body0,
                                    const btCollisionObjectWrapper* body1);

private:
    btVector3 axis_{0, 0, 0};
};

}  // namespace rs

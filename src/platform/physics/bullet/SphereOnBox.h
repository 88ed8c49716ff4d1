#pragma once

#include "platform/physics/bullet/ConvexPair.h"

namespace rs {

// Contacts between a ball and a box: the drill's shavings on its table. Bullet
// runs its general convex test (GJK) for this pair, as its own ball-on-box test
// is known to be wrong. While the ball's centre is outside the box shrunk by
// its margin, the nearest point of that core box to the centre gives the
// contact exactly; deeper in, it is the convex pair's test.
class SphereOnBoxAlgorithm final : public ConvexPairAlgorithm {
public:
    using ConvexPairAlgorithm::ConvexPairAlgorithm;
    using CreateFunc = ConvexPairCreateFunc<SphereOnBoxAlgorithm>;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;

    // True, with the contact reported (or none, when apart), when the ball's
    // centre lies outside the box's core.
    static bool collideOutsideCore(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                   btManifoldResult& result, btScalar reach);
};

}  // namespace rs

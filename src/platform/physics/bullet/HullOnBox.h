#pragma once

#include "platform/physics/bullet/ConvexPair.h"

namespace rs {

// Contacts between a convex hull and a box. Most of the game's contacts are
// pieces lying on a slab (the work surface, the table): over the middle of a
// face, the nearest points of the two are the hull's lowest corner and its
// foot on the face, one support search instead of a GJK run. Anywhere else
// (near an edge, or sunk deeper than the box's margin) it is the convex
// pair's test: Bullet's, unless the pair is provably apart.
class HullOnBoxAlgorithm final : public ConvexPairAlgorithm {
public:
    using ConvexPairAlgorithm::ConvexPairAlgorithm;
    using CreateFunc = ConvexPairCreateFunc<HullOnBoxAlgorithm>;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;

    // True, with the contact reported, when the hull lies over the middle of a face.
    static bool collideOverFace(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                btManifoldResult& result, btScalar reach);
};

}  // namespace rs

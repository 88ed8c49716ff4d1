#pragma once
// Only the physics sources include this (it speaks Bullet).
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <array>
#include <cstdint>

#include "platform/physics/LayerMatrix.h"

namespace rs {

// Bullet's tree broadphase, with the proxies of each layer that passes through
// itself (the drill's shavings, the rock debris) in a tree of that layer's own.
// In Bullet's trees a shaving moving through a spray of shavings walks every
// neighbour's leaf only for the layer filter to drop each pair: that walk is
// a sixth of drilling. Which trees a moving proxy walks follows the layer
// matrix of the moment, so every pair the filter would let through is still
// found, whatever is switched on or off later.
class CrowdBroadphase final : public btDbvtBroadphase {
public:
    // The layer of a proxy's client object, or -1 where it has none.
    using LayerOf = int (*)(const void* clientObject);

    CrowdBroadphase(btOverlappingPairCache* pairs, const uint32_t* layerMask, LayerOf layerOf);
    ~CrowdBroadphase() override = default;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                 const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    // As aabbTest, but stops at the first proxy whose callback returns false:
    // a query that has found enough leaves the rest of a heap unvisited.
    void aabbTestUntil(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback);

    // Proxies kept in the layer's own tree (for the tests).
    int crowdSize(int layer) const { return crowds_[static_cast<size_t>(layer)].m_leaves; }

private:
    struct CrowdProxy;
    // Pairs for a proxy whose fat bounds were just placed in a tree: with the
    // shared trees unless it is in them already, and with each crowd its layer meets.
    void walkFrom(btDbvtProxy& proxy, bool withSharedTrees);

    const uint32_t* mask_;
    LayerOf layerOf_;
    std::array<btDbvt, kLayers> crowds_;
    btAlignedObjectArray<const btDbvtNode*> rayStack_;
    btAlignedObjectArray<const btDbvtNode*> boxStack_;
};

}  // namespace rs

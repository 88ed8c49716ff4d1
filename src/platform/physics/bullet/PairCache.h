#pragma once

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/memory/BlockAllocator.h"

namespace rs {

// Bullet's pair cache, knowing each proxy's pairs. Bullet finds the pairs of
// an object it removes (and of a frozen or thawed piece, which is removed and
// added again) by walking every pair in the world, twice: in a busy heap that
// walk is a sixth of a break's frame. Here only the object's own pairs are
// visited, and in the order Bullet's walk meets them, so that the pairs and
// the contacts they leave behind stay in Bullet's own order.
class PairCache final : public btHashedOverlappingPairCache {
public:
    PairCache();

    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override;
    void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;

private:
    using Proxies = std::vector<btBroadphaseProxy*, BlockAllocator<btBroadphaseProxy*>>;
    static void forget(Proxies& partners, btBroadphaseProxy* proxy);
    // Where the proxy's pairs stand in the pair array, lowest first.
    const std::vector<int>& placesOf(btBroadphaseProxy* proxy);

    std::unordered_map<btBroadphaseProxy*, Proxies, std::hash<btBroadphaseProxy*>, std::equal_to<btBroadphaseProxy*>,
                       BlockAllocator<std::pair<btBroadphaseProxy* const, Proxies>>>
        partners_;
    std::vector<int> places_;  // reused by placesOf
};

}  // namespace rs

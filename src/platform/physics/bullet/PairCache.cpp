#include "platform/physics/bullet/PairCache.h"

#include <algorithm>

namespace rs {

PairCache::PairCache() {
    // Room for every body and collider the busiest rounds have in the world.
    partners_.reserve(2048);
    places_.reserve(256);
}

void PairCache::forget(Proxies& partners, btBroadphaseProxy* proxy) {
    auto it = std::find(partners.begin(), partners.end(), proxy);
    if (it == partners.end()) return;
    *it = partners.back();
    partners.pop_back();
}

btBroadphasePair* PairCache::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
    if (getNumOverlappingPairs() > before) {
        partners_[a].push_back(b);
        partners_[b].push_back(a);
    }
    return pair;
}

void* PairCache::removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) {
    const int before = getNumOverlappingPairs();
    void* info = btHashedOverlappingPairCache::removeOverlappingPair(a, b, dispatcher);
    if (getNumOverlappingPairs() < before) {
        forget(partners_[a], b);
        forget(partners_[b], a);
    }
    return info;
}

const std::vector<int>& PairCache::placesOf(btBroadphaseProxy* proxy) {
    places_.clear();
    auto it = partners_.find(proxy);
    if (it == partners_.end()) return places_;
    const btBroadphasePair* first = getOverlappingPairArrayPtr();
    for (btBroadphaseProxy* other : it->second)
        if (const btBroadphasePair* pair = findPair(proxy, other)) places_.push_back(static_cast<int>(pair - first));
    std::sort(places_.begin(), places_.end());
    return places_;
}

void PairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    // Bullet's walk cleans them from the first pair up.
    for (int place : placesOf(proxy)) cleanOverlappingPair(getOverlappingPairArray()[place], dispatcher);
}

void PairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    // Bullet's walk goes up the array; each removal moves the last pair into
    // the hole, and the walk looks at that place again. The last pair is one
    // of this proxy's exactly when it is the highest place still to go.
    const std::vector<int>& places = placesOf(proxy);
    size_t lo = 0, hi = places.size();
    while (lo < hi) {
        const int at = places[lo];
        const int last = getNumOverlappingPairs() - 1;
        btBroadphasePair& pair = getOverlappingPairArray()[at];
        removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, dispatcher);
        if (places[hi - 1] == last && last != at)
            --hi;
        else
            ++lo;
    }
    partners_.erase(proxy);
}

}  // namespace rs

/*
 * Keeps proxies in two kinds of tree: those whose layer meets itself, or that have no layer, go to
 * Bullet's own trees, the rest to one extra tree per layer. Creating a proxy, or moving it out of
 * its fat bounds, leads to walkFrom, which feeds overlapping leaves into Bullet's pair cache;
 * Bullet's own cleanup later drops the stale pairs. Moves and removals tell the two kinds apart by
 * the proxy's stage. The layer mask is held by pointer and read at each walk, so it must outlive
 * this object.
 */
#include "platform/physics/bullet/CrowdBroadphase.h"

#include <new>
#include <utility>

namespace rs {

namespace {

// Bullet tells its trees apart by a proxy's stage (0 and 1 moving, 2 fixed);
// a proxy in a crowd has a stage none of Bullet's code uses.
constexpr int kCrowdStage = -1;

// Bullet's own pair maker, for the walks made here.
struct PairMaker final : btDbvt::ICollide {
    btDbvtBroadphase& broadphase;
    const btDbvtNode* leaf;
    PairMaker(btDbvtBroadphase& broadphase, const btDbvtNode* leaf) : broadphase(broadphase), leaf(leaf) {}
    void Process(const btDbvtNode* a, const btDbvtNode* b) override {
        if (a == b) return;
        auto* pa = static_cast<btDbvtProxy*>(a->data);
        auto* pb = static_cast<btDbvtProxy*>(b->data);
        // Lower id first, so a pair has one form whichever proxy moved: 7 walking into 3 and 3
        // walking into 7 both give (3, 7).
        if (pa->m_uniqueId > pb->m_uniqueId) std::swap(pa, pb);
        broadphase.m_paircache->addOverlappingPair(pa, pb);
        // Bullet sizes its sweep for stale pairs by this count, so pairs made here must be counted
        // too.
        ++broadphase.m_newpairs;
    }
    void Process(const btDbvtNode* n) override { Process(n, leaf); }
};

// Hands each leaf a query reaches to its callback (a ray's callback is a box query's too).
struct LeafVisitor final : btDbvt::ICollide {
    btBroadphaseAabbCallback& callback;
    explicit LeafVisitor(btBroadphaseAabbCallback& callback) : callback(callback) {}
    void Process(const btDbvtNode* leaf) override { callback.process(static_cast<btBroadphaseProxy*>(leaf->data)); }
};

}  // namespace

struct CrowdBroadphase::CrowdProxy final : btDbvtProxy {
    int crowd;  // the tree it is in: its layer when it came in
    CrowdProxy(const btVector3& lo, const btVector3& hi, void* user, int group, int mask, int crowd)
        : btDbvtProxy(lo, hi, user, group, mask), crowd(crowd) {}
};

CrowdBroadphase::CrowdBroadphase(btOverlappingPairCache* pairs, const uint32_t* layerMask, LayerOf layerOf)
    : btDbvtBroadphase(pairs), mask_(layerMask), layerOf_(layerOf) {}

btBroadphaseProxy* CrowdBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                                btDispatcher* dispatcher) {
    const int layer = layerOf_(userPtr);
    // The tree is chosen once, here. If the matrix later lets a crowd's layer meet itself, its
    // proxies stay put and walkFrom takes in their own tree as well.
    if (!isLayer(layer) || layersMeet(mask_, layer, layer)) {
        auto* proxy = static_cast<btDbvtProxy*>(btDbvtBroadphase::createProxy(
            aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup, collisionFilterMask, dispatcher));
        walkFrom(*proxy, false);
        return proxy;
    }
    auto* proxy = new (btAlignedAlloc(sizeof(CrowdProxy), 16))
        CrowdProxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask, layer);
    proxy->stage = kCrowdStage;
    // Bullet numbers its own proxies from the same counter, so ids stay unique across all trees,
    // as PairMaker's ordering needs.
    proxy->m_uniqueId = ++m_gid;
    proxy->leaf = crowds_[static_cast<size_t>(layer)].insert(btDbvtVolume::FromMM(aabbMin, aabbMax), proxy);
    walkFrom(*proxy, true);
    return proxy;
}

void CrowdBroadphase::destroyProxy(btBroadphaseProxy* absproxy, btDispatcher* dispatcher) {
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    if (proxy->stage != kCrowdStage) {
        btDbvtBroadphase::destroyProxy(absproxy, dispatcher);
        return;
    }
    auto* member = static_cast<CrowdProxy*>(proxy);
    // The stored crowd, not layerOf_, whose answer may have changed since: a leaf must be removed
    // from the tree that holds it.
    crowds_[static_cast<size_t>(member->crowd)].remove(member->leaf);
    // The cache looks pairs up through the proxy, so this comes before its memory is freed.
    m_paircache->removeOverlappingPairsContainingProxy(member, dispatcher);
    member->~CrowdProxy();
    btAlignedFree(member);
    m_needcleanup = true;
}

void CrowdBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                              btDispatcher* dispatcher) {
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    if (proxy->stage != kCrowdStage) {
        // Noted before the call, since Bullet may replace the leaf (a resting proxy goes back from
        // the fixed tree to the moving one) or rewrite its volume in place.
        const btDbvtNode* leafBefore = proxy->leaf;
        const int stageBefore = proxy->stage;
        const btVector3 loBefore = leafBefore->volume.Mins(), hiBefore = leafBefore->volume.Maxs();
        btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
        // Bullet walked its own trees exactly when it placed new fat bounds.
        const btDbvtVolume& now = proxy->leaf->volume;
        if (stageBefore == STAGECOUNT || proxy->leaf != leafBefore || now.Mins() != loBefore || now.Maxs() != hiBefore)
            walkFrom(*proxy, false);
        return;
    }
    auto* member = static_cast<CrowdProxy*>(proxy);
    btDbvt& tree = crowds_[static_cast<size_t>(member->crowd)];
    btDbvtVolume aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
    bool placed = true;
    if (Intersect(member->leaf->volume, aabb)) {
        // As Bullet moves its own: fat bounds, stretched ahead by the prediction.
        const btVector3 delta = aabbMin - member->m_aabbMin;
        // Half the box's size times the prediction, signed by the direction of travel: a box 2
        // wide moving towards -x is stretched by 1 * m_prediction on its low x side. It needs the
        // old bounds, so they are overwritten only further down.
        btVector3 velocity(((member->m_aabbMax - member->m_aabbMin) / 2) * m_prediction);
        for (int i = 0; i < 3; ++i)
            if (delta[i] < 0) velocity[i] = -velocity[i];
        // False when the new box still fits inside the leaf's fat bounds: the tree is unchanged
        // and the pairs found from those bounds still stand.
        placed = tree.update(member->leaf, aabb, velocity, gDbvtMargin);
    } else {
        tree.update(member->leaf, aabb);
    }
    member->m_aabbMin = aabbMin;
    member->m_aabbMax = aabbMax;
    if (placed) {
        // Pairs with leaves it has moved away from are still in the cache; this makes Bullet's
        // next pass look for them.
        m_needcleanup = true;
        walkFrom(*member, true);
    }
}

void CrowdBroadphase::walkFrom(btDbvtProxy& proxy, bool withSharedTrees) {
    PairMaker maker(*this, proxy.leaf);
    if (withSharedTrees) {
        m_sets[FIXED_SET].collideTTpersistentStack(m_sets[FIXED_SET].m_root, proxy.leaf, maker);
        m_sets[DYNAMIC_SET].collideTTpersistentStack(m_sets[DYNAMIC_SET].m_root, proxy.leaf, maker);
    }
    const int layer = layerOf_(proxy.m_clientObject);
    const bool known = isLayer(layer);
    for (int k = 0; k < kLayers; ++k) {
        btDbvt& crowd = crowds_[static_cast<size_t>(k)];
        // A proxy without a layer walks every crowd and leaves the choice to the pair filter.
        // Otherwise crowds its layer does not meet, usually its own among them, are skipped, which
        // is the work saved.
        if (crowd.m_root && (!known || layersMeet(mask_, layer, k)))
            crowd.collideTTpersistentStack(crowd.m_root, proxy.leaf, maker);
    }
}

void CrowdBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    // At least one pass per crowd, plus m_dupdates percent of its leaves in whole numbers: 250
    // leaves at 2 percent give 1 + 5 = 6. Bullet's call below tends only its own trees.
    for (btDbvt& crowd : crowds_)
        if (crowd.m_root) crowd.optimizeIncremental(1 + (crowd.m_leaves * m_dupdates) / 100);
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

void CrowdBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                              const btVector3& aabbMin, const btVector3& aabbMax) {
    btDbvtBroadphase::rayTest(rayFrom, rayTo, callback, aabbMin, aabbMax);
    LeafVisitor visit(callback);
    // The crowds share rayStack_, so a callback must not cast another ray through this broadphase
    // while one is running.
    for (const btDbvt& crowd : crowds_)
        if (crowd.m_root)
            crowd.rayTestInternal(crowd.m_root, rayFrom, rayTo, callback.m_rayDirectionInverse, callback.m_signs,
                                  callback.m_lambda_max, aabbMin, aabbMax, rayStack_, visit);
}

void CrowdBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) {
    btDbvtBroadphase::aabbTest(aabbMin, aabbMax, callback);
    LeafVisitor visit(callback);
    const btDbvtVolume bounds = btDbvtVolume::FromMM(aabbMin, aabbMax);
    for (const btDbvt& crowd : crowds_)
        if (crowd.m_root) crowd.collideTV(crowd.m_root, bounds, visit);
}

namespace {

// Returns false only when the callback asked to stop, so the caller can skip the remaining trees;
// an empty tree gives true. Leaves are matched by their fat bounds, so the callback may get a
// proxy whose exact box misses the query. It must not start another aabbTestUntil, which would
// empty the stack in use.
bool visitUntil(const btDbvt& tree, const btDbvtVolume& bounds, btBroadphaseAabbCallback& callback,
                btAlignedObjectArray<const btDbvtNode*>& stack) {
    if (!tree.m_root) return true;
    stack.resize(0);
    stack.push_back(tree.m_root);
    while (stack.size() > 0) {
        const btDbvtNode* n = stack[stack.size() - 1];
        stack.pop_back();
        if (!Intersect(n->volume, bounds)) continue;
        if (n->isinternal()) {
            stack.push_back(n->childs[0]);
            stack.push_back(n->childs[1]);
        } else if (!callback.process(static_cast<btBroadphaseProxy*>(n->data))) {
            return false;
        }
    }
    return true;
}

}  // namespace

void CrowdBroadphase::aabbTestUntil(const btVector3& aabbMin, const btVector3& aabbMax,
                                    btBroadphaseAabbCallback& callback) {
    // The crowds first: a piece asking after its neighbours finds itself and
    // the next piece of its heap there, balls and hulls that meet in a few
    // instructions, before the table it lies on.
    const btDbvtVolume bounds = btDbvtVolume::FromMM(aabbMin, aabbMax);
    for (const btDbvt& crowd : crowds_)
        if (!visitUntil(crowd, bounds, callback, boxStack_)) return;
    if (!visitUntil(m_sets[DYNAMIC_SET], bounds, callback, boxStack_)) return;
    visitUntil(m_sets[FIXED_SET], bounds, callback, boxStack_);
}

void CrowdBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    // With both its trees empty Bullet reports a point at the origin, which must not be merged in:
    // a lone crowd spanning x 10 to 12 would come out as 0 to 12.
    bool any = !m_sets[DYNAMIC_SET].empty() || !m_sets[FIXED_SET].empty();
    btDbvtBroadphase::getBroadphaseAabb(aabbMin, aabbMax);
    for (const btDbvt& crowd : crowds_) {
        if (!crowd.m_root) continue;
        const btDbvtVolume& v = crowd.m_root->volume;
        if (any) {
            aabbMin.setMin(v.Mins());
            aabbMax.setMax(v.Maxs());
        } else {
            aabbMin = v.Mins();
            aabbMax = v.Maxs();
            any = true;
        }
    }
}

}  // namespace rs

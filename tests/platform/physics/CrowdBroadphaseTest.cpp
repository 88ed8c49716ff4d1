// The crowd broadphase must find every pair the layer filter lets through, as
// Bullet's own broadphase does, while the members of a layer that passes
// through itself never walk each other.
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/math/Random.h"
#include "platform/physics/bullet/CrowdBroadphase.h"

using namespace rs;

namespace {

constexpr int kSolid = 0, kShavings = 1, kDebris = 2;

// Boxes whose user index is their layer, filtered by a layer matrix.
struct Boxes {
    // Row a, bit b says whether layers a and b may pair. The filter and the broadphase both take a
    // pointer into this array, so it is declared ahead of them, and the filter sees a change made
    // by meet() at once.
    std::array<uint32_t, 32> mask{};
    struct Filter final : btOverlapFilterCallback {
        const uint32_t* mask;
        explicit Filter(const uint32_t* mask) : mask(mask) {}
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
            // Only the row of the first proxy is read, so the answer is the same for (a, b) and
            // (b, a) only while the matrix is symmetric, which meet() sees to.
            return (mask[layerOf(a->m_clientObject)] >> layerOf(b->m_clientObject)) & 1u;
        }
    } filter{mask.data()};
    static int layerOf(const void* client) { return static_cast<const btCollisionObject*>(client)->getUserIndex(); }

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btHashedOverlappingPairCache pairs;
    CrowdBroadphase broadphase{&pairs, mask.data(), &layerOf};
    // Built after the dispatcher, the broadphase and the config it points to, and so destroyed
    // before them.
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btBoxShape box{btVector3(0.2f, 0.2f, 0.2f)};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<bool> moving, inWorld;
    Random rng{11};

    explicit Boxes(bool shavingsMeetDebris) {
        // Everything meets at first, then bits are cleared. Without shavings meeting debris the
        // low three bits of the shavings row end as 001 (solids only), with it as 101.
        mask.fill(~0u);
        meet(kShavings, kShavings, false);
        meet(kDebris, kDebris, false);
        meet(kShavings, kDebris, shavingsMeetDebris);
        pairs.setOverlapFilterCallback(&filter);
    }
    ~Boxes() {
        // The objects are declared after the world and so die first, while the world's own
        // destructor still visits whatever it holds; they have to leave it here. Going from the
        // end keeps the remaining indices valid as the array shrinks.
        for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
            world.removeCollisionObject(world.getCollisionObjectArray()[i]);
    }
    void meet(int a, int b, bool on) {
        // Both rows are written to keep the matrix symmetric. With a == b the two lines set or
        // clear the same bit.
        mask[a] = on ? mask[a] | (1u << b) : mask[a] & ~(1u << b);
        mask[b] = on ? mask[b] | (1u << a) : mask[b] & ~(1u << a);
    }
    btVector3 randomPlace() { return {rng.range(-2.0f, 2.0f), rng.range(-1.0f, 1.0f), rng.range(-2.0f, 2.0f)}; }
    // Shape, layer and place are set before the object enters the world, because Bullet works out
    // its first bounds and makes its proxy on entry. `moves` is not passed to Bullet; it only
    // steers step() and the check. The three vectors share one index, so they must grow together.
    void add(int layer, bool moves) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(&box);
        o->setUserIndex(layer);
        o->getWorldTransform().setOrigin(randomPlace());
        world.addCollisionObject(o.get());
        objects.push_back(std::move(o));
        moving.push_back(moves);
        inWorld.push_back(true);
    }
    // Movers jump further than the trees' fat margin, so each walks every step.
    void step() {
        // Boxes taken out of the world are moved too, so a mover comes back somewhere other than
        // where it left.
        for (size_t i = 0; i < objects.size(); ++i)
            if (moving[i]) {
                btTransform& t = objects[i]->getWorldTransform();
                btVector3 jump(rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f));
                // A vector this short has no dependable direction, and normalising a zero one
                // would divide by zero.
                if (jump.length2() < 1e-4f) jump = btVector3(1, 0, 0);
                t.setOrigin(t.getOrigin() + jump.normalized() * 0.3f);
                // Keeps the heap dense enough to have pairs. A random place may itself lie beyond
                // 2.5, as the corner (2, 1, 2) is 3 from the origin; such a box is simply tried
                // again next step.
                if (t.getOrigin().length() > 2.5f) t.setOrigin(randomPlace());
            }
        // Refreshes the bounds, then the pairs, then the contacts, so the cache read afterwards
        // belongs to the new places.
        world.performDiscreteCollisionDetection();
    }
    void takeOut(size_t i) {
        // The object stays owned and keeps its index; only its proxy goes.
        world.removeCollisionObject(objects[i].get());
        inWorld[i] = false;
    }
    void putBack(size_t i) {
        world.addCollisionObject(objects[i].get());
        inWorld[i] = true;
    }

    // Every pair of boxes in the world whose bounds meet, that the filter takes
    // and where one of them moves, must be in the cache; nothing the filter drops is.
    void expectEveryPairFound() {
        // Each pair is stored with the lower address first, so the order of the two proxies in the
        // cache does not matter.
        std::set<std::pair<const void*, const void*>> cached;
        const btBroadphasePairArray& a = pairs.getOverlappingPairArray();
        for (int i = 0; i < a.size(); ++i) {
            const void* p = a[i].m_pProxy0->m_clientObject;
            const void* q = a[i].m_pProxy1->m_clientObject;
            ASSERT_TRUE(filter.needBroadphaseCollision(a[i].m_pProxy0, a[i].m_pProxy1));
            cached.insert({std::min(p, q), std::max(p, q)});
        }
        int needed = 0;
        for (size_t i = 0; i < objects.size(); ++i)
            for (size_t j = i + 1; j < objects.size(); ++j) {
                // The world test has to come before the filter: an object out of the world has no
                // broadphase handle to ask about.
                if (!inWorld[i] || !inWorld[j] || (!moving[i] && !moving[j])) continue;
                btCollisionObject &p = *objects[i], &q = *objects[j];
                if (!filter.needBroadphaseCollision(p.getBroadphaseHandle(), q.getBroadphaseHandle())) continue;
                btVector3 pl, ph, ql, qh;
                // Bounds are computed afresh from shape and transform instead of being read from
                // the broadphase under test. They are the tight ones, so extra cached pairs whose
                // boxes only come near each other are no failure.
                p.getCollisionShape()->getAabb(p.getWorldTransform(), pl, ph);
                q.getCollisionShape()->getAabb(q.getWorldTransform(), ql, qh);
                if (!TestAabbAgainstAabb2(pl, ph, ql, qh)) continue;
                ++needed;
                const void* a0 = &p;
                const void* b0 = &q;
                EXPECT_TRUE(cached.count({std::min(a0, b0), std::max(a0, b0)}))
                    << "layers " << p.getUserIndex() << " and " << q.getUserIndex();
            }
        // Without this, a scene in which nothing touches would pass with nothing checked.
        EXPECT_GT(needed, 0) << "the boxes should meet";
    }
};

}  // namespace

TEST(CrowdBroadphase, FindsEveryPairTheLayersLetThroughAsPiecesMoveComeAndGo) {
    for (bool shavingsMeetDebris : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "shavings meet debris: " << shavingsMeetDebris);
        Boxes boxes(shavingsMeetDebris);
        // Props and a table that stay put, frozen pieces of both crowds, and movers of every layer.
        for (int i = 0; i < 6; ++i) boxes.add(kSolid, false);
        for (int i = 0; i < 15; ++i) boxes.add(kShavings, false);
        for (int i = 0; i < 15; ++i) boxes.add(kDebris, false);
        for (int i = 0; i < 6; ++i) boxes.add(kSolid, true);
        for (int i = 0; i < 40; ++i) boxes.add(kShavings, true);
        for (int i = 0; i < 40; ++i) boxes.add(kDebris, true);
        // 15 still ones and 40 movers make 55: a piece counts towards its crowd whether or not it
        // moves.
        ASSERT_EQ(boxes.broadphase.crowdSize(kShavings), 55);
        ASSERT_EQ(boxes.broadphase.crowdSize(kDebris), 55);
        for (int frame = 0; frame < 40; ++frame) {
            SCOPED_TRACE(::testing::Message() << "frame " << frame);
            // A piece freezes or thaws (out of the world and back) now and then.
            const size_t k = static_cast<size_t>(boxes.rng.range(0, static_cast<int>(boxes.objects.size())));
            // Done before the step, so the same frame's collision pass has to cope with the
            // changed set. Any box may be picked, solids included.
            if (boxes.inWorld[k])
                boxes.takeOut(k);
            else
                boxes.putBack(k);
            boxes.step();
            boxes.expectEveryPairFound();
            // A failed ASSERT inside expectEveryPairFound() only leaves that method, so the test
            // has to stop itself here.
            if (testing::Test::HasFailure()) return;
        }
    }
}

TEST(CrowdBroadphase, AShavingLayerThatStartsToMeetItselfFindsItsPairs) {
    Boxes boxes(false);
    for (int i = 0; i < 60; ++i) boxes.add(kShavings, true);
    boxes.step();
    // Shavings are the only layer present and do not meet themselves yet, so even one pair would
    // be wrong.
    EXPECT_EQ(boxes.pairs.getNumOverlappingPairs(), 0);
    // Its members stay in their own tree; the walks follow the matrix.
    boxes.meet(kShavings, kShavings, true);
    boxes.step();
    boxes.expectEveryPairFound();
    EXPECT_EQ(boxes.broadphase.crowdSize(kShavings), 60);
}

TEST(CrowdBroadphase, RaysBoundsAndQueriesSeeTheCrowds) {
    Boxes boxes(false);
    boxes.add(kShavings, false);
    boxes.objects[0]->getWorldTransform().setOrigin(btVector3(0, 0, 5));
    // The box was moved after it was added, so its proxy still has the old bounds until this call.
    boxes.world.updateAabbs();

    btCollisionWorld::ClosestRayResultCallback ray(btVector3(0, 0, 0), btVector3(0, 0, 10));
    boxes.world.rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
    ASSERT_TRUE(ray.hasHit());
    EXPECT_EQ(ray.m_collisionObject, boxes.objects[0].get());

    btVector3 lo, hi;
    boxes.broadphase.getBroadphaseAabb(lo, hi);
    // The box reaches z = 5 + 0.2 = 5.2; the upper limit leaves 0.1 for any padding of the bounds.
    EXPECT_LE(hi.z(), 5.3f);
    EXPECT_GE(hi.z(), 5.2f);

    struct Found final : btBroadphaseAabbCallback {
        int count = 0;
        bool process(const btBroadphaseProxy*) override { return ++count > 0; }
    } found;
    boxes.broadphase.aabbTest(btVector3(-1, -1, 4), btVector3(1, 1, 6), found);
    // A box reported twice would give 2.
    EXPECT_EQ(found.count, 1);
}

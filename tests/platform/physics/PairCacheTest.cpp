// The pair cache must leave the pairs, and the contacts they hold, exactly as
// Bullet's own cache leaves them: in the same order after every removal,
// however the removed object's pairs lie in the array.
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/math/Random.h"
#include "platform/physics/bullet/PairCache.h"

using namespace rs;

namespace {

// A collision world of spheres, with Bullet's pair cache or ours.
struct Spheres {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    std::unique_ptr<PairCache> ours;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btCollisionWorld> world;
    btSphereShape ball{0.3f};
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    explicit Spheres(bool withOurs, size_t count) {
        if (withOurs) ours = std::make_unique<PairCache>();
        broadphase = std::make_unique<btDbvtBroadphase>(ours.get());
        world = std::make_unique<btCollisionWorld>(&dispatcher, broadphase.get(), &config);
        Random rng(7);
        for (size_t i = 0; i < count; ++i) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(&ball);
            // A tight heap: most spheres touch several others.
            o->getWorldTransform().setOrigin(btVector3(rng.range(-1, 1), rng.range(-1, 1), rng.range(-1, 1)));
            o->setUserIndex(static_cast<int>(i));
            world->addCollisionObject(o.get());
            objects.push_back(std::move(o));
        }
        world->performDiscreteCollisionDetection();
    }
    ~Spheres() {
        for (int i = world->getNumCollisionObjects() - 1; i >= 0; --i)
            world->removeCollisionObject(world->getCollisionObjectArray()[i]);
    }

    // The pairs in array order, and the contacts in the dispatcher's order, by object.
    std::vector<std::pair<int, int>> pairs() const {
        std::vector<std::pair<int, int>> out;
        const btBroadphasePairArray& a = broadphase->getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < a.size(); ++i)
            out.emplace_back(static_cast<btCollisionObject*>(a[i].m_pProxy0->m_clientObject)->getUserIndex(),
                             static_cast<btCollisionObject*>(a[i].m_pProxy1->m_clientObject)->getUserIndex());
        return out;
    }
    std::vector<std::pair<int, int>> contacts() {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            out.emplace_back(m->getBody0()->getUserIndex(), m->getBody1()->getUserIndex());
        }
        return out;
    }
    void remove(size_t i) { world->removeCollisionObject(objects[i].get()); }
    void addAgain(size_t i) { world->addCollisionObject(objects[i].get()); }
};

}  // namespace

TEST(PairCache, RemovingObjectsLeavesPairsAndContactsInBulletsOwnOrder) {
    Spheres bullets(false, 60), ours(true, 60);
    ASSERT_GT(bullets.pairs().size(), 200u) << "the heap should be tight";
    ASSERT_EQ(ours.pairs(), bullets.pairs());
    ASSERT_EQ(ours.contacts(), bullets.contacts());
    // Removed, added back (a frozen piece thawing) and stepped, in turns.
    for (size_t i : {0u, 59u, 17u, 30u, 31u, 5u, 44u}) {
        SCOPED_TRACE(::testing::Message() << "object " << i);
        bullets.remove(i);
        ours.remove(i);
        EXPECT_EQ(ours.pairs(), bullets.pairs());
        EXPECT_EQ(ours.contacts(), bullets.contacts());
        if (i % 2) {
            bullets.addAgain(i);
            ours.addAgain(i);
        }
        bullets.world->performDiscreteCollisionDetection();
        ours.world->performDiscreteCollisionDetection();
        EXPECT_EQ(ours.pairs(), bullets.pairs());
        EXPECT_EQ(ours.contacts(), bullets.contacts());
    }
}

#include <gtest/gtest.h>

#include "core/ObjectPool.h"
#include "platform/fx/ParticleEmitter.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {
namespace {

// Counts its lives and the frames its one routine has run in this life.
class Tracer final : public Behaviour {
public:
    int creates = 0, starts = 0;
    int routineFrames = 0;
    float spin = 1;  // a field its spawner sets before the first frame

    void onCreate() override { ++creates; }
    void onStart() override {
        ++starts;
        routineFrames = 0;
        startRoutine("Count");
    }
    Routine Count() {
        for (;;) {
            ++routineFrames;
            co_await nextFrame();
        }
    }

protected:
    Routine routineNamed(std::string_view name) override {
        if (name == "Count") return Count();
        return {};
    }
};

// A falling piece with a trail, over a wide floor.
struct PoolWorld {
    World world{{}, 7};

    PoolWorld() {
        GameObject& floor = world.createObject("Floor");
        floor.transform().setPosition({0, -0.05f, 0});
        floor.addComponent<BoxCollider>().setSize({40, 0.1f, 40});
        world.resources().add("Piece", [](World& w) -> GameObject& {
            GameObject& piece = w.createObject("Piece");
            // Pieces pass through each other: two can fly the same path side by side.
            piece.setLayer(5);
            w.physics().ignoreLayerCollision(5, 5);
            piece.transform().setLocalScale({2, 2, 2});
            piece.addComponent<RigidBody>().setMass(1);
            piece.addComponent<SphereCollider>().setRadius(0.05f);
            piece.addComponent<Tracer>();
            GameObject& trail = w.createObject("Trail", &piece.transform());
            ParticleEmitter& e = trail.addComponent<ParticleEmitter>();
            e.rate = 50;
            e.lifetime = 2;
            return piece;
        });
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) world.tick(1.0f / 60);
    }
};

ParticleEmitter& trailOf(GameObject& g) { return *g.transform().child(0).gameObject().getComponent<ParticleEmitter>(); }

TEST(ObjectPool, ATakenBackObjectsOldHandlesReadAsNullAndItsDelayedDestroyDoesNotFollowIt) {
    PoolWorld s;
    ObjectPool pool(s.world, "Piece");
    GameObject& first = pool.take(nullptr);
    Ref<GameObject> object(&first);
    Ref<Transform> transform(&first.transform());
    Ref<Tracer> tracer(first.getComponent<Tracer>());
    Ref<GameObject> child(&first.transform().child(0).gameObject());
    Ref<ParticleEmitter> trail(&trailOf(first));
    s.world.destroy(first, 0.5f);  // due in its next life, if it followed the object there
    s.run(1);
    s.world.destroy(first);
    s.run(1);
    EXPECT_FALSE(object);
    EXPECT_FALSE(transform);
    EXPECT_FALSE(tracer);
    EXPECT_FALSE(child);
    EXPECT_FALSE(trail);
    EXPECT_EQ(pool.parkedCount(), 1u);

    GameObject& again = pool.take(nullptr);
    ASSERT_EQ(&again, &first) << "the pool hands the parked object out again";
    EXPECT_FALSE(object) << "a handle from its last use does not name the new one";
    Ref<GameObject> now(&again);
    s.run(60);
    EXPECT_TRUE(now) << "the old life's delayed destroy was dropped with it";
    EXPECT_EQ(pool.parkedCount(), 0u);
}

TEST(ObjectPool, AReusedObjectComesBackAsTheTemplateMadeItAndMovesLikeANewOne) {
    PoolWorld s;
    ObjectPool pool(s.world, "Piece");
    GameObject& used = pool.take(nullptr);
    used.transform().setPosition({0, 1, 0});
    used.transform().setEulerAngles({10, 20, 30});
    used.getComponent<Tracer>()->spin = 5;
    used.getComponent<RigidBody>()->addForce({100, 1500, 50});
    s.run(20);  // in flight, spinning, its trail emitting
    ASSERT_GT(used.getComponent<RigidBody>()->velocity().length(), 1);
    ASSERT_GT(trailOf(used).aliveCount(), 0);
    used.getComponent<RigidBody>()->addForce({300, 0, 0});  // waiting for a step that never comes
    s.world.destroy(used);
    s.run(1);
    ASSERT_EQ(pool.parkedCount(), 1u);

    Transform& parent = s.world.createObject("Tray").transform();
    GameObject& reused = pool.take(&parent);
    ASSERT_EQ(&reused, &used);
    EXPECT_EQ(reused.transform().parent(), &parent);
    EXPECT_TRUE(reused.activeInHierarchy());
    EXPECT_EQ(reused.transform().localPosition(), Vec3{});
    EXPECT_EQ(reused.transform().localScale(), (Vec3{2, 2, 2}));
    const Quat r = reused.transform().localRotation();
    EXPECT_EQ(r.w, 1);
    EXPECT_EQ(reused.getComponent<RigidBody>()->velocity(), Vec3{});
    EXPECT_EQ(reused.getComponent<RigidBody>()->angularVelocity(), Vec3{});
    ParticleEmitter& trail = trailOf(reused);
    EXPECT_EQ(trail.aliveCount(), 0);
    EXPECT_EQ(trail.emittedCount(), 0u);
    Tracer& tracer = *reused.getComponent<Tracer>();
    EXPECT_EQ(tracer.creates, 2) << "created anew";
    EXPECT_EQ(tracer.starts, 1) << "started on its next first frame, not before";
    tracer.spin = 1;

    // A new one from the template, thrown the same way through it, moves the same.
    GameObject& fresh = s.world.instantiate("Piece", &parent);
    reused.transform().setPosition({0, 1, 0});
    fresh.transform().setPosition({0, 1, 0});
    reused.getComponent<RigidBody>()->addForce({0, 50, 20});
    fresh.getComponent<RigidBody>()->addForce({0, 50, 20});
    s.run(1);
    EXPECT_EQ(tracer.starts, 2);
    for (int i = 0; i < 120; ++i) {
        s.run(1);
        ASSERT_EQ(reused.transform().position(), fresh.transform().position()) << "frame " << i;
        const Quat qa = reused.transform().rotation(), qb = fresh.transform().rotation();
        ASSERT_TRUE(qa.x == qb.x && qa.y == qb.y && qa.z == qb.z && qa.w == qb.w) << "frame " << i;
        const Vec3 va = reused.getComponent<RigidBody>()->velocity();
        ASSERT_EQ(va, fresh.getComponent<RigidBody>()->velocity()) << "frame " << i;
    }
    // One routine runs in the new life, counted from its new first frame.
    EXPECT_EQ(tracer.routineFrames, fresh.getComponent<Tracer>()->routineFrames);
    EXPECT_EQ(trail.emittedCount(), trailOf(fresh).emittedCount());
}

TEST(ObjectPool, APoolGoneFirstLeavesItsObjectsToBeDestroyedAsUsual) {
    PoolWorld s;
    Ref<GameObject> out;
    {
        ObjectPool pool(s.world, "Piece");
        out = &pool.take(nullptr);
        pool.prewarm(2);
        EXPECT_EQ(pool.parkedCount(), 2u);
    }
    s.world.destroy(*out);
    s.run(1);
    EXPECT_FALSE(out);
}

}  // namespace
}  // namespace rs

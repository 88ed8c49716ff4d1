/*
 * Checks that a pooled object, once destroyed and taken again, behaves like one newly built from
 * its template. Each test makes a world with registered templates, takes objects from a pool,
 * destroys them through the world and runs a frame so that they are parked. The same memory is
 * then handed out again, so the tests compare addresses, old handles, switches, motion and routine
 * counts across the two lives. Building ahead is checked too, for its budget and its effect on the
 * world's random draws, as is a pool that goes before its objects.
 */
#include <gtest/gtest.h>

#include "core/ObjectPool.h"
#include "platform/fx/ParticleEmitter.h"
#include "platform/math/Random.h"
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
    // The counters sit in the object itself and survive parking, so creates and starts add up over
    // its lives; only routineFrames goes back to zero, at each start.
    int creates = 0, starts = 0;
    int routineFrames = 0;
    float spin = 1;  // a field its spawner sets before the first frame

    void onCreate() override { ++creates; }
    void onStart() override {
        ++starts;
        // Reset before the routine starts, so the count covers this life alone.
        routineFrames = 0;
        startRoutine("Count");
    }
    // The loop has no end of its own. A routine left over from an earlier life would add to the
    // same counter and show up as too many frames.
    Routine Count() {
        for (;;) {
            ++routineFrames;
            co_await nextFrame();
        }
    }

protected:
    Routine routineNamed(std::string_view name) override {
        if (name == "Count") return Count();
        // An unknown name gives an empty routine.
        return {};
    }
};

// A falling piece with a trail, over a wide floor.
struct PoolWorld {
    World world{{}, 7};

    PoolWorld() {
        GameObject& floor = world.createObject("Floor");
        // The box is 0.1 high, so a centre at -0.05 puts its top at y = 0.
        floor.transform().setPosition({0, -0.05f, 0});
        floor.addComponent<BoxCollider>().setSize({40, 0.1f, 40});
        // The template is a function run for each new object, so a freshly built piece is always
        // available to compare with a reused one.
        world.resources().add("Piece", [](World& w) -> GameObject& {
            GameObject& piece = w.createObject("Piece");
            // Pieces pass through each other: two can fly the same path side by side.
            piece.setLayer(5);
            w.physics().ignoreLayerCollision(5, 5);
            // A scale other than 1 shows whether reuse restores the template's value or merely a
            // default.
            piece.transform().setLocalScale({2, 2, 2});
            piece.addComponent<RigidBody>().setMass(1);
            piece.addComponent<SphereCollider>().setRadius(0.05f);
            piece.addComponent<Tracer>();
            // The trail must stay the first child, because trailOf looks it up by position.
            GameObject& trail = w.createObject("Trail", &piece.transform());
            ParticleEmitter& e = trail.addComponent<ParticleEmitter>();
            e.rate = 50;
            e.lifetime = 2;
            return piece;
        });
    }
    // Sixty frames make one second of world time.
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
    // The delayed destroy is left pending on purpose: the object is destroyed at once a frame
    // later, long before the half second is up.
    s.world.destroy(first, 0.5f);  // due in its next life, if it followed the object there
    s.run(1);
    s.world.destroy(first);
    // A destroyed object is parked in the course of the next frame, so one has to run before the
    // handles and the count are checked.
    s.run(1);
    EXPECT_FALSE(object);
    EXPECT_FALSE(transform);
    EXPECT_FALSE(tracer);
    EXPECT_FALSE(child);
    EXPECT_FALSE(trail);
    EXPECT_EQ(pool.parkedCount(), 1u);

    GameObject& again = pool.take(nullptr);
    // Comparing with the old reference is valid because a parked object stays allocated.
    ASSERT_EQ(&again, &first) << "the pool hands the parked object out again";
    EXPECT_FALSE(object) << "a handle from its last use does not name the new one";
    Ref<GameObject> now(&again);
    // One second, twice the old delay, so a destroy that had followed the object would have struck
    // by now.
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
    // These two checks make sure there is motion and there are particles to clear; otherwise the
    // zeros expected after reuse would prove nothing.
    ASSERT_GT(used.getComponent<RigidBody>()->velocity().length(), 1);
    ASSERT_GT(trailOf(used).aliveCount(), 0);
    // No frame runs between this push and the destroy, so the force is still pending when the
    // object is given up. Carried over, it would push the reused piece away from the fresh one
    // below.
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
    // For a unit quaternion w = 1 leaves no room for x, y or z, so this alone means no rotation.
    EXPECT_EQ(r.w, 1);
    EXPECT_EQ(reused.getComponent<RigidBody>()->velocity(), Vec3{});
    EXPECT_EQ(reused.getComponent<RigidBody>()->angularVelocity(), Vec3{});
    ParticleEmitter& trail = trailOf(reused);
    EXPECT_EQ(trail.aliveCount(), 0);
    EXPECT_EQ(trail.emittedCount(), 0u);
    Tracer& tracer = *reused.getComponent<Tracer>();
    EXPECT_EQ(tracer.creates, 2) << "created anew";
    // The one start belongs to the first life; taking the object runs its creation again, but its
    // start waits for a frame.
    EXPECT_EQ(tracer.starts, 1) << "started on its next first frame, not before";
    // Set by the test before the first frame, as a spawner would do.
    tracer.spin = 1;

    // A new one from the template, thrown the same way through it, moves the same.
    GameObject& fresh = s.world.instantiate("Piece", &parent);
    // Both pieces get the same parent, place and force before the same frame, so any difference
    // afterwards comes from the earlier life.
    reused.transform().setPosition({0, 1, 0});
    fresh.transform().setPosition({0, 1, 0});
    reused.getComponent<RigidBody>()->addForce({0, 50, 20});
    fresh.getComponent<RigidBody>()->addForce({0, 50, 20});
    s.run(1);
    EXPECT_EQ(tracer.starts, 2);
    for (int i = 0; i < 120; ++i) {
        s.run(1);
        // Compared exactly, not within a tolerance: even a tiny leftover in the body's state would
        // grow over the 120 frames.
        ASSERT_EQ(reused.transform().position(), fresh.transform().position()) << "frame " << i;
        const Quat qa = reused.transform().rotation(), qb = fresh.transform().rotation();
        ASSERT_TRUE(qa.x == qb.x && qa.y == qb.y && qa.z == qb.z && qa.w == qb.w) << "frame " << i;
        const Vec3 va = reused.getComponent<RigidBody>()->velocity();
        ASSERT_EQ(va, fresh.getComponent<RigidBody>()->velocity()) << "frame " << i;
    }
    // One routine runs in the new life, counted from its new first frame.
    EXPECT_EQ(tracer.routineFrames, fresh.getComponent<Tracer>()->routineFrames);
    // The emitted count includes particles that have already died, so a trail that began early or
    // late is noticed even when as many are alive.
    EXPECT_EQ(trail.emittedCount(), trailOf(fresh).emittedCount());
}

// A flare whose glow starts switched off and lights a spark under it; its
// own emitter waits to be enabled by whoever spawns it.
void addFlare(World& world) {
    // The order of creation matters to switchesOf: glow is the flare's child 0, halo its child 1,
    // and spark the glow's child 0.
    world.resources().add("Flare", [](World& w) -> GameObject& {
        GameObject& flare = w.createObject("Flare");
        flare.addComponent<Tracer>();
        flare.addComponent<ParticleEmitter>().setEnabled(false);
        GameObject& glow = w.createObject("Glow", &flare.transform());
        glow.addComponent<ParticleEmitter>();
        GameObject& spark = w.createObject("Spark", &glow.transform());
        spark.addComponent<ParticleEmitter>().setEnabled(false);
        w.createObject("Halo", &flare.transform());
        // Switching the glow off leaves the spark's own flag on, so the two must be restored
        // separately.
        glow.setActive(false);
        return flare;
    });
}

struct Switches {
    // Each is an object's or component's own flag, not whether it is in effect under its parents;
    // a spark under a dark glow still counts as on.
    bool tracer, emitter, glow, glowEmitter, spark, sparkEmitter, halo;
    bool operator==(const Switches&) const = default;
};

Switches switchesOf(GameObject& flare) {
    GameObject& glow = flare.transform().child(0).gameObject();
    GameObject& spark = glow.transform().child(0).gameObject();
    // The values are matched to the fields by position and are all bool, so a change of order in
    // either place would still compile.
    return {flare.getComponent<Tracer>()->enabled(),
            flare.getComponent<ParticleEmitter>()->enabled(),
            glow.activeSelf(),
            glow.getComponent<ParticleEmitter>()->enabled(),
            spark.activeSelf(),
            spark.getComponent<ParticleEmitter>()->enabled(),
            flare.transform().child(1).gameObject().activeSelf()};
}

TEST(ObjectPool, AReusedObjectsChildrenAndComponentsAreSwitchedAsTheTemplateLeftThem) {
    // Off as made are the flare's emitter, the glow and the spark's emitter; the other four are
    // on.
    const Switches asMade{true, false, false, true, true, false, true};
    // A prewarmed object has been parked once before its first use, while the other is built by
    // the take itself; both have to come out alike.
    for (const bool prewarmed : {false, true}) {
        SCOPED_TRACE(prewarmed ? "prewarmed" : "built on first take");
        PoolWorld s;
        addFlare(s.world);
        ObjectPool pool(s.world, "Flare");
        if (prewarmed) pool.prewarm(1);
        GameObject& used = pool.take(nullptr);
        EXPECT_EQ(switchesOf(used), asMade);
        // Its last user flipped every switch.
        GameObject& glow = used.transform().child(0).gameObject();
        GameObject& spark = glow.transform().child(0).gameObject();
        // All seven flags are turned to the opposite of asMade, so one that is not restored cannot
        // go unnoticed.
        used.getComponent<Tracer>()->setEnabled(false);
        used.getComponent<ParticleEmitter>()->setEnabled(true);
        glow.setActive(true);
        glow.getComponent<ParticleEmitter>()->setEnabled(false);
        spark.setActive(false);
        spark.getComponent<ParticleEmitter>()->setEnabled(true);
        used.transform().child(1).gameObject().setActive(false);
        s.run(2);
        s.world.destroy(used);
        s.run(1);

        GameObject& reused = pool.take(nullptr);
        ASSERT_EQ(&reused, &used);
        EXPECT_EQ(switchesOf(reused), asMade);
        s.run(1);
        // One rather than two: the tracer was disabled before its first frame in the earlier life
        // and did not start then.
        EXPECT_EQ(reused.getComponent<Tracer>()->starts, 1) << "its behaviour runs again, enabled as made";
        EXPECT_FALSE(glow.activeInHierarchy());
    }
}

TEST(ObjectPool, BuildingAheadLeavesTheWorldsDrawsToPlay) {
    PoolWorld s;
    addFlare(s.world);
    // A copy of the generator's state, taken after the setup and before the pool exists.
    const Random before = s.world.random();
    ObjectPool pool(s.world, "Flare");
    pool.prewarm(3);
    Random expected = before;
    // Had building the three flares used the world's generator, its next number would differ from
    // the copy's.
    EXPECT_EQ(s.world.random().next(), expected.next());
}

TEST(ObjectPool, AWarmUpInStepsBuildsNoMoreThanItsBudget) {
    PoolWorld s;
    ObjectPool pool(s.world, "Piece");
    ObjectPool other(s.world, "Piece");
    // One budget shared by two pools, as a stage's kinds share a frame's.
    int budget = 3;
    // The first pool builds two and leaves 1 in the budget; the second can build only one of its
    // two and reports that it is not finished.
    EXPECT_TRUE(pool.prewarm(2, budget));
    EXPECT_FALSE(other.prewarm(2, budget));
    EXPECT_EQ(budget, 0);
    EXPECT_EQ(pool.parkedCount() + other.parkedCount(), 3u);
    budget = 3;
    // A pool already at its count spends nothing, so only the other pool's missing object is paid
    // for and 3 becomes 2.
    EXPECT_TRUE(pool.prewarm(2, budget));
    EXPECT_TRUE(other.prewarm(2, budget));
    EXPECT_EQ(budget, 2) << "only what was missing is built";
    // Taken out again, the pool is short of its count until built up anew.
    pool.take(nullptr);
    // With one object out, only one of the two wanted is parked. No budget means it stays short; a
    // budget of 1 is just enough.
    EXPECT_FALSE(pool.prewarm(2, budget = 0));
    EXPECT_TRUE(pool.prewarm(2, budget = 1));
}

TEST(ObjectPool, APoolGoneFirstLeavesItsObjectsToBeDestroyedAsUsual) {
    PoolWorld s;
    Ref<GameObject> out;
    {
        ObjectPool pool(s.world, "Piece");
        // This object is still out when the pool's scope ends, while two others are parked.
        out = &pool.take(nullptr);
        pool.prewarm(2);
        EXPECT_EQ(pool.parkedCount(), 2u);
    }
    // The pool is gone, so the object must not be handed back to it; it has to be destroyed like
    // one that was never pooled.
    s.world.destroy(*out);
    s.run(1);
    EXPECT_FALSE(out);
}

}  // namespace
}  // namespace rs

/*
 * Runs small worlds tick by tick and checks when component callbacks fire, when destroyed things
 * disappear and when scenes are swapped. Probe components write their label and callback into a
 * shared Events list, so a test compares one ordered list of strings instead of separate flags.
 * Start and update entries also carry the frame number, which is 0 during the first tick. Ref
 * handles show whether an object is still alive: they must stay valid until the tick ends and read
 * null afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"

using namespace rs;

namespace {

struct Events {
    std::vector<std::string> list;
};

class Probe final : public Behaviour {
public:
    // Stays null until the test sets it. On an active object outside a build, onCreate has already
    // run by the time addComponent returns, so that call finds null here and leaves no entry.
    Events* events = nullptr;
    std::string label;
    void onCreate() override { note("create"); }
    void onStart() override { note("start@" + std::to_string(time().frameCount())); }
    void onUpdate() override { note("update@" + std::to_string(time().frameCount())); }
    void onDestroy() override { note("destroy"); }

private:
    // Drops the entry when no list is set, so a probe can be used without one, as the reload test
    // does.
    void note(const std::string& what) {
        if (events) events->list.push_back(label + " " + what);
    }
};

// Creates a probe object during its first update.
class Spawner final : public Behaviour {
public:
    Events* events = nullptr;
    bool spawned = false;
    void onUpdate() override {
        // Without this guard a new child would appear on every update and the expected list would
        // grow with each frame.
        if (spawned) return;
        spawned = true;
        // Holds back the child's onCreate until endBuild, so that events and label are already set
        // when it runs. Without the pair, "child create" would be noted against a null list and
        // lost.
        world().beginBuild();
        GameObject& o = world().createObject("spawned");
        Probe& p = o.addComponent<Probe>();
        p.events = events;
        p.label = "child";
        world().endBuild();
    }
};

// The first one in a world becomes its registered instance; a later one, finding that instance
// alive, has its own object destroyed by claimInstance.
class Single final : public Behaviour {
public:
    void onCreate() override { claimInstance(*this); }
};

bool contains(const std::vector<std::string>& v, const std::string& s) {
    for (const auto& x : v)
        if (x == s) return true;
    return false;
}

}  // namespace

TEST(Lifecycle, ObjectsCreatedDuringAnUpdateGetTheirFirstFrameInTheNextFrame) {
    World w;
    Events ev;
    w.createObject("spawner").addComponent<Spawner>().events = &ev;
    w.tick(0.1f);  // frame 0: the spawner's update makes the child
    w.tick(0.1f);  // frame 1
    // The create entry comes from frame 0, inside the spawner's update, but start and update wait
    // for frame 1. An entry ending in @0 would mean the new object had joined the frame already
    // running.
    const std::vector<std::string> expected{"child create", "child start@1", "child update@1"};
    EXPECT_EQ(ev.list, expected);
}

TEST(Lifecycle, OnCreateOfAnInactiveObjectRunsWhenItIsFirstActivated) {
    World w;
    Events ev;
    GameObject& parent = w.createObject("parent");
    // The child's own switch stays on; it is inactive only through its parent, and that alone must
    // hold back onCreate. This is also why events can be set after addComponent here and still
    // catch the create entry.
    parent.setActive(false);
    GameObject& child = w.createObject("child", &parent.transform());
    Probe& p = child.addComponent<Probe>();
    p.events = &ev;
    p.label = "p";
    w.tick(0.1f);
    EXPECT_TRUE(ev.list.empty());
    parent.setActive(true);
    // No tick lies between setActive and this check, so onCreate has to run inside the call
    // itself.
    EXPECT_EQ(ev.list, std::vector<std::string>{"p create"});
    // Switching off and on again must not repeat onCreate. The start comes at frame 1 because the
    // tick with the inactive parent already used frame 0.
    parent.setActive(false);
    parent.setActive(true);
    w.tick(0.1f);
    EXPECT_EQ(ev.list, (std::vector<std::string>{"p create", "p start@1", "p update@1"}));
}

TEST(Lifecycle, DestructionTakesEffectAtTheEndOfTheFrame) {
    World w;
    Events ev;
    GameObject& parent = w.createObject("parent");
    std::vector<Ref<GameObject>> kids;
    for (int i = 0; i < 3; ++i) kids.emplace_back(w.createObject("kid" + std::to_string(i), &parent.transform()));
    Probe& p = kids[1]->addComponent<Probe>();
    p.events = &ev;
    p.label = "kid1";

    // Records what the hierarchy looks like right after the destroy calls, within the same update.
    // The parent pointer is set by the test before the first tick, since onUpdate follows it
    // unchecked.
    struct Destroyer final : Behaviour {
        Transform* parent;
        int seenChildren = -1;
        std::string secondName;
        bool done = false;
        void onUpdate() override {
            if (done) return;
            done = true;
            // Destroy every child by index: the indices stay valid until the frame ends.
            for (int i = 0; i < parent->childCount(); ++i) world().destroy(parent->child(i).gameObject());
            // Must still be 3: if destroy removed children at once, the loop's index would skip
            // some and child(1) below would name another object or none.
            seenChildren = parent->childCount();
            secondName = parent->child(1).gameObject().name();
        }
    };
    auto& d = w.createObject("destroyer").addComponent<Destroyer>();
    d.parent = &parent.transform();
    w.tick(0.1f);
    EXPECT_EQ(d.seenChildren, 3);
    EXPECT_EQ(d.secondName, "kid1");
    EXPECT_EQ(parent.transform().childCount(), 0);
    for (auto& k : kids) EXPECT_FALSE(k) << "handles read null once the object is gone";
    EXPECT_TRUE(contains(ev.list, "kid1 destroy"));
}

TEST(Lifecycle, DelayedDestructionCountsScaledTime) {
    World w;
    Ref<GameObject> o = w.createObject("o");
    w.destroy(*o, 0.5f);
    // Set after the delay was requested, so the remaining delay has to follow the scale in force
    // during each frame. Counted in unscaled time, the object would go after 5 frames.
    w.time().setTimeScale(0.5f);
    int frames = 0;
    // The limit of 100 ends the loop if the object is never destroyed, so the test fails on the
    // count instead of hanging.
    while (o && frames < 100) {
        w.tick(0.1f);
        ++frames;
    }
    EXPECT_EQ(frames, 10);  // 0.05 s of game time a frame
}

TEST(Lifecycle, ComponentsCanBeAddedAndDestroyedAtRunTime) {
    World w;
    Events ev;
    GameObject& o = w.createObject("o");
    w.tick(0.1f);
    Probe& p = o.addComponent<Probe>();
    p.events = &ev;  // set after onCreate, as a spawner sets fields before the first frame
    p.label = "p";
    Ref<Probe> ref(p);
    w.tick(0.1f);
    // Destroying between ticks only marks the component: it still gets its update in frame 2 and
    // is destroyed as that frame ends, which is why "p update@2" comes before "p destroy". No
    // create entry is expected, as the list was set too late for it.
    w.destroy(p);
    EXPECT_TRUE(ref) << "still there until the frame ends";
    w.tick(0.1f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(o.getComponent<Probe>(), nullptr);
    EXPECT_EQ(ev.list, (std::vector<std::string>{"p start@1", "p update@1", "p update@2", "p destroy"}));
}

TEST(Lifecycle, TheFirstInstanceRegistersAndLaterOnesDestroyThemselves) {
    World w;
    GameObject& a = w.createObject("a");
    Single& first = a.addComponent<Single>();
    Ref<GameObject> b = w.createObject("b");
    // Its onCreate runs during this call and finds the first instance registered. The check below
    // shows that the registration did not move to the newcomer.
    b->addComponent<Single>();
    EXPECT_EQ(instanceOf<Single>(w), &first);
    w.tick(0.1f);
    EXPECT_FALSE(b) << "the second one destroyed its own object";
    w.destroy(a);
    w.tick(0.1f);
    EXPECT_FALSE(instanceOf<Single>(w)) << "reads null once the registered object is gone";
    GameObject& c = w.createObject("c");
    Single& third = c.addComponent<Single>();
    EXPECT_EQ(instanceOf<Single>(w), &third) << "a new one registers when none is alive";
}

TEST(Lifecycle, TemplatesKeepTheirLocalPlacementUnderAParent) {
    World w;
    // The builder gives the template a placement of its own, which instantiate must keep as local
    // values under the new parent. With the parent at x = 10 and unrotated, local (1, 2, 3)
    // becomes (11, 2, 3) in the world.
    w.resources().add("Thing", [](World& world) -> GameObject& {
        GameObject& g = world.createObject("Thing");
        g.transform().setLocalPosition({1, 2, 3});
        world.createObject("part", &g.transform());
        return g;
    });
    GameObject& parent = w.createObject("parent");
    parent.transform().setPosition({10, 0, 0});
    GameObject& t = w.instantiate("Thing", &parent.transform());
    EXPECT_EQ(t.transform().localPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(t.transform().position(), Vec3(11, 2, 3));
    EXPECT_EQ(t.transform().childCount(), 1);
    EXPECT_THROW(w.instantiate("Nope"), std::runtime_error);
}

TEST(Lifecycle, SceneLoadHappensAtTheEndOfTheFrameAndUnknownIndicesChangeNothing) {
    World w;
    int builds = 0;
    w.registerScene(0, [&](World& world) {
        ++builds;
        world.createObject("root");
    });
    w.loadSceneNow(0);
    Ref<GameObject> first = w.find("root");
    // Only requests the load; the swap comes at the end of the next tick, so the builder has run
    // twice by then, once for loadSceneNow and once for this.
    w.loadScene(0);
    EXPECT_TRUE(first) << "not before the frame ends";
    w.tick(0.1f);
    EXPECT_FALSE(first);
    EXPECT_NE(w.find("root"), nullptr);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(w.time().time(), 0.0) << "scene time starts again";

    // No scene has index 7. The request must not clear the current scene first, so the single root
    // object has to survive the tick.
    w.loadScene(7);
    w.tick(0.1f);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(w.objectCount(), 1u);
}

// A scene built a step at a time (the browser's start) is the scene built in
// one go: nothing is created before its last step, the old scene goes at the
// first, and the load counts once it is whole. Loaded again, it starts over.
TEST(Lifecycle, ASceneBuiltStepByStepCreatesItsObjectsOnceWhole) {
    World w;
    Events events;
    // Makes one build step. The label is captured by value because the parameter is gone when the
    // step runs later; events is captured by reference and has to outlive the steps.
    const auto probe = [&](const char* label) {
        return [&events, label](World& world) {
            Probe& p = world.createObject(label).addComponent<Probe>();
            p.events = &events;
            p.label = label;
        };
    };
    w.registerScene(0, World::SceneSteps{probe("a"), probe("b"), probe("c")});
    w.registerScene(1, [](World& world) { world.createObject("old"); });
    w.loadSceneNow(1);
    // The result tells whether steps remain: true after the first and second of three, false after
    // the last.
    EXPECT_TRUE(w.loadSceneStep(0));
    EXPECT_EQ(w.find("old"), nullptr) << "the old scene goes at the first step";
    EXPECT_TRUE(w.loadSceneStep(0));
    EXPECT_TRUE(events.list.empty()) << "created before the scene was whole";
    EXPECT_EQ(w.sceneLoads(), 1);
    EXPECT_FALSE(w.loadSceneStep(0));
    EXPECT_EQ(events.list, (std::vector<std::string>{"a create", "b create", "c create"}));
    EXPECT_EQ(w.sceneLoads(), 2);
    // Loading in one go runs all three steps in a single call and replaces the scene just built,
    // so 3 objects remain, not 6.
    w.loadSceneNow(0);
    EXPECT_EQ(w.objectCount(), 3u);
    EXPECT_EQ(w.sceneLoads(), 3);
    EXPECT_FALSE(w.loadSceneStep(5)) << "an unknown scene has no steps";
}

// A scene built again takes the memory of the one before: the old handles
// must still read null and the new objects must start as built.
TEST(Lifecycle, AReloadedSceneReusesTheLastOnesMemoryWithoutWakingItsHandles) {
    World w;
    int builds = 0;
    w.registerScene(0, [&](World& world) {
        ++builds;
        for (int i = 0; i < 8; ++i) {
            GameObject& parent = world.createObject("parent");
            GameObject& child = world.createObject("child", &parent.transform());
            Probe& p = child.addComponent<Probe>();
            // Only the first build writes a label. If the second build took over memory without
            // constructing the probe anew, the old text would show up in the check for an empty
            // label.
            if (builds == 1) p.label = "from the first build";
        }
    });
    w.loadSceneNow(0);
    std::vector<Ref<GameObject>> oldObjects;
    std::vector<Ref<Probe>> oldProbes;
    // Plain addresses kept for comparison only; they are not followed after the reload, when the
    // objects they named are gone.
    std::vector<const void*> oldAddresses;
    for (Transform* r : w.roots()) {
        oldObjects.emplace_back(&r->gameObject());
        oldObjects.emplace_back(&r->child(0).gameObject());
        oldProbes.emplace_back(r->child(0).gameObject().getComponent<Probe>());
        oldAddresses.push_back(&r->gameObject());
        oldAddresses.push_back(oldProbes.back().get());
    }
    w.loadScene(0);
    w.tick(0.1f);

    for (const Ref<GameObject>& r : oldObjects) EXPECT_FALSE(r);
    for (const Ref<Probe>& r : oldProbes) EXPECT_FALSE(r);
    // Counts new objects and probes that sit at an old address. One match is enough, because the
    // order in which memory is handed out again is not part of the check.
    int reused = 0;
    for (Transform* r : w.roots()) {
        const Probe* p = r->child(0).gameObject().getComponent<Probe>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->label, "");
        EXPECT_EQ(r->childCount(), 1);
        for (const void* a : oldAddresses) reused += (a == &r->gameObject() || a == p) ? 1 : 0;
    }
    EXPECT_EQ(w.roots().size(), 8u);
    EXPECT_GT(reused, 0) << "the second build took fresh memory";
}

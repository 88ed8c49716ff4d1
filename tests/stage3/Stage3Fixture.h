/*
 * Sets up the freeing stage by hand, with no scene builder, so a test controls each piece of rock.
 * The constructor makes the object tree and points Level_3 at it; a test then adds fragments,
 * queues pointer events and calls tick, and reads the outcome from the transforms, the recorded
 * haptics and the two counters. Level_3 does its setup in the first tick, so its fields can still
 * be changed before that.
 */
#pragma once
#include <memory>
#include <vector>

#include "core/RoundContext.h"
#include "core/SaveController.h"
#include "platform/geometry/MeshBuilder.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/World.h"
#include "platform/services/Haptics.h"
#include "stage3/Level_3.h"
#include "stage3/Pencil.h"
#include "stage3/RockPart.h"

namespace rs::test {

// A small hand-made stage 3: a round context with no director, a
// progress store, the holder with five children, the pick and one chip
// template. Shell 3 (even level) takes fragments placed by the test.
struct Stage3Fixture {
    static constexpr float kDt = 0.02f;
    // The neighbour test uses a sphere of half this radius: 0.05 plus the other piece's 0.1 gives
    // the 0.15.
    static constexpr float kRadius = 0.1f;  // fragments see each other closer than 0.15

    // Declared before the world, which holds a pointer to it, so it is destroyed after the world.
    RecordingHaptics haptics;
    std::unique_ptr<World> world;
    // The raw pointers from here on refer to objects owned by the world and are valid only while
    // it lives.
    RoundContext* round = nullptr;
    Level_3* level = nullptr;
    Transform* holder = nullptr;
    Transform* pivot = nullptr;
    Transform* pencil = nullptr;
    Transform* striker = nullptr;
    const Template* chip = nullptr;

    Stage3Fixture() {
        Services s;
        s.haptics = &haptics;
        world = std::make_unique<World>(s, 7);
        world->screen() = {540, 960};
        World& w = *world;
        auto mesh = MeshBuilder::box({0.02f, 0.02f, 0.02f});
        auto mat = makeMaterial("chip", ShaderKind::Unlit, {1, 1, 1, 1});
        // The factory runs whenever a chip is thrown, long after this constructor has returned, so
        // it captures mesh and material by value.
        chip = &w.resources().add("TestChip", [mesh, mat](World& ww) -> GameObject& {
            GameObject& c = ww.createObject("Chip");
            c.addComponent<MeshRenderer>(mesh, mat);
            c.addComponent<RigidBody>();
            return c;
        });

        w.beginBuild();
        GameObject& d = w.createObject("Director");
        round = &d.addComponent<RoundContext>();

        w.createObject("Save").addComponent<SaveController>();

        GameObject& h = w.createObject("MyObject");
        h.transform().setPosition({0.12f, 1.04f, -7.689f});
        holder = &h.transform();
        for (int i = 0; i < 5; ++i) w.createObject("Child " + std::to_string(i), holder);

        GameObject& pv = w.createObject("Pivot");
        pv.transform().setPosition({0.12f, 1.04f, -7.689f});
        // Aiming turns this pivot; the pick is its child and so swings around the gem at a fixed
        // distance.
        pivot = &pv.transform();
        GameObject& p = w.createObject("Pencil", pivot);
        p.transform().setLocalPosition({0.2f, -0.3f, -0.6f});
        pencil = &p.transform();
        GameObject& st = w.createObject("Striker", pencil);
        st.transform().setLocalPosition({0, 0, -0.18f});
        st.addComponent<MeshRenderer>(mesh, mat);
        striker = &st.transform();
        // Creation order matters: the tip must be child 0 and the second look child 1. The tip has
        // no collider here, so tests call Triggered themselves.
        GameObject& tip = w.createObject("Tip", striker);
        tip.transform().setLocalPosition({0, 0, 0.1f});
        GameObject& look2 = w.createObject("Look2", striker);
        look2.addComponent<MeshRenderer>(mesh, mat);

        GameObject& l = w.createObject("Level_3");
        level = &l.addComponent<Level_3>();
        level->MyObject = holder;
        level->Pencil = pencil;
        level->RockPrefabs = {chip};
        level->GemMaterial = makeMaterial("gem", ShaderKind::Gem, {1, 0, 0, 1});
        w.endBuild();
    }

    Transform& shell() { return holder->child(3); }

    // A fragment as the scene makes them, in the shell's local space.
    GameObject& fragment(Vec3 local, const char* name = "RockPart") {
        GameObject& f = world->createObject(name, &shell());
        f.setTag("rock");
        f.setLayer(8);
        f.transform().setLocalPosition(local);
        f.addComponent<SphereCollider>().setRadius(kRadius);
        f.addComponent<RockPart>();
        return f;
    }

    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->tick(kDt);
    }
    // Input is only queued here and takes effect in the next tick.
    void press(Vec2 p) { world->input().push({PointerEvent::Type::Down, p}); }
    void move(Vec2 p) { world->input().push({PointerEvent::Type::Move, p}); }
    void release(Vec2 p) { world->input().push({PointerEvent::Type::Up, p}); }

    // Objects at the top level named "Chip".
    int chips() const {
        int n = 0;
        for (const Transform* r : world->roots())
            if (r->gameObject().name() == "Chip" && !r->gameObject().destroyPending()) ++n;
        return n;
    }
    int attached() {
        int n = 0;
        // A broken piece stays a child of the shell until its 3 s are over, so the done flag
        // decides, not the child count.
        for (const Transform* t : shell().children())
            if (!t->gameObject().getComponent<RockPart>()->done) ++n;
        return n;
    }
};

}  // namespace rs::test

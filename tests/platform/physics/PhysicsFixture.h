/*
 * Gives physics tests a fresh world, short helpers to fill it and a way to advance it. box and
 * sphere create an object with its collider and return it, and body can then make that object
 * dynamic or kinematic. Objects belong to the world, so the references last no longer than the
 * fixture.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/World.h"

namespace rs::test {

// Counts the trigger callbacks its object receives, and whom they name.
class TriggerProbe final : public Behaviour {
public:
    int enters = 0;
    int stays = 0;
    // Enter and stay calls share one list, in the order they arrive.
    std::vector<std::string> others;
    void onTriggerEnter(Collider& other) override {
        ++enters;
        others.push_back("enter " + other.gameObject().name());
    }
    void onTriggerStay(Collider& other) override {
        ++stays;
        others.push_back("stay " + other.gameObject().name());
    }
};

// A world stepped in whole physics steps: one tick of 0.02 s is one step.
class PhysicsWorld : public ::testing::Test {
protected:
    World w;
    Physics& physics() { return w.physics(); }

    void steps(int n) {
        // Ticks singly, so each tick carries exactly one fixed step.
        for (int i = 0; i < n; ++i) w.tick(Physics::kFixedStep);
    }

    GameObject& box(const std::string& name, Vec3 pos, Vec3 size = {1, 1, 1}, bool trigger = false,
                    Transform* parent = nullptr) {
        GameObject& g = w.createObject(name, parent);
        // Set after parenting, as a place in the world and not relative to the parent.
        g.transform().setPosition(pos);
        auto& c = g.addComponent<BoxCollider>();
        c.setSize(size);
        c.setTrigger(trigger);
        return g;
    }
    GameObject& sphere(const std::string& name, Vec3 pos, float radius = 0.5f, bool trigger = false) {
        GameObject& g = w.createObject(name);
        g.transform().setPosition(pos);
        auto& c = g.addComponent<SphereCollider>();
        c.setRadius(radius);
        c.setTrigger(trigger);
        return g;
    }
    // Leaves the collider alone, so the shape must be added separately.
    static RigidBody& body(GameObject& g, float mass = 1, bool gravity = true, bool kinematic = false) {
        auto& b = g.addComponent<RigidBody>();
        b.setMass(mass);
        b.setUseGravity(gravity);
        b.setKinematic(kinematic);
        return b;
    }
};

}  // namespace rs::test

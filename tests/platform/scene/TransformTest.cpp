/*
 * Checks the rotation maths and the parent-child placement rules of Transform, mostly against
 * results that can be worked out by hand. Objects are made in a World, moved or given new parents,
 * and read back in local and world terms. Two tests cover state that depends on the whole chain of
 * parents: the active flag, compared with a plain walk upwards, and the placement version, which
 * must change exactly when the world placement can.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

#include "platform/scene/World.h"

using namespace rs;

namespace {

// Compares each axis on its own, so a failure names the axis that is off.
void expectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Compares rotations by the angle between them because different Euler angles can describe the
// same turn: 725 degrees about z ends where 5 does.
void expectSameRotation(const Quat& a, const Quat& b) { EXPECT_LT(angleBetween(a, b), 0.05f); }

}  // namespace

TEST(Transform, EulerAnglesComposeYawAfterPitchAfterRoll) {
    // Roll 90 about z takes x to y; pitch 90 about x takes y to z; yaw 90 about y takes z to x.
    const Quat q = Quat::euler(90, 90, 90);
    // The x axis goes to y by the roll, to z by the pitch and back to x by the yaw. In the
    // opposite order it would go to -z, then y, then -x, so this one vector tells the two orders
    // apart.
    expectNear(q * Vec3(1, 0, 0), Vec3(1, 0, 0));
    const Quat yaw = Quat::euler(0, 90, 0);
    expectNear(yaw * Vec3::forward(), Vec3::right());
    const Quat pitch = Quat::euler(90, 0, 0);
    expectNear(pitch * Vec3::forward(), Vec3(0, -1, 0));  // pitching down, left-handed
}

TEST(Transform, EulerAnglesReadBackAsGivenOrDecomposed) {
    World w;
    Transform& t = w.createObject("t").transform();
    // All three values lie outside 0 to 360, so angles derived from the stored rotation could not
    // match them; the setter has to remember what it was given.
    t.setLocalEulerAngles({200, -30, 725});
    EXPECT_EQ(t.localEulerAngles(), Vec3(200, -30, 725)) << "given angles read back as given";

    const struct {
        Vec3 in;
    } cases[] = {{{10, 20, 30}}, {{-45, 170, 5}}, {{80, 300, 200}}, {{0, 0, 0}}, {{89.9f, 45, 0}}};
    for (const auto& c : cases) {
        // Setting a rotation leaves no given angles to return, so they have to be worked out from
        // it. They must land in 0 up to but not including 360, hence -45 cannot come back as such
        // and the check compares rotations, not numbers. At a pitch of 89.9 yaw and roll turn
        // about nearly the same axis, the hardest case to split.
        t.setLocalRotation(Quat::euler(c.in));
        const Vec3 e = t.localEulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
        }
        expectSameRotation(Quat::euler(e), Quat::euler(c.in));
    }
}

TEST(Transform, ReparentingKeepsTheWorldPlacementUnderRotatedAndScaledParents) {
    World w;
    Transform& a = w.createObject("a").transform();
    a.setPosition({1, 2, 3});
    a.setLocalEulerAngles({30, 45, 10});
    // Both parents are scaled equally on all axes. Uneven scale under a rotated parent would shear
    // the child, and no local scale could then restore its world shape.
    a.setLocalScale({2, 2, 2});
    Transform& b = w.createObject("b").transform();
    b.setPosition({-4, 0.5f, 7});
    b.setLocalEulerAngles({-20, 100, 0});
    b.setLocalScale({0.5f, 0.5f, 0.5f});

    Transform& c = w.createObject("c").transform();
    c.setPosition({3, -1, 2});
    c.setLocalEulerAngles({5, 15, 25});
    c.setLocalScale({1, 1, 1});
    const Vec3 p = c.position();
    const Quat r = c.rotation();

    c.setParent(&a);
    expectNear(c.position(), p);
    expectSameRotation(c.rotation(), r);
    // To keep a world scale of 1 the local scale has to become 0.5 under a, and then 2 under b.
    expectNear(c.lossyScale(), Vec3::one());
    c.setParent(&b);
    expectNear(c.position(), p);
    expectSameRotation(c.rotation(), r);
    expectNear(c.lossyScale(), Vec3::one());
    c.setParent(nullptr);
    expectNear(c.position(), p);
    // Without a parent, local and world placement are the same, so no trace of a or b may remain.
    expectNear(c.localPosition(), p);

    // Without keeping the world placement the local values stay.
    c.setParent(&a, false);
    // The same numbers now count from a, so the object has moved in the world.
    expectNear(c.localPosition(), p);
    EXPECT_EQ(a.childCount(), 1);
    EXPECT_EQ(&a.child(0), &c);
}

TEST(Transform, LookAtTurnsForwardTowardTheTargetWithUpLeaningUp) {
    World w;
    Transform& t = w.createObject("t").transform();
    t.setPosition({0, 6, -2});
    t.lookAt({0, 1, 0});
    // The target minus the position is (0, 1, 0) - (0, 6, -2) = (0, -5, 2).
    expectNear(t.forward(), Vec3(0, -5, 2).normalized());
    // Looking along a direction leaves the roll open. A raised up axis and a level right axis
    // together settle it: not upside down and not tilted sideways.
    EXPECT_GT(t.up().y, 0.0f);
    EXPECT_NEAR(t.right().y, 0.0f, 1e-5f);

    const Quat q = Quat::lookRotation({1, 0, 0}, {0, 1, 0});
    expectNear(q * Vec3::forward(), Vec3::right());
    expectNear(q * Vec3::up(), Vec3::up());
}

TEST(Transform, LocalToWorldDirectionIgnoresScaleAndPointsFollowTheHierarchy) {
    World w;
    Transform& p = w.createObject("p").transform();
    p.setPosition({1, 0, 0});
    p.setLocalEulerAngles({0, 90, 0});
    p.setLocalScale({2, 2, 2});
    Transform& c = w.createObject("c", &p).transform();
    c.setLocalPosition({0, 0, 1});
    // Local (0, 0, 1) is scaled to (0, 0, 2), turned by the yaw to (2, 0, 0) and moved by the
    // parent to (3, 0, 0). The inverse below undoes these steps in reverse order.
    expectNear(c.position(), Vec3(3, 0, 0));
    expectNear(p.transformDirection(Vec3::forward()), Vec3::right());
    expectNear(p.inverseTransformPoint(Vec3(3, 0, 0)), Vec3(0, 0, 1));
}

// The hierarchy's active state is kept as objects switch and move; after any
// sequence of both it must read as a walk up the parents would.
TEST(Transform, ActiveInHierarchyFollowsSwitchesAndMoves) {
    World w;
    std::vector<GameObject*> objs;
    for (int i = 0; i < 8; ++i) objs.push_back(&w.createObject(std::string(1, 'o') + std::to_string(i)));
    // The reference answer: an object is active only if it and all its parents are switched on. It
    // reads the switches each time and keeps nothing.
    auto walked = [](const GameObject& g) {
        for (const Transform* t = &g.transform(); t; t = t->parent())
            if (!t->gameObject().activeSelf()) return false;
        return true;
    };
    // A fixed seed gives the same sequence on each run, so the step number in a failure can be
    // reached again.
    uint32_t seed = 7;
    auto next = [&seed](uint32_t n) {
        // Unsigned overflow wraps by definition. The low bits of such a generator repeat after few
        // steps, so they are shifted out before the remainder is taken.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 400; ++step) {
        GameObject& g = *objs[next(objs.size())];
        if (next(2) == 0) {
            g.setActive(next(3) != 0);
        } else {
            // The choice can fall on the object itself or on one below it. The walk above ends
            // only as long as such a move leaves no loop in the hierarchy.
            const uint32_t p = next(objs.size() + 1);  // the last choice is the root
            g.transform().setParent(p == objs.size() ? nullptr : &objs[p]->transform(), next(2) == 0);
        }
        // Checks all objects after each step, since one switch or move can change a whole subtree.
        for (const GameObject* o : objs)
            ASSERT_EQ(o->activeInHierarchy(), walked(*o)) << o->name() << " after step " << step;
    }
}

// The physics passes over what its placement version says has not moved: the
// version must change with anything that can move a transform in the world,
// and with nothing else.
TEST(Transform, PlacementVersionChangesWithEveryMoveOnTheWayUpAndOnlyThen) {
    World w;
    Transform& top = w.createObject("top").transform();
    Transform& mid = w.createObject("mid", &top).transform();
    Transform& leaf = w.createObject("leaf", &mid).transform();
    Transform& other = w.createObject("other").transform();
    // The moves run in this order, each on the state the last one left. The changes of parent
    // build on each other: after the last of them leaf hangs under mid, and mid under other
    // instead of top.
    const std::pair<const char*, std::function<void()>> moves[] = {
        {"local position",
         [&] {
             leaf.setLocalPosition({1, 0, 0});
         }},
        {"world position",
         [&] {
             leaf.setPosition({0, 2, 0});
         }},
        {"local rotation",
         [&] {
             leaf.setLocalRotation(Quat::euler({0, 30, 0}));
         }},
        {"world rotation",
         [&] {
             leaf.setRotation(Quat::euler({10, 0, 0}));
         }},
        {"euler angles",
         [&] {
             leaf.setLocalEulerAngles({0, 0, 45});
         }},
        {"scale",
         [&] {
             leaf.setLocalScale({2, 2, 2});
         }},
        {"parent's position",
         [&] {
             mid.setLocalPosition({0, 0, 3});
         }},
        {"grandparent's rotation",
         [&] {
             top.rotate({0, 90, 0});
         }},
        {"grandparent's scale",
         [&] {
             top.setLocalScale({0.5f, 1, 1});
         }},
        {"a new parent, world kept", [&] { leaf.setParent(&other); }},
        {"back, local kept", [&] { leaf.setParent(&mid, false); }},
        {"its parent under another", [&] { mid.setParent(&other, false); }},
        {"a look",
         [&] {
             leaf.lookAt({5, 5, 5});
         }},
    };
    // Holds the versions seen so far, including the first. A move that brought back an older
    // number would fail too, which matters to a reader that compares with a version it stored some
    // moves ago.
    std::set<uint64_t> seen{leaf.placementVersion()};
    for (const auto& [what, move] : moves) {
        move();
        EXPECT_TRUE(seen.insert(leaf.placementVersion()).second) << what << " gives a version never seen before";
    }
    // Moves elsewhere leave it as it is: a sibling, a child, another tree, a read.
    const uint64_t now = leaf.placementVersion();
    Transform& child = w.createObject("child", &leaf).transform();
    child.setLocalPosition({1, 1, 1});
    // By now other is the root above leaf, so this adds and scales a sibling of mid in the same
    // tree. Changes beside the path from leaf to its root must not count.
    w.createObject("sibling", &other).transform().setLocalScale({3, 3, 3});
    w.createObject("elsewhere").transform().setPosition({9, 9, 9});
    (void)leaf.position();
    (void)leaf.lossyScale();
    EXPECT_EQ(leaf.placementVersion(), now);
}

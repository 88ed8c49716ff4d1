// Handles made and followed on two threads at once, each thread with a world
// of its own, and what a debug or sanitizer build does with a gone one.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "platform/scene/World.h"

using namespace rs;

namespace {

// Makes objects in waves, destroys every other one, and checks that each
// handle still names its own object or reads as null once it is gone.
int churn(int waves, const std::string& prefix) {
    World w;
    int wrong = 0;
    std::vector<Ref<GameObject>> kept;
    for (int wave = 0; wave < waves; ++wave) {
        std::vector<Ref<GameObject>> made;
        for (int i = 0; i < 64; ++i) made.emplace_back(w.createObject(prefix + std::to_string(i)));
        for (size_t i = 0; i < made.size(); i += 2) w.destroy(*made[i]);
        w.tick(1.0f / 60);
        for (size_t i = 0; i < made.size(); ++i) {
            GameObject* o = made[i].get();
            if (i % 2 == 0 ? o != nullptr : !o || o->name() != prefix + std::to_string(i)) ++wrong;
            if (i % 2 == 1 && wave % 8 == 0) kept.push_back(made[i]);
        }
        for (const Ref<GameObject>& k : kept)
            if (!k || k->name().rfind(prefix, 0) != 0) ++wrong;
    }
    return wrong;
}

}  // namespace

TEST(Handles, TwoThreadsMakeAndDestroyObjectsAtOnce) {
    int wrongA = -1, wrongB = -1;
    std::thread a([&] { wrongA = churn(200, "a"); });
    std::thread b([&] { wrongB = churn(200, "b"); });
    a.join();
    b.join();
    EXPECT_EQ(wrongA, 0);
    EXPECT_EQ(wrongB, 0);
}

TEST(HandlesDeathTest, FollowingAGoneOrEmptyHandleStopsWithItsKindAndSlot) {
#ifndef RINGSMITH_CHECK_HANDLES
    GTEST_SKIP() << "handles are checked in debug and sanitizer builds";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    World w;
    GameObject& o = w.createObject("doomed");
    Ref<GameObject> gone(o);
    Transform& t = o.transform();
    Ref<Transform> goneTransform(t);
    const std::string slot = std::to_string(o.handleSlot());
    w.destroy(o);
    w.tick(1.0f / 60);
    ASSERT_FALSE(gone);
    EXPECT_DEATH(gone->name(), "a handle to a gone rs::GameObject was followed \\(slot " + slot + ", generation");
    EXPECT_DEATH((void)goneTransform->position(), "a handle to a gone rs::Transform was followed");
    Ref<GameObject> empty;
    EXPECT_DEATH((void)empty->name(), "an empty handle to a rs::GameObject was followed");
#endif
}

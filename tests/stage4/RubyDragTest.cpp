#include <gtest/gtest.h>

#include "stage4/Stage4Fixture.h"

using namespace rs;

namespace {

// The setting view: the camera looks along +x at the drag plane x = 0.12,
// so screen right is world -z and screen up is world up.
struct DragFixture : test::Stage4World {
    GameObject* gem = nullptr;
    RubyDrag* drag = nullptr;
    DragFixture() {
        camera->transform().setPosition({-2, 1.04f, -7.689f});
        camera->transform().setLocalEulerAngles({0, 90, 0});
        gem = &sphere("Gem", "gem", {0.3f, 1.04f, -7.689f}, 0.12f, false);
        drag = &gem->addComponent<RubyDrag>();
        drag->cam = camera;
        tick();
    }
    Vec3 at() const { return gem->transform().position(); }
};

constexpr Vec2 kCentre{270, 480};
constexpr float kPxPerUnit = 540 / 1.5f;

}  // namespace

// A touch on the gem: on its first held frame the gem steps onto the plane;
// right moves it to smaller z, up raises it, 1.5 units per screen width.
TEST(RubyDrag, TouchOnAColliderDragsInThePlane) {
    DragFixture f;
    f.press(kCentre);
    f.tick();
    EXPECT_TRUE(f.drag->Clicked());
    EXPECT_NEAR(distance(f.at(), {0.12f, 1.04f, -7.689f}), 0, 1e-5f);
    f.move(kCentre + Vec2{0.1f * kPxPerUnit, 0.2f * kPxPerUnit});
    f.tick();
    EXPECT_NEAR(distance(f.at(), {0.12f, 1.24f, -7.789f}), 0, 1e-4f);
    // Moves are relative to the previous frame, not to the press.
    f.move(kCentre + Vec2{0.1f * kPxPerUnit, 0.1f * kPxPerUnit});
    f.tick();
    EXPECT_NEAR(distance(f.at(), {0.12f, 1.14f, -7.789f}), 0, 1e-4f);
    EXPECT_FALSE(f.round->nextLevel);
}

// However far the finger goes, the gem stays within y [0.5, 1.7], z [-7.94, -7.39].
TEST(RubyDrag, StaysWithinItsLimits) {
    struct Case {
        Vec2 drag;
        Vec3 expected;
    };
    const Case cases[] = {
        {{0, 3000}, {0.12f, 1.7f, -7.689f}},
        {{3000, 0}, {0.12f, 1.04f, -7.94f}},
        {{-3000, 0}, {0.12f, 1.04f, -7.39f}},
        {{-3000, 3000}, {0.12f, 1.7f, -7.39f}},
    };
    for (const Case& c : cases) {
        DragFixture f;
        f.press(kCentre);
        f.tick();
        for (int i = 1; i <= 10; ++i) {
            f.move(kCentre + c.drag * (static_cast<float>(i) / 10));
            f.tick();
        }
        EXPECT_NEAR(distance(f.at(), c.expected), 0, 1e-4f) << c.drag.x << "," << c.drag.y;
    }
    DragFixture f;
    f.press(kCentre);
    f.tick();
    f.move(kCentre + Vec2{0, -3000});
    f.tick();
    EXPECT_NEAR(f.at().y, 0.5f, 1e-5f);
}

// A touch that begins on the background never moves the gem.
TEST(RubyDrag, TouchOnTheBackgroundNeverMovesTheGem) {
    DragFixture f;
    const Vec3 start = f.at();
    f.press({10, 950});
    f.tick();
    EXPECT_FALSE(f.drag->Clicked());
    for (int i = 0; i < 20; ++i) {
        f.move(Vec2{10, 950} + Vec2{-25.0f * static_cast<float>(i), -40.0f * static_cast<float>(i)});
        f.tick();
    }
    EXPECT_EQ(f.at(), start);
}

// The acceptance window, tested on every held frame, dragged or not: below
// 0.63 and strictly between the two z bounds.
TEST(RubyDrag, AcceptanceWindowIsOpen) {
    struct Case {
        Vec3 at;
        bool accepted;
    };
    const Case cases[] = {
        {{0.12f, 0.6f, -7.689f}, true},   {{0.12f, 0.629f, -7.6f}, true},   {{0.12f, 0.63f, -7.689f}, false},
        {{0.12f, 0.55f, -7.534f}, false}, {{0.12f, 0.55f, -7.844f}, false}, {{0.12f, 0.55f, -7.535f}, true},
        {{0.12f, 0.55f, -7.843f}, true},  {{0.12f, 0.55f, -7.3f}, false},   {{0.5f, 0.55f, -7.7f}, true},
    };
    for (const Case& c : cases) {
        DragFixture f;
        f.gem->transform().setPosition(c.at);
        f.tick();
        EXPECT_FALSE(f.round->nextLevel);  // no finger, no test
        f.press({10, 950});                // on the background: the gem stays put
        f.tick();
        EXPECT_EQ(f.round->nextLevel, c.accepted) << c.at.y << " " << c.at.z;
    }
}

// Lowered into the window by the finger: done on that very frame.
TEST(RubyDrag, DraggingIntoTheSettingEndsTheStage) {
    DragFixture f;
    f.press(kCentre);
    f.tick();
    for (int i = 1; i <= 20 && !f.round->nextLevel; ++i) {
        f.move(kCentre + Vec2{0, -0.5f * kPxPerUnit * static_cast<float>(i) / 20});
        f.tick();
    }
    EXPECT_TRUE(f.round->nextLevel);
    EXPECT_LT(f.at().y, 0.63f);
    EXPECT_GE(f.at().y, 0.63f - 0.5f / 20 - 1e-4f);
}

#include <gtest/gtest.h>

#include <algorithm>

#include "core/DeviceSwitches.h"
#include "core/RoundContext.h"
#include "platform/audio/AudioDevice.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "round/RoundFixture.h"

namespace rs::test {
namespace {

RoundContext& director(World& w) { return *instanceOf<RoundContext>(w); }

DeviceSwitches& switches(World& w) { return *w.find("Switches")->getComponent<DeviceSwitches>(); }

// The centre of switch i (0 sound, 1 vibration) on the world's screen, as the switches place them.
Vec2 switchCentre(World& w, int i) {
    const float wpx = static_cast<float>(w.screen().width), hpx = static_cast<float>(w.screen().height);
    const float size = DeviceSwitches::kSizeFraction * std::min(wpx, hpx);
    const float margin = DeviceSwitches::kMarginFraction * std::min(wpx, hpx);
    return {margin + size * (0.5f + static_cast<float>(i)) + margin * static_cast<float>(i),
            hpx - margin - size * 0.5f};
}

// Each switch turns over on a tap, is kept under its own key beside the saved
// record, and the next scene (or the next start) begins as it was left.
TEST(DeviceSwitches, EachTapTurnsItsSwitchOverAndTheChoiceIsKept) {
    RoundFixture f(4, false, false, 1, false);
    World& w = *f.world;
    f.tick();
    EXPECT_TRUE(switches(w).soundOn());
    EXPECT_TRUE(switches(w).vibrationOn());
    f.tap(switchCentre(w, 0));
    f.tick();
    f.tick();
    EXPECT_FALSE(switches(w).soundOn());
    EXPECT_TRUE(switches(w).vibrationOn());
    EXPECT_TRUE(w.audio().muted());
    f.tap(switchCentre(w, 1));
    f.tick();
    f.tick();
    EXPECT_FALSE(switches(w).vibrationOn());
    EXPECT_FALSE(w.haptics().enabled());
    EXPECT_EQ(f.prefs.get("sound"), "off");
    EXPECT_EQ(f.prefs.get("vibration"), "off");
    EXPECT_EQ(f.prefs.get("sv"), "{\"level\":4}") << "the saved record is left as it was";

    w.loadSceneNow(0);  // as the round's restart does
    f.tick();
    EXPECT_FALSE(switches(w).soundOn());
    EXPECT_FALSE(switches(w).vibrationOn());
    EXPECT_TRUE(w.audio().muted());
    f.tap(switchCentre(w, 0));
    f.tick();
    f.tick();
    EXPECT_TRUE(switches(w).soundOn());
    EXPECT_FALSE(w.audio().muted());
    EXPECT_EQ(f.prefs.get("sound"), "on");
}

// A touch that begins on a switch is the switch's alone: during the pouring
// wait, where any touch starts the pour, it starts nothing; a touch beside it does.
TEST(DeviceSwitches, ATapOnASwitchNeverReachesTheGame) {
    for (const Screen screen : {Screen{540, 960}, Screen{390, 844}}) {
        RoundFixture f(0, false, false, 1, false);
        World& w = *f.world;
        w.screen() = screen;
        f.tick();
        director(w).nextLevel = true;
        ASSERT_TRUE(f.runUntil([&] { return director(w).speedAnim; }));
        Ref<Transform> plate = director(w).prop("Tarelka");
        for (int i = 0; i < 2; ++i) {
            // Down on the switch, dragged off it and let go elsewhere: still the switch's.
            w.input().push({PointerEvent::Type::Down, switchCentre(w, i)});
            f.tick();
            w.input().push({PointerEvent::Type::Move, {screen.width * 0.5f, screen.height * 0.5f}});
            f.tick();
            w.input().push({PointerEvent::Type::Up, {screen.width * 0.5f, screen.height * 0.5f}});
            f.tick();
            f.tick();
            EXPECT_FALSE(w.input().pointerHeld());
            EXPECT_TRUE(plate) << "a touch on switch " << i << " started the pour at " << screen.width;
        }
        EXPECT_FALSE(switches(w).soundOn());
        EXPECT_FALSE(switches(w).vibrationOn());
        f.tap({screen.width * 0.5f, screen.height * 0.5f});
        f.tick();
        EXPECT_FALSE(plate) << "a touch beside the switches starts the pour";
    }
}

}  // namespace
}  // namespace rs::test

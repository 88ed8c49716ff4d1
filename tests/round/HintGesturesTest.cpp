#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "core/RoundContext.h"
#include "platform/render/Camera.h"
#include "platform/render/HintGesture.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Text.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "round/RoundFixture.h"

namespace rs::test {
namespace {

using Gesture = ScreenImage::Gesture;
using Hint = std::pair<Gesture, std::string>;  // the finger's motion and the text shown with it

// While each stage waits for the player, its finger shows that stage's motion
// and its text says what it wants: the drilling's by the round's control
// scheme, the freeing's its own (not the drilling's).
TEST(HintGestures, EachStageShowsItsOwnGestureAndText) {
    const Hint smash{Gesture::Swipe, "Swipe and let go to smash the rocks!"};
    const Hint pour{Gesture::Tap, "Tap to pour the gold!"};
    const Hint holdDrill{Gesture::Hold, "Press and hold to drill!"};
    const Hint swipeDrill{Gesture::Swipe, "Swipe down to drill!"};
    const Hint free{Gesture::Poke, "Hold and drag to chip the rock away!"};
    const Hint polish{Gesture::Rub, "Rub the gem to make it shine!"};
    const Hint set{Gesture::Drag, "Drag the gem into the ring!"};
    const struct {
        bool freeing, dragControl;
        std::map<std::string, Hint> expected;
    } cases[] = {
        {true,
         false,
         {{"smashing", smash},
          {"pouring", pour},
          {"drilling", holdDrill},
          {"freeing", free},
          {"polishing", polish},
          {"setting", set}}},
        {false,
         true,
         {{"smashing", smash}, {"pouring", pour}, {"drilling", swipeDrill}, {"polishing", polish}, {"setting", set}}},
        {true,
         true,
         {{"smashing", smash},
          {"pouring", pour},
          {"drilling", swipeDrill},
          {"freeing", free},
          {"polishing", polish},
          {"setting", set}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.freeing ? "freeing on" : "freeing off") +
                     (c.dragControl ? ", drag drilling" : ", hold drilling"));
        RoundFixture f(1, c.freeing, c.dragControl);
        std::map<std::string, Hint> seen;
        f.playRounds(1, 60 * 150, [&] {
            RoundContext* r = instanceOf<RoundContext>(*f.world);
            if (!r || r->ended || r->playing.empty() || r->tutorialText < 0) return;
            const ScreenImage* img = r->Fingers[r->fingerType]->getComponent<ScreenImage>();
            const Text* text = r->Tutorial_Text[static_cast<size_t>(r->tutorialText)]->getComponent<Text>();
            seen.emplace(r->playing, Hint{img->gesture, text->text});
        });
        EXPECT_EQ(seen, c.expected);
    }
}

}  // namespace
}  // namespace rs::test

namespace rs::test {
namespace {

// The setting's hint hand touches the gem from below and drags it down: at
// every phone shape and all along its gesture it never covers the gem.
TEST(HintGestures, TheSettingHandLeavesTheGemInView) {
    const Screen screens[] = {{540, 960}, {390, 844}, {360, 800}, {1080, 2520}};
    for (const Screen& s : screens) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        RoundFixture f(0, false);
        World& w = *f.world;
        w.screen() = s;
        RoundContext* r = nullptr;
        ASSERT_TRUE(f.runUntil(
            [&] {
                r = instanceOf<RoundContext>(w);
                return r && r->playing == "setting";
            },
            60 * 150));
        const Camera& cam = *r->CamTransform->gameObject().getComponent<Camera>();
        const ScreenImage& hand = *r->Fingers[static_cast<size_t>(r->fingerType)]->getComponent<ScreenImage>();
        // The gem's outline on screen, from its drawn corners.
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        std::function<void(const Transform&)> visit = [&](const Transform& t) {
            if (!t.gameObject().activeInHierarchy()) return;
            if (const MeshRenderer* m = t.gameObject().getComponent<MeshRenderer>(); m && m->enabled() && m->mesh())
                for (const Vec3& v : m->mesh()->positions) {
                    const Vec3 p = cam.worldToScreenPoint(t.transformPoint(v));
                    lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
                    lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
                }
            for (const Transform* c : t.children()) visit(*c);
        };
        visit(*r->prop("Gem"));
        ASSERT_LT(lo[0], hi[0]);
        // The hand as drawn: a square of its height fraction, placed by its fingertip.
        const float H = static_cast<float>(s.height), size = hand.heightFraction * H;
        for (float t = 0; t < gesturePeriod(hand.gesture); t += 0.05f) {
            const GesturePose pose = gesturePose(hand.gesture, hand.gestureReach, t);
            const float tipX = hand.anchor.x * static_cast<float>(s.width) + pose.offset.x * H;
            const float tipY = hand.anchor.y * H + pose.offset.y * H;
            const float x0 = tipX - 0.46f * size, x1 = x0 + size, y1 = tipY + 0.06f * size, y0 = y1 - size;
            // A finger's tip may touch the gem's lowest point; the hand stays under it.
            const float overlap = std::min(y1, hi[1]) - std::max(y0, lo[1]);
            const bool across = std::min(x1, hi[0]) > std::max(x0, lo[0]);
            EXPECT_FALSE(across && overlap > 0.15f * (hi[1] - lo[1]))
                << "at " << t << " s the hand covers the gem: hand y " << y0 << ".." << y1 << ", gem y " << lo[1]
                << ".." << hi[1];
        }
    }
}

}  // namespace
}  // namespace rs::test

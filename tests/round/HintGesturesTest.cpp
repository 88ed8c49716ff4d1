#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "core/RoundContext.h"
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

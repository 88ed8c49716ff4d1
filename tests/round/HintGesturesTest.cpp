/*
 * Plays one round with the freeing stage on and notes, after each frame, which gesture the finger
 * of the stage being played shows.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/RoundContext.h"
#include "platform/render/Text.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "round/RoundFixture.h"

namespace rs::test {
namespace {

using Gesture = ScreenImage::Gesture;

// While each stage waits for the player, its finger shows that stage's motion.
TEST(HintGestures, EachStagesFingerShowsItsGesture) {
    const std::map<std::string, Gesture> expected = {{"smashing", Gesture::Swipe}, {"pouring", Gesture::Tap},
                                                     {"drilling", Gesture::Hold},  {"freeing", Gesture::Drag},
                                                     {"polishing", Gesture::Rub},  {"setting", Gesture::Drag}};
    RoundFixture f(1, true);
    std::map<std::string, Gesture> seen;
    f.playRounds(1, 60 * 150, [&] {
        RoundContext* r = instanceOf<RoundContext>(*f.world);
        // Between stages and after the end no finger is being waited on, so those frames are left
        // out.
        if (!r || r->ended || r->playing.empty()) return;
        const ScreenImage* img = r->Fingers[r->fingerType]->getComponent<ScreenImage>();
        // emplace keeps the first gesture seen for a stage and ignores later ones.
        seen.emplace(r->playing, img->gesture);
    });
    // Whole maps are compared, so a stage that never came up fails as surely as a wrong gesture.
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace rs::test

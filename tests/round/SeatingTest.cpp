#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/RoundContext.h"
#include "platform/math/Quat.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "round/RoundFixture.h"
#include "stage4/RubyDrag.h"

namespace rs::test {
namespace {

class Seating : public ::testing::TestWithParam<int> {};

// While the ring comes forward the gem turns the short way to its seat: never
// further from its end pose than it began, and never in a sudden jump.
TEST_P(Seating, TheGemTurnsTheShortWayIntoItsSeat) {
    RoundFixture f(GetParam(), false);
    std::vector<Quat> rotations;
    f.playRounds(1, 60 * 120, [&] {
        RoundContext* r = instanceOf<RoundContext>(*f.world);
        const GameObject* ring = f.world->find("FinalRing");
        Transform* gem = r ? r->prop("Gem") : nullptr;
        if (!ring || !ring->activeInHierarchy() || !gem) return;
        const RubyDrag* drag = gem->gameObject().getComponent<RubyDrag>();
        if (!drag || drag->enabled()) return;  // the seating ends as the drag begins
        rotations.push_back(gem->rotation());
    });
    ASSERT_GT(rotations.size(), 60u);
    const Quat end = rotations.back();
    const float startToEnd = angleBetween(rotations.front(), end);
    float largestStep = 0;
    for (size_t i = 0; i < rotations.size(); ++i) {
        EXPECT_LE(angleBetween(rotations[i], end), startToEnd + 0.5f) << "frame " << i << " of the seating";
        if (i) largestStep = std::max(largestStep, angleBetween(rotations[i - 1], rotations[i]));
    }
    EXPECT_LT(largestStep, 6.0f);
}

INSTANTIATE_TEST_SUITE_P(Forms, Seating, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace rs::test

/*
 * Plays whole rounds of the game in a fixture world and checks what is left behind: the analytics
 * events, the saved count and the resting place of the gem. playRounds takes a callback, which the
 * first test uses to look at the live scene and copy positions into locals. The assertions run
 * after the round is over, when the reload may have replaced the objects. One extra tick lets the
 * next round report its start before the events are compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GameController.h"
#include "core/RoundContext.h"
#include "core/SaveController.h"
#include "effects/Finale.h"
#include "platform/scene/Instance.h"
#include "round/RoundFixture.h"

using namespace rs;

namespace {

std::vector<std::string> names(const std::vector<AnalyticsEvent>& events) {
    std::vector<std::string> out;
    for (const AnalyticsEvent& e : events) out.push_back(std::string(e.name()) + " " + std::to_string(e.number));
    return out;
}

// level is the zero-based stored count, while events and the save after the round use level + 1.
// The remainder by 3 picks the ring's form, so levels 1 and 4 share form 1.
struct Variant {
    int level;
    bool freeing;
};

std::string variantName(const testing::TestParamInfo<Variant>& info) {
    return "level" + std::to_string(info.param.level) + (info.param.freeing ? "_freeing" : "_plain");
}

class WholeRound : public testing::TestWithParam<Variant> {};

}  // namespace

// Every form and material, with the gem-freeing stage on and off: the bot
// completes the round, the events come in order and once each, the count
// advances by one and the gem ends in its seat.
TEST_P(WholeRound, CompletesWithItsEventsInOrderAndTheGemSeated) {
    const Variant v = GetParam();
    test::RoundFixture f(v.level, v.freeing);
    const int form = v.level % 3;
    Vec3 seatLocal;
    bool seatKnown = false;
    Vec3 gemInRing;
    bool finaleSeen = false;
    // The controllers are looked up again on each call and may both be absent, so no pointer is
    // kept between calls.
    const int frames = f.playRounds(1, 60 * 300, [&] {
        GameController* d = instanceOf<GameController>(*f.world);
        RoundContext* r = instanceOf<RoundContext>(*f.world);
        if (!d || !r) return;
        auto* finale = dynamic_cast<Finale*>(d->finale.get());
        Transform* ring = finale ? finale->FinalRing.get() : nullptr;
        Transform* gem = r->prop("Gem");
        // Taken once, as soon as the form has a child, so later changes to the ring cannot move
        // the expected seat.
        if (!seatKnown && ring && ring->child(form).childCount() > 0) {
            seatLocal = ring->child(form).child(0).localPosition();
            seatKnown = true;
        }
        if (finale && finale->Salut && finale->Salut->activeSelf() && gem && ring) {
            // Overwritten on each call while Salut is active, so the last sample counts. The point
            // is converted into the form's local space, the same space as seatLocal, which makes
            // the two comparable.
            gemInRing = ring->child(form).inverseTransformPoint(gem->position());
            finaleSeen = true;
        }
    });
    ASSERT_LT(frames, 60 * 300) << "the round did not finish; stuck in stage "
                                << AutoplayBot::stageName(AutoplayBot::stageOf(*f.world));
    const std::string round = std::to_string(v.level + 1);
    // With level 3 the round is started and completed as 4, and the closing pair announces round
    // 5.
    const std::vector<std::string> expected{"level_started 1",  "round_started " + round,
                                            "level_complete 1", "level_started 2",
                                            "level_complete 2", "level_started 3",
                                            "level_complete 3", "level_started 4",
                                            "level_complete 4", "level_started 5",
                                            "level_complete 5", "round_complete " + round,
                                            "level_started 1",  "round_started " + std::to_string(v.level + 2)};
    // The next round has begun by the time the first frame after the reload runs.
    f.world->tick(1.0f / 60);
    EXPECT_EQ(names(f.analytics.events), expected);
    EXPECT_EQ(f.prefs.get("sv"), "{\"level\":" + std::to_string(v.level + 1) + "}");
    ASSERT_TRUE(finaleSeen);
    ASSERT_TRUE(seatKnown);
    EXPECT_NEAR(gemInRing.x, seatLocal.x, 1e-3f);
    EXPECT_NEAR(gemInRing.y, seatLocal.y, 1e-3f);
    EXPECT_NEAR(gemInRing.z, seatLocal.z, 1e-3f);
}

// The largest stored count neither wraps in the reports nor in the store.
TEST(WholeRoundAtTheLargestCount, ReportsAndKeepsTheLargestRound) {
    constexpr int kMax = 2147483647;
    test::RoundFixture f(kMax, false);
    const int frames = f.playRounds(1, 60 * 300);
    ASSERT_LT(frames, 60 * 300) << "the round did not finish";
    f.world->tick(1.0f / 60);
    std::vector<int> rounds;
    for (const AnalyticsEvent& e : f.analytics.events)
        if (e.type == AnalyticsEvent::Type::RoundStarted || e.type == AnalyticsEvent::Type::RoundComplete)
            rounds.push_back(e.number);
    // The entries are start, completion and the next start. Adding one to the count would overflow
    // an int, so all three stay at the maximum.
    EXPECT_EQ(rounds, (std::vector<int>{kMax, kMax, kMax}));
    EXPECT_EQ(f.prefs.get("sv"), "{\"level\":2147483647}");
}

INSTANTIATE_TEST_SUITE_P(AllVariants, WholeRound,
                         testing::Values(Variant{0, false}, Variant{1, false}, Variant{2, false}, Variant{3, false},
                                         Variant{4, false}, Variant{5, false}, Variant{0, true}, Variant{1, true},
                                         Variant{2, true}, Variant{3, true}, Variant{4, true}, Variant{5, true}),
                         variantName);

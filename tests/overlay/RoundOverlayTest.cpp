// The count, the gauges and the finale's title over the real round.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/CornerLayout.h"
#include "core/RoundContext.h"
#include "overlay/FinaleTitle.h"
#include "overlay/RingCount.h"
#include "overlay/RingNames.h"
#include "overlay/ShowcaseButton.h"
#include "overlay/StageProgress.h"
#include "platform/render/Text.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "round/RoundFixture.h"

namespace rs::test {
namespace {

Text& textAt(World& w, const char* path) { return *w.findPath(path)->getComponent<Text>(); }

TEST(RingNames, NumberAndMakingInWords) {
    const struct {
        int number;
        const char* name;
    } names[] = {{1, "Ring 1"},
                 {12, "Ring 12"},
                 {999, "Ring 999"},
                 {1000, "Ring 1,000"},
                 {123456, "Ring 123,456"},
                 {INT_MAX, "Ring 2,147,483,647"},
                 {0, "Ring 0"},
                 {-5, "Ring 0"}};
    for (const auto& c : names) EXPECT_EQ(ringName(c.number), c.name) << c.number;
    // The form is level % 3 and the gem's material level % 2: the six come round again.
    const struct {
        int level;
        const char* making;
    } makings[] = {{0, "Gold claw ring, round ruby"},
                   {1, "Gold bezel ring, cushion emerald"},
                   {2, "Gold crown ring, oval ruby"},
                   {3, "Gold claw ring, round emerald"},
                   {5, "Gold crown ring, oval emerald"},
                   {6, "Gold claw ring, round ruby"},
                   {INT_MAX, "Gold bezel ring, cushion emerald"}};
    for (const auto& c : makings) EXPECT_EQ(ringMaking(c.level), c.making) << c.level;
    // A short buffer is cut, never overrun, and always closed.
    char small[8];
    EXPECT_EQ(writeRingName(1000, small, sizeof small), 7u);
    EXPECT_STREQ(small, "Ring 1,");
}

// Round 1, an ordinary round and the largest count: the corner and the
// finale's title name the ring in the making.
TEST(RoundOverlay, CountAndTitleNameTheRingInTheMaking) {
    const struct {
        int level;
        const char* count;
        const char* making;
    } cases[] = {{0, "Ring 1", "Gold claw ring, round ruby"},
                 {11, "Ring 12", "Gold crown ring, oval emerald"},
                 {INT_MAX, "Ring 2,147,483,647", "Gold bezel ring, cushion emerald"}};
    for (const auto& c : cases) {
        RoundFixture f(c.level, false, false, 1, false, gameStages(), true);
        World& w = *f.world;
        f.tick();
        EXPECT_EQ(textAt(w, "Overlay/RingCount/Label").text, c.count) << c.level;
        EXPECT_EQ(textAt(w, "Overlay/FinaleTitle/Shown/Title").text, c.count) << c.level;
        EXPECT_EQ(textAt(w, "Overlay/FinaleTitle/Shown/Subtitle").text, c.making) << c.level;
        EXPECT_FALSE(w.findPath("Overlay/FinaleTitle/Shown")->activeSelf()) << "the title waits for the finale";
    }
}

// From 9:16 to 9:21: the count stays in its corner, clear of the switches,
// the showcase button and every hint text; the gauges sit between the row
// and the hints at the top.
TEST(RoundOverlay, CountKeepsItsCornerOnEveryPhoneShape) {
    const Screen screens[] = {{360, 640}, {540, 960}, {390, 844}, {360, 800}, {360, 840}, {1080, 2520}};
    for (const Screen s : screens) {
        RoundFixture f(41, false, false, 1, false, gameStages(), true);
        World& w = *f.world;
        w.screen() = s;
        f.tick();
        const float W = static_cast<float>(s.width), H = static_cast<float>(s.height);
        const CornerLayout row(s);
        const Text& count = textAt(w, "Overlay/RingCount/Label");
        EXPECT_FLOAT_EQ(count.anchor.x * W, W - row.margin) << s.width << "x" << s.height << ": right-aligned";
        EXPECT_FLOAT_EQ(count.align, 1.0f);
        // Its room begins right of the last icon's touch area.
        const float lastIcon = row.iconCentre(2).x + row.reach();
        EXPECT_GT(row.countMin().x, lastIcon) << s.width << "x" << s.height;
        EXPECT_LE(count.maxWidthFraction * W, row.countMax().x - row.countMin().x + 0.01f);
        const float countBottom = count.anchor.y * H - 0.5f * count.heightFraction * H;
        EXPECT_GE(countBottom, row.countMin().y - 0.01f);
        // Hint texts are below it, with their glyphs' height.
        const RoundContext& round = *instanceOf<RoundContext>(w);
        for (const auto& hint : round.Tutorial_Text) {
            const Text& t = *hint->getComponent<Text>();
            EXPECT_LT((t.anchor.y + t.heightFraction) * H, row.countMin().y) << t.text;
        }
        // The first gauge row lies under the icons and over the highest hint.
        StageProgress::Gauge g;
        GameObject& probe = w.createObject("Probe");
        g.bar = probe.addComponent<ScreenImage>();
        g.label = probe.addComponent<Text>();
        StageProgress::place(g, 0, 2, W, H);
        const float barTop = (g.bar->anchor.y + 0.5f * g.bar->heightFraction) * H;
        EXPECT_LT(barTop, row.height - row.margin - row.size) << s.width << "x" << s.height;
        // Side by side, the first bar ends before the second's label begins.
        const float firstBarRight = (g.bar->anchor.x + 0.5f * g.bar->aspect * g.bar->heightFraction * H / W) * W;
        StageProgress::place(g, 1, 2, W, H);
        EXPECT_LT(firstBarRight, (g.label->anchor.x - g.label->maxWidthFraction) * W) << s.width << "x" << s.height;
        EXPECT_LT((g.bar->anchor.x + 0.5f * g.bar->aspect * g.bar->heightFraction * H / W) * W, W)
            << s.width << "x" << s.height;
        // The gauges show while drilling (two side by side) and polishing (one), over those stages' hints.
        for (const auto& [hint, slots] : {std::pair{2, 2}, std::pair{3, 1}}) {
            const Text& t = *round.Tutorial_Text[static_cast<size_t>(hint)]->getComponent<Text>();
            StageProgress::place(g, slots - 1, slots, W, H);
            const float barBottom = (g.bar->anchor.y - 0.5f * g.bar->heightFraction) * H;
            const float hintTop = (t.anchor.y + 0.6f * t.heightFraction) * H;
            EXPECT_GT(barBottom, hintTop) << s.width << "x" << s.height << " " << t.text;
        }
    }
}

// A touch that begins on the count or on the showcase button is the
// overlay's from down to up: the round never sees it held.
TEST(RoundOverlay, TouchesOnTheCountAndTheButtonNeverReachTheGame) {
    RoundFixture f(3, false, false, 1, false, gameStages(), true);
    World& w = *f.world;
    f.tick();
    const CornerLayout row(w.screen());
    const Vec2 onCount = (row.countMin() + row.countMax()) * 0.5f;
    const Vec2 onButton = row.iconCentre(2);
    ShowcaseButton& button = *instanceOf<ShowcaseButton>(w);
    for (const Vec2 at : {onCount, onButton, Vec2{row.countMax().x - 2, row.countMin().y + 2}}) {
        w.input().push({PointerEvent::Type::Down, at});
        for (int i = 0; i < 5; ++i) {
            w.input().push({PointerEvent::Type::Move, {at.x - 40.0f * i, at.y - 60.0f * i}});
            f.tick();
            EXPECT_FALSE(w.input().pointerHeld()) << at.x << "," << at.y;
            EXPECT_FALSE(w.input().anyDown());
        }
        w.input().push({PointerEvent::Type::Up, at});
        f.tick();
        EXPECT_FALSE(w.input().pointerUp());
        f.tick();
        EXPECT_EQ(button.takeRequest(), at.x == onButton.x) << "only the button asks for the showcase";
    }
    // A touch beside them is the game's as before.
    w.input().push({PointerEvent::Type::Down, {w.screen().width * 0.5f, w.screen().height * 0.5f}});
    f.tick();
    EXPECT_TRUE(w.input().pointerHeld());
}

// The gauges follow their stages and the title comes up once the gem is set;
// the round plays the same events on the same frames as without any of it.
TEST(RoundOverlay, GaugesAndTitleFollowTheRoundWhichPlaysAsWithout) {
    RoundFixture with(4, true, false, 3, true, gameStages(), true);
    RoundFixture without(4, true, false, 3, true, gameStages(), false);
    World& w = *with.world;
    StageProgress& gauges = *w.find("StageProgress")->getComponent<StageProgress>();
    const RoundContext* round = instanceOf<RoundContext>(w);
    float deepest = 0, hottest = 0, dirtLeastLeft = 2;
    bool wasDrilling = false;
    int titleFrames = 0;
    bool titleShownBeforeComplete = false, titleShown = false, depthShownOutside = false, dirtShown = false;
    const int startLoads = w.sceneLoads();
    without.playRounds(1, 60 * 300);
    with.playRounds(1, 60 * 300, [&] {
        if (w.sceneLoads() != startLoads) return;
        // The gauges look at the round before its routine moves on in the same frame.
        const bool drilling = wasDrilling;
        round = instanceOf<RoundContext>(w);
        wasDrilling = round && !round->ended && round->playing == "drilling";
        if (gauges.depth.root->activeSelf() != drilling) depthShownOutside = true;
        if (gauges.depth.root->activeSelf()) {
            deepest = std::max(deepest, gauges.depth.bar->fill);
            hottest = std::max(hottest, gauges.heat.bar->fill);
        }
        if (gauges.dirt.root->activeSelf()) {
            dirtShown = true;
            dirtLeastLeft = std::min(dirtLeastLeft, gauges.dirt.bar->fill);
        }
        const bool shown = w.findPath("Overlay/FinaleTitle/Shown")->activeSelf();
        if (shown) {
            // It fades in over its first frames, then stays.
            const float a = w.findPath("Overlay/FinaleTitle/Shown/Title")->getComponent<Text>()->color.a;
            ++titleFrames;
            if (titleFrames == 1) {
                EXPECT_LT(a, 0.05f);
            }
            if (titleFrames == 60) {
                EXPECT_FLOAT_EQ(a, 1.0f);
            }
        }
        titleShown |= shown;
        if (shown && !with.analytics.events.empty() &&
            with.analytics.events.back().type != AnalyticsEvent::Type::RoundComplete)
            titleShownBeforeComplete = true;
    });
    EXPECT_GT(deepest, 0.9f);
    EXPECT_GT(hottest, 0.3f);
    EXPECT_FALSE(depthShownOutside);
    EXPECT_TRUE(dirtShown);
    EXPECT_LT(dirtLeastLeft, 0.5f);
    EXPECT_TRUE(titleShown);
    EXPECT_GT(titleFrames, 60 * 5) << "up for the whole finale";
    EXPECT_FALSE(titleShownBeforeComplete);
    ASSERT_EQ(with.analytics.events.size(), without.analytics.events.size());
    for (size_t i = 0; i < with.analytics.events.size(); ++i) {
        const AnalyticsEvent &a = with.analytics.events[i], &b = without.analytics.events[i];
        EXPECT_TRUE(a == b) << i;
        EXPECT_EQ(a.frame, b.frame) << i;
        EXPECT_EQ(a.time, b.time) << i;
    }
}

}  // namespace
}  // namespace rs::test

// The rings kept: the right form and gem for every ring, a grid that scrolls
// through a thousand with a screenful of objects, and a cross that closes it.
#include <gtest/gtest.h>

#include <string>

#include "core/CornerLayout.h"
#include "core/RoundContext.h"
#include "overlay/RingNames.h"
#include "overlay/ShowcaseFixture.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Text.h"
#include "platform/scene/GameObject.h"

namespace rs::test {
namespace {

// Every ring with a slot in view shows its own form, gem and name; the
// number of ring k (0 the newest) is rings - k.
void expectRingsInView(const RingShowcase& shelf, const ShowcaseLooks& looks, const std::string& tag) {
    int inView = 0;
    for (const RingShowcase::Slot& s : shelf.slots) {
        if (!s.root->gameObject().activeSelf()) continue;
        ++inView;
        ASSERT_GE(s.ring, 0) << tag;
        const int number = shelf.rings - s.ring, level = number - 1;
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(s.forms[static_cast<size_t>(f)]->activeSelf(), f == formOf(level)) << tag << " ring " << number;
        const MeshRenderer& gem = *s.gems[static_cast<size_t>(formOf(level))];
        EXPECT_EQ(gem.sharedMaterial(), looks.gemMaterials[static_cast<size_t>(materialOf(level))]) << tag;
        EXPECT_EQ(gem.mesh(), looks.gems[static_cast<size_t>(formOf(level))]) << tag;
        EXPECT_EQ(s.name->text, ringName(number)) << tag;
        EXPECT_EQ(s.making->text, ringMaking(level)) << tag;
        // Its cell is on the screen, at least in part.
        const Vec2 c = shelf.cellCentre(s.ring);
        EXPECT_GT(c.y + 0.5f * shelf.cellHeight(), 0) << tag;
        EXPECT_LT(c.y - 0.5f * shelf.cellHeight(), shelf.contentTop()) << tag;
    }
    // And every ring whose cell is on the screen has a slot.
    int onScreen = 0;
    for (int k = 0; k < shelf.rings; ++k) {
        const Vec2 c = shelf.cellCentre(k);
        onScreen += c.y + 0.5f * shelf.cellHeight() > 0 && c.y - 0.5f * shelf.cellHeight() < shelf.contentTop();
    }
    EXPECT_EQ(inView, onScreen) << tag;
}

TEST(RingShowcase, EachRingShowsItsFormAndGemAndAThousandScroll) {
    const ShowcaseLooks looks = realLooks();
    ASSERT_TRUE(looks.complete());
    const struct {
        int rings;
        const char* tally;
    } cases[] = {{0, "0 made so far"},
                 {1, "1 made so far"},
                 {2, "2 made so far"},
                 {3, "3 made so far"},
                 {1000, "1,000 made so far"}};
    for (const auto& c : cases) {
        ShowcaseWorld s(looks, c.rings, 390, 844);
        const RingShowcase& shelf = *s.shelf;
        const std::string tag = std::to_string(c.rings) + " rings";
        EXPECT_EQ(shelf.Tally->text, c.tally);
        EXPECT_EQ(shelf.Invitation->activeSelf(), c.rings == 0) << tag << ": an invitation, not an empty box";
        EXPECT_EQ(shelf.ScrollThumb->gameObject().activeSelf(), shelf.maxScroll() > 0) << tag;
        EXPECT_LE(static_cast<int>(shelf.slots.size()), RingShowcase::slotsFor(390, 844));
        expectRingsInView(shelf, looks, tag);
        if (c.rings > 0) {
            // The newest first, in the top-left cell.
            const RingShowcase::Slot* first = nullptr;
            for (const auto& slot : shelf.slots)
                if (slot.ring == 0) first = &slot;
            ASSERT_NE(first, nullptr) << tag;
            EXPECT_EQ(first->name->text, ringName(c.rings)) << tag;
        }
    }

    ShowcaseWorld s(looks, 1000, 390, 844);
    RingShowcase& shelf = *s.shelf;
    const size_t objects = s.world.objectCount();
    EXPECT_LT(objects, 400u) << "a screenful of rings, not a thousand";
    // A finger drawn up carries the grid with it, and the rings in view follow.
    s.drag({195, 300}, 400, 10);
    const float afterDrag = shelf.scroll();
    EXPECT_GT(afterDrag, 300);
    expectRingsInView(shelf, looks, "dragged");
    // Let go moving, the grid runs on and slows to a stop.
    s.tick(10);
    EXPECT_GT(shelf.scroll(), afterDrag);
    s.tick(240);
    const float settled = shelf.scroll();
    s.tick(5);
    EXPECT_EQ(shelf.scroll(), settled);
    // Flings to the end stop at the oldest ring, Ring 1, in view.
    for (int i = 0; i < 60 && shelf.scroll() < shelf.maxScroll(); ++i) {
        s.drag({195, 100}, 700, 4);
        s.tick(30);
    }
    EXPECT_FLOAT_EQ(shelf.scroll(), shelf.maxScroll());
    expectRingsInView(shelf, looks, "at the end");
    bool oldestShown = false;
    for (const auto& slot : shelf.slots) oldestShown |= slot.root->gameObject().activeSelf() && slot.ring == 999;
    EXPECT_TRUE(oldestShown);
    EXPECT_EQ(s.world.objectCount(), objects) << "scrolling makes no objects";
    // And back to the top: a drag down past it stops there.
    s.drag({195, 700}, -100000, 5);
    s.tick(60);
    EXPECT_EQ(shelf.scroll(), 0);
    expectRingsInView(shelf, looks, "back at the top");
    EXPECT_FALSE(shelf.closed());
    // The cross closes it; a touch elsewhere does not.
    const CornerLayout row(s.world.screen());
    const Vec2 cross{row.width - row.margin - 0.5f * row.size, row.height - row.margin - 0.5f * row.size};
    s.world.input().push({PointerEvent::Type::Down, {195, 400}});
    s.world.input().push({PointerEvent::Type::Up, {195, 400}});
    s.tick(3);
    EXPECT_FALSE(shelf.closed());
    s.world.input().push({PointerEvent::Type::Down, cross});
    s.tick();
    s.world.input().push({PointerEvent::Type::Up, cross});
    s.tick();
    EXPECT_TRUE(shelf.closed());
}

// With less motion asked for, the rings stand still.
TEST(RingShowcase, ReducedMotionKeepsTheRingsStill) {
    const ShowcaseLooks looks = realLooks();
    for (bool reduced : {false, true}) {
        Services services;
        services.reducedMotion = reduced;
        World w(services);
        w.screen() = {360, 800};
        RingShowcase& shelf = buildShowcase(w, looks, 5);
        w.tick(1.0f / 60);
        const Quat before = shelf.slots[0].root->rotation();
        for (int i = 0; i < 30; ++i) w.tick(1.0f / 60);
        const Quat after = shelf.slots[0].root->rotation();
        EXPECT_EQ(before.x == after.x && before.y == after.y && before.z == after.z && before.w == after.w, reduced);
    }
}

}  // namespace
}  // namespace rs::test

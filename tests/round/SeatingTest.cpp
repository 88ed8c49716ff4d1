#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/RoundContext.h"
#include "platform/math/Quat.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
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

// The lowest and highest world heights of the meshes drawn under t.
void heights(const Transform& t, float& lo, float& hi) {
    if (!t.gameObject().activeInHierarchy()) return;
    if (const MeshRenderer* r = t.gameObject().getComponent<MeshRenderer>(); r && r->enabled() && r->mesh())
        for (const Vec3& v : r->mesh()->positions) {
            const float y = t.transformPoint(v).y;
            lo = std::min(lo, y), hi = std::max(hi, y);
        }
    for (const Transform* c : t.children()) heights(*c, lo, hi);
}

// Dragged straight down in 10 px steps, the gem is taken at the step where it
// first stands between the claws (its centre under their tips), not steps
// later once sunk through the setting; and where it glides to, it stays
// inside the setting.
TEST_P(Seating, TheGemIsTakenAsItComesToRestBetweenTheClaws) {
    const Screen screens[] = {{390, 844}, {360, 800}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        RoundFixture f(GetParam(), false);
        World& w = *f.world;
        w.screen() = screen;
        RoundContext* r = nullptr;
        ASSERT_TRUE(f.runUntil(
            [&] {
                r = instanceOf<RoundContext>(w);
                if (!r || r->playing != "setting") return false;
                const RubyDrag* d = r->prop("Gem")->gameObject().getComponent<RubyDrag>();
                return d && d->enabled();
            },
            60 * 150));
        w.input().setSource(nullptr);
        Transform& gem = *r->prop("Gem");
        const GameObject* ring = w.find("FinalRing_" + std::to_string(GetParam() + 1));
        ASSERT_NE(ring, nullptr);
        const Transform* claws = nullptr;
        for (const Transform* c : ring->transform().children())
            if (c->gameObject().name() == "Setting") claws = c;
        ASSERT_NE(claws, nullptr);
        float settingBottom = 1e9f, settingTop = -1e9f;
        heights(*claws, settingBottom, settingTop);

        const Camera& cam = *r->CamTransform->gameObject().getComponent<Camera>();
        const Vec3 s = cam.worldToScreenPoint(gem.position());
        const Vec2 start{s.x, s.y};
        w.input().push({PointerEvent::Type::Down, start});
        f.tick();
        int betweenAt = -1, takenAt = -1;
        for (int px = 10; px <= 300 && takenAt < 0; px += 10) {
            w.input().push({PointerEvent::Type::Move, start - Vec2{0, static_cast<float>(px)}});
            f.tick();
            if (betweenAt < 0 && gem.position().y < settingTop) betweenAt = px;
            if (r->nextLevel) takenAt = px;
        }
        ASSERT_GT(betweenAt, 0);
        ASSERT_GT(takenAt, 0);
        EXPECT_LE(std::abs(takenAt - betweenAt), 10)
            << "between the claws at " << betweenAt << " px, taken at " << takenAt << " px";
        w.input().push({PointerEvent::Type::Up, start - Vec2{0, static_cast<float>(takenAt)}});
        ASSERT_TRUE(f.runUntil([&] { return gem.parent() && gem.parent()->gameObject().name() == "FinalRing"; }));
        float gemBottom = 1e9f, gemTop = -1e9f;
        heights(gem, gemBottom, gemTop);
        EXPECT_LT(gem.position().y, settingTop) << "seated above the claws";
        EXPECT_GT(gemBottom, settingBottom) << "seated through the setting";
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, Seating, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace rs::test

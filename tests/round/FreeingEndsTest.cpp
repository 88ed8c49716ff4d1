#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/AutoplayBot.h"
#include "platform/input/StrayInput.h"
#include "round/RoundFixture.h"

using namespace rs;

// The bot plays up to the gem's freeing and hands over to a player who pokes
// in a way of their own. However the pick is aimed, and with stray touches
// mixed in, a player who keeps poking frees the gem in bounded time, even
// with the pick held still, tapped without a thrust or stuck in a corner of
// its range away from the pieces left.
namespace {

// The stage the bot finds waiting, by name.
std::string stageNow(World& w) { return AutoplayBot::stageName(AutoplayBot::stageOf(w)); }
constexpr float kBoundSeconds = 75;

// Events of the player's own, frame by frame from the hand-over.
class Player final : public InputSource {
public:
    using Script = std::function<void(int frame, std::vector<PointerEvent>& out)>;
    explicit Player(Script script) : script_(std::move(script)) {}
    void poll(uint64_t, std::vector<PointerEvent>& out) override { script_(frames_++, out); }

private:
    Script script_;
    int frames_ = 0;
};

PointerEvent at(PointerEvent::Type t, Vec2 p) { return {t, p}; }

}  // namespace

TEST(FreeingEnds, AnyWayOfPokingFreesTheGemInBoundedTime) {
    const Vec2 c{270, 480};
    const Vec2 corner{c.x - 500, c.y - 500};  // a drag far past the pick's limits
    const struct {
        const char* name;
        uint64_t seed;
        bool stray;
        Player::Script script;
    } cases[] = {
        {"held, aimed into a corner", 2011, false,
         [&](int f, auto& out) {
             if (f == 0) out.push_back(at(PointerEvent::Type::Down, c));
             if (f == 1) out.push_back(at(PointerEvent::Type::Move, corner));
         }},
        {"held, aimed into the other corner", 3, false,
         [&](int f, auto& out) {
             if (f == 0) out.push_back(at(PointerEvent::Type::Down, c));
             if (f == 1) out.push_back(at(PointerEvent::Type::Move, {c.x + 500, c.y + 500}));
         }},
        {"held still", 5, false,
         [&](int f, auto& out) {
             if (f == 0) out.push_back(at(PointerEvent::Type::Down, c));
         }},
        {"quick taps", 7, false,
         [&](int f, auto& out) {
             if (f % 12 == 0) out.push_back(at(PointerEvent::Type::Down, c));
             if (f % 12 == 1) out.push_back(at(PointerEvent::Type::Up, c));
         }},
        {"cornered, then drags that never leave it, with stray touches", 2011, true,
         [&](int f, auto& out) {
             const int t = f % 240;
             if (t == 0) out.push_back(at(PointerEvent::Type::Down, c));
             if (t > 0 && t < 200) out.push_back(at(PointerEvent::Type::Move, {c.x - 2.0f * t, c.y - 2.0f * t}));
             if (t == 200) out.push_back(at(PointerEvent::Type::Up, {c.x - 400, c.y - 400}));
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        test::RoundFixture f(1, true, false, k.seed, false);
        Player player(k.script);
        StrayInput stray(k.seed, 540, 960);
        stray.setInner(&player);
        AutoplayBot bot(*f.world, "freeing");
        bot.setPlayerInput(k.stray ? static_cast<InputSource*>(&stray) : &player);
        f.world->input().setSource(&bot);
        ASSERT_TRUE(f.runUntil([&] { return stageNow(*f.world) == "freeing"; }, 60 * 200));
        int frames = 0;
        const bool freed = f.runUntil(
            [&] {
                ++frames;
                return stageNow(*f.world) != "freeing";
            },
            static_cast<int>(60 * kBoundSeconds));
        EXPECT_TRUE(freed) << "still freeing after " << kBoundSeconds << " s";
        EXPECT_EQ(stageNow(*f.world), "polishing");
    }
}

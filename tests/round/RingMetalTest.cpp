#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/AutoplayBot.h"
#include "core/RoundContext.h"
#include "core/SoundController.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "round/RoundFixture.h"

namespace rs::test {
namespace {

// The colours of the drawn metal under t (renderers switched on, in view).
void metalColours(const Transform& t, std::vector<Color>& out) {
    if (!t.gameObject().activeInHierarchy()) return;
    if (const MeshRenderer* r = t.gameObject().getComponent<MeshRenderer>(); r && r->enabled() && r->mesh())
        out.push_back(r->sharedMaterial()->color);
    for (const Transform* c : t.children()) metalColours(*c, out);
}

float colourDistance(const Color& a, const Color& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The ring a round pours is the ring it drills, sets and shows on the pillow:
// one metal in every form, whatever finish each step gives it.
TEST(RingMetal, OneMetalFromThePourToTheFinale) {
    for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE("form " + std::to_string(form));
        RoundFixture f(form, false);
        World& w = *f.world;
        std::vector<Color> drilled, finished;
        f.playRounds(1, 60 * 150, [&] {
            const std::string stage = AutoplayBot::stageName(AutoplayBot::stageOf(w));
            RoundContext* r = instanceOf<RoundContext>(w);
            if (!r) return;
            if (stage == "drilling" && drilled.empty())
                if (const Transform* cast = r->prop("CastRing_" + std::to_string(form))) metalColours(*cast, drilled);
            if (stage == "setting" && finished.empty())
                if (const GameObject* ring = w.find("FinalRing_" + std::to_string(form + 1)))
                    metalColours(ring->transform(), finished);
        });
        ASSERT_FALSE(drilled.empty());
        ASSERT_FALSE(finished.empty());
        // The first is the cast band; the bore's core under it is cut bright.
        for (const Color& c : finished)
            EXPECT_LT(colourDistance(c, drilled.front()), 0.02f)
                << "set in (" << c.r << ", " << c.g << ", " << c.b << "), drilled in (" << drilled.front().r << ", "
                << drilled.front().g << ", " << drilled.front().b << ")";
    }
}

// Between the smashing and the pour the gold stays in sight in every frame:
// in the crucible until the crucible is lifted, then in the cup, which is the
// crucible (it shows where the crucible stood, in the crucible's colour).
TEST(RingMetal, TheGoldWonIsTheGoldPoured) {
    RoundFixture f(0, false);
    World& w = *f.world;
    int framesWithoutGold = 0, framesWatched = 0;
    bool cupSeen = false;
    Vec3 crucibleAt;
    Color crucibleColour;
    f.playRounds(1, 60 * 150, [&] {
        RoundContext* r = instanceOf<RoundContext>(w);
        const GameObject* crucible = w.find("Tigel");
        const GameObject* level = w.find("TigelLevel");
        const GameObject* cup = w.find("Cup");
        if (!r || !cup) return;
        // From the moment the gem is out up to the touch that pours.
        const bool between = (r->playing == "smashing" && r->ended) || (r->playing == "pouring" && !r->ended);
        if (!between) return;
        ++framesWatched;
        const bool goldInCrucible = crucible && crucible->activeInHierarchy() && level && level->activeInHierarchy() &&
                                    level->transform().localScale().x > 0.05f;
        // Cup > Tilt > Look > Melt.
        const GameObject* look = &cup->transform().child(1).child(0).gameObject();
        const bool goldInCup = look->activeInHierarchy() && look->transform().child(0).gameObject().activeInHierarchy();
        if (crucible && crucible->activeInHierarchy()) {
            crucibleAt = crucible->transform().position();
            crucibleColour = crucible->getComponent<MeshRenderer>()->sharedMaterial()->color;
        }
        if (goldInCup && !cupSeen) {
            cupSeen = true;
            const Vec3 p = cup->transform().position();
            EXPECT_LT(std::hypot(p.x - crucibleAt.x, p.z - crucibleAt.z), 0.05f) << "the cup shows up elsewhere";
            EXPECT_LT(colourDistance(look->getComponent<MeshRenderer>()->sharedMaterial()->color, crucibleColour),
                      0.02f);
        }
        if (!goldInCrucible && !goldInCup) ++framesWithoutGold;
    });
    EXPECT_GT(framesWatched, 120);
    EXPECT_TRUE(cupSeen);
    EXPECT_EQ(framesWithoutGold, 0);
}

}  // namespace
}  // namespace rs::test

namespace rs::test {
namespace {

// The pour, the pick's chipping and the fireworks sound as additions: heard in
// a round with them on, never with them off, and the five cues the same both ways.
TEST(ExtraSounds, HeardWhenOnAndNeverWhenOff) {
    std::map<std::string, int> heard[2];
    for (int on = 0; on < 2; ++on) {
        RoundFixture f(1, true);
        instanceOf<SoundController>(*f.world)->extraSounds = on == 1;
        // A sound's object counts in the frame it appears: a later one may take a gone one's address.
        std::set<std::pair<const GameObject*, std::string>> last, now;
        f.playRounds(1, 60 * 150, [&] {
            now.clear();
            for (const Transform* t : f.world->roots()) {
                const GameObject& o = t->gameObject();
                if (!o.getComponent<AudioSource>()) continue;
                now.emplace(&o, o.name());
                if (!last.count({&o, o.name()})) ++heard[on][o.name()];
            }
            std::swap(last, now);
        });
    }
    for (const char* extra : {"pour", "poke", "fireworks"}) {
        EXPECT_EQ(heard[0].count(extra), 0u) << extra << " with the additions off";
        EXPECT_GE(heard[1][extra], 1) << extra << " with the additions on";
    }
    EXPECT_EQ(heard[1]["pour"], 1);
    EXPECT_EQ(heard[1]["fireworks"], 1);
    for (const char* cue : {"stone", "ruby", "drillEnd", "drag", "end"}) EXPECT_EQ(heard[0][cue], heard[1][cue]) << cue;
}

}  // namespace
}  // namespace rs::test

namespace rs::test {
namespace {

// The finale is the reward: all through the fireworks, and once the pillow
// rests, the gem sits on the near side of the ring, toward the player, in every form.
TEST(Finale, TheGemFacesThePlayerThroughTheFireworksAndAtRest) {
    for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE("form " + std::to_string(form));
        RoundFixture f(form, false);
        World& w = *f.world;
        float facing = -2, leastUnderFireworks = 2;
        int fireworksFrames = 0;
        f.playRounds(1, 60 * 150, [&] {
            RoundContext* r = instanceOf<RoundContext>(w);
            const GameObject* pillow = w.find("Pillow");
            const GameObject* ring = w.find("FinalRing_" + std::to_string(form + 1));
            const GameObject* fireworks = w.find("Salut");
            if (!r || !pillow || !pillow->activeInHierarchy() || !ring || !r->prop("Gem")) return;
            // Kept from frame to frame: the last is the pillow at rest.
            const Vec3 centre = ring->transform().position();
            Vec3 toGem = r->prop("Gem")->position() - centre, toEye = r->CamTransform->position() - centre;
            toGem.y = toEye.y = 0;
            facing = dot(toGem.normalized(), toEye.normalized());
            if (fireworks && fireworks->activeInHierarchy()) {
                ++fireworksFrames;
                leastUnderFireworks = std::min(leastUnderFireworks, facing);
            }
        });
        const auto degrees = [](float cosine) { return std::acos(std::clamp(cosine, -1.0f, 1.0f)) * 57.3f; };
        EXPECT_GT(fireworksFrames, 60);
        EXPECT_GT(leastUnderFireworks, 0.75f)
            << "under the fireworks the gem turns " << degrees(leastUnderFireworks) << " deg from the player";
        EXPECT_GT(facing, 0.5f) << "at rest the gem is " << degrees(facing) << " deg round the ring from the player";
    }
}

}  // namespace
}  // namespace rs::test

/*
 * Checks that playing a sound cue makes a root object that carries an AudioSource and goes once
 * its clip, sped up or slowed by the pitch, has run out. The fixture builds a world with one
 * controller and silent clips of different lengths, so a clip can be told by its pointer and by
 * its duration. The tests play cues, step the world frame by frame and compare when the objects
 * vanish. The last one also compares the world's random stream with that of a second world given
 * the same seed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/SoundController.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/World.h"

namespace rs {
namespace {

AudioClipPtr clipOf(float seconds) {
    auto c = std::make_shared<AudioClip>();
    // The cast drops any fraction of a sample, so a clip may be up to one sample short.
    c->setSamples(std::vector<float>(static_cast<size_t>(seconds * c->sampleRate), 0.0f));
    return c;
}

class SoundFixture : public ::testing::Test {
protected:
    World world{Services{}, 7};
    SoundController* sc = nullptr;
    void SetUp() override {
        world.beginBuild();
        sc = &world.createObject("SoundController").addComponent<SoundController>();
        sc->dragClip = clipOf(0.25f);
        sc->rubyClip = clipOf(0.5f);
        // At 1 s a stone's lifetime is simply 1 / pitch, which the stone tests rely on.
        sc->stoneClip = clipOf(1.0f);
        sc->endClip = clipOf(1.5f);
        sc->drillEndClip = clipOf(0.75f);
        world.endBuild();
        world.tick(0.01f);
    }
    // Scaled seconds until the object is gone, in 1/128 s frames.
    double lifetime(GameObject& obj) {
        Ref<GameObject> ref(&obj);
        const double start = world.time().time();
        // The cap of 10000 frames, about 78 s, keeps a cue that never goes from hanging the test;
        // the caller's EXPECT_NEAR then fails on the large result.
        for (int i = 0; i < 10000 && ref; ++i) world.tick(1.0f / 128);
        return world.time().time() - start;
    }
};

TEST_F(SoundFixture, StoneCueGoesAfterClipLengthOverPitch) {
    struct Case {
        float pitch;
        double seconds;
    };
    // At pitch 0.7 the 1 s clip is due at 1.4286 s, which is 182.9 frames, so the object goes on
    // frame 183, at 1.4297 s.
    for (const Case c : {Case{0.7f, 1.0 / 0.7}, Case{1.4f, 1.0 / 1.4}, Case{1.0f, 1.0}}) {
        GameObject& obj = sc->playCue(SoundType::stone, c.pitch);
        AudioSource* src = obj.getComponent<AudioSource>();
        ASSERT_NE(src, nullptr);
        EXPECT_TRUE(src->isPlaying());
        EXPECT_EQ(src->pitch(), c.pitch);
        // Gone in the first frame at or past the due time.
        EXPECT_NEAR(lifetime(obj), c.seconds, 1.0 / 128 + 1e-6) << c.pitch;
    }
}

TEST_F(SoundFixture, EachCueHasItsOwnNamedRootObject) {
    struct Case {
        SoundType type;
        const char* name;
        AudioClipPtr SoundController::*clip;
        float volume;
    };
    const Case cases[] = {
        {SoundType::drag, "drag", &SoundController::dragClip, 0.5f},
        {SoundType::ruby, "ruby", &SoundController::rubyClip, 1.0f},
        {SoundType::end, "end", &SoundController::endClip, 1.0f},
        {SoundType::drillEnd, "drillEnd", &SoundController::drillEndClip, 1.0f},
    };
    for (const Case& c : cases) {
        const size_t before = world.roots().size();
        sc->PlayClip(c.type);
        ASSERT_EQ(world.roots().size(), before + 1);
        GameObject& obj = world.roots().back()->gameObject();
        EXPECT_EQ(obj.name(), c.name);
        const AudioSource* src = obj.getComponent<AudioSource>();
        ASSERT_NE(src, nullptr);
        EXPECT_EQ(src->clip, sc->*c.clip);
        EXPECT_EQ(src->volume(), c.volume);
        EXPECT_EQ(src->pitch(), 1.0f);
        EXPECT_EQ(src->loop, false);
        // Runs last because it ticks until the object is destroyed, after which obj and src must
        // not be used.
        EXPECT_NEAR(lifetime(obj), (sc->*c.clip)->length(), 1.0 / 128 + 1e-6) << c.name;
    }
}

TEST_F(SoundFixture, StonesOverlapEachWithItsOwnPitch) {
    std::vector<Ref<GameObject>> stones;
    std::vector<float> pitches;
    // No tick runs between the plays, so all 40 stones start at the same time and share t0.
    for (int i = 0; i < 40; ++i) {
        sc->PlayClip(SoundType::stone);
        GameObject& obj = world.roots().back()->gameObject();
        EXPECT_EQ(obj.name(), "stone");
        const float p = obj.getComponent<AudioSource>()->pitch();
        EXPECT_GE(p, 0.7f);
        EXPECT_LE(p, 1.4f);
        stones.emplace_back(&obj);
        pitches.push_back(p);
    }
    EXPECT_NE(pitches[0], pitches[1]);
    // Each goes at its own time: alive before clip length / pitch, gone one frame after.
    const double t0 = world.time().time();
    // 200 frames are 1.5625 s, past the longest due time of 1 / 0.7 = 1.4286 s plus a frame, so
    // every stone must be gone at the end.
    for (int f = 0; f < 200; ++f) {
        world.tick(1.0f / 128);
        const double age = world.time().time() - t0;
        for (size_t i = 0; i < stones.size(); ++i) {
            const double due = 1.0 / pitches[i];
            if (age < due - 1e-6) {
                ASSERT_TRUE(stones[i]) << i << " at " << age;
            }
            if (age >= due + 1.0 / 128) {
                ASSERT_FALSE(stones[i]) << i << " at " << age;
            }
        }
    }
    for (const auto& s : stones) EXPECT_FALSE(s);
}

}  // namespace
}  // namespace rs

namespace rs {
namespace {

// With variants the knock takes each stone in turn, chosen by the pitch the
// cue draws anyway: all of them over a session, none far more than the others,
// and the world's random draws are the same as with one stone. Without
// variants every knock is stoneClip; each variant goes after its own length.
TEST_F(SoundFixture, KnocksTakeTheStonesInTurnWithoutADrawOfTheirOwn) {
    std::vector<AudioClipPtr> voices{sc->stoneClip, clipOf(0.9f), clipOf(0.8f), clipOf(1.1f)};
    World plain{Services{}, 7};
    // Reseeding both puts the two streams at the same point, whatever was drawn while the fixture
    // was built.
    for (World* w : {&world, &plain}) w->random().reseed(99);
    sc->stoneVariants = {voices[1], voices[2], voices[3]};
    std::vector<int> counts(4, 0);
    for (int i = 0; i < 400; ++i) {
        sc->PlayClip(SoundType::stone);
        (void)plain.random().range(0.7f, 1.4f);
    }
    // Far shorter than the shortest possible cue, 0.8 / 1.4 = 0.57 s, so all 400 are still there
    // to count.
    world.tick(0.001f);
    for (const Transform* t : world.roots()) {
        const AudioSource* src = t->gameObject().getComponent<AudioSource>();
        if (t->gameObject().name() != "stone" || !src) continue;
        for (size_t v = 0; v < voices.size(); ++v) counts[v] += src->clip == voices[v];
    }
    for (int n : counts) EXPECT_GT(n, 60) << "each of four stones about a quarter of 400 knocks";
    EXPECT_EQ(world.random().next(), plain.random().next()) << "the variants drew a number of their own";

    sc->stoneVariants.clear();
    for (float pitch : {0.7f, 1.0f, 1.234f, 1.4f}) EXPECT_EQ(sc->stoneFor(pitch), sc->stoneClip);
}

}  // namespace
}  // namespace rs

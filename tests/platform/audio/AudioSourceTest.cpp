/*
 * Checks when an AudioSource counts as playing and what it asks of the audio device. The timing
 * tests tick a world until the source falls silent and compare the frames with clip length over
 * pitch. The others hand the world a RecordingDevice through Services and read its list of calls,
 * so that starts, stops and volume changes can be checked in order without any sound.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/audio/Synth.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {
namespace {

// Records what the sources ask of the device; plays nothing.
class RecordingDevice final : public AudioDevice {
public:
    // One request to the device. value holds the volume for 'p' and 'v', the pitch for 'i', and 0
    // for 's'.
    struct Call {
        char what;  // p(lay) s(top) v(olume) i (pitch)
        Voice voice;
        float value;
    };
    std::vector<Call> calls;
    // Voices are numbered from 1 upwards, so each play gets a new handle and 0 is never handed
    // out.
    Voice play(const AudioClipPtr&, float volume, float, bool) override {
        calls.push_back({'p', ++last_, volume});
        return last_;
    }
    void stop(Voice v) override { calls.push_back({'s', v, 0}); }
    void setVolume(Voice v, float x) override { calls.push_back({'v', v, x}); }
    void setPitch(Voice v, float x) override { calls.push_back({'i', v, x}); }
    // Says no even for a voice just started, so a source that reports playing in these tests must
    // rely on its own reckoning, not on the device.
    bool isPlaying(Voice) const override { return false; }
    void setPaused(bool) override {}
    int count(char what) const {
        int n = 0;
        for (const Call& c : calls) n += c.what == what;
        return n;
    }

private:
    Voice last_ = 0;
};

AudioClipPtr clipOf(float seconds) { return synth::makeClip("c", synth::tone(synth::Wave::Sine, 440, seconds, 0.5f)); }

constexpr float kDt = 1.0f / 60;

// Frames until the source stops reporting playing.
int framesPlaying(World& w, const AudioSource& s, int limit = 1000) {
    // A result equal to limit means the source was still playing when the count was cut off.
    int n = 0;
    while (s.isPlaying() && n < limit) {
        w.tick(kDt);
        ++n;
    }
    return n;
}

TEST(AudioSource, PlaysForClipLengthOverPitchInScaledTime) {
    struct Case {
        float clip, pitch, timeScale, expectSeconds;  // expectSeconds: real seconds
    };
    const Case cases[] = {
        {1.0f, 1.0f, 1, 1.0f},   {1.0f, 1.4f, 1, 1.0f / 1.4f}, {1.0f, 0.7f, 1, 1.0f / 0.7f},
        {0.35f, 1.0f, 1, 0.35f}, {1.0f, 1.0f, 2, 0.5f},  // game time runs twice as fast
    };
    for (const Case& c : cases) {
        World w;
        w.time().setTimeScale(c.timeScale);
        auto& s = w.createObject("s").addComponent<AudioSource>();
        s.clip = clipOf(c.clip);
        s.setPitch(c.pitch);
        s.play();
        EXPECT_TRUE(s.isPlaying());
        const int frames = framesPlaying(w, s);
        // The end can only be seen on a frame edge, so one frame of error is allowed: 1 / 1.4 s is
        // 42.9 frames and shows up as about 43.
        EXPECT_NEAR(frames * kDt, c.expectSeconds, kDt * 1.01f)
            << "clip " << c.clip << " pitch " << c.pitch << " scale " << c.timeScale;
    }
}

TEST(AudioSource, PitchChangedMidwayCountsWhatWasPlayed) {
    World w;
    auto& s = w.createObject("s").addComponent<AudioSource>();
    s.clip = clipOf(1.0f);
    s.play();
    for (int i = 0; i < 30; ++i) w.tick(kDt);  // half the clip at pitch 1
    // Half a second at pitch 1 uses half of the one-second clip, and the remaining half at pitch 2
    // takes 0.25 s, or 15 frames. Working out the end from the new pitch alone would give 0.5 s
    // for the whole clip, which has already passed.
    s.setPitch(2.0f);                          // the other half in a quarter second
    const int frames = framesPlaying(w, s);
    EXPECT_NEAR(frames * kDt, 0.25f, kDt * 1.01f);
}

TEST(AudioSource, LoopPlaysUntilStoppedAndStopIsImmediate) {
    World w;
    auto& s = w.createObject("s").addComponent<AudioSource>();
    s.clip = clipOf(0.2f);
    s.loop = true;
    s.play();
    // Five seconds is 25 rounds of the 0.2 s clip, so time() has to wrap instead of growing past
    // the clip's length.
    for (int i = 0; i < 300; ++i) w.tick(kDt);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_GE(s.time(), 0.0f);
    EXPECT_LT(s.time(), 0.2f);
    s.stop();
    EXPECT_FALSE(s.isPlaying());
}

TEST(AudioSource, NoClipNeverPlays) {
    World w;
    auto& s = w.createObject("s").addComponent<AudioSource>();
    // play() without a clip must be harmless and leave the source silent.
    s.play();
    EXPECT_FALSE(s.isPlaying());
}

TEST(AudioSource, PlayOnStartFollowsTheObjectsActiveFrames) {
    // Declared before the world and so destroyed after it: sources that stop their voices as the
    // world goes down still find the device. The same order is kept in the last test.
    RecordingDevice dev;
    Services sv;
    sv.audio = &dev;
    World w(sv);
    GameObject& parent = w.createObject("parent");
    GameObject& obj = w.createObject("drill", &parent.transform());
    // The parent is switched off, not the object itself, so the source has to follow whether its
    // object is active in the whole tree.
    parent.setActive(false);
    auto& s = obj.addComponent<AudioSource>();
    s.clip = clipOf(1.0f);
    s.loop = true;
    s.playOnStart = true;
    s.setVolume(0);

    for (int i = 0; i < 5; ++i) w.tick(kDt);
    EXPECT_FALSE(s.isPlaying()) << "an inactive object plays nothing";
    EXPECT_EQ(dev.count('p'), 0);

    parent.setActive(true);
    w.tick(kDt);
    EXPECT_TRUE(s.isPlaying()) << "starts on its object's first active frame";
    ASSERT_EQ(dev.count('p'), 1);
    // The latest call is still the play itself, so the volume of 0 went along with it and wasn't
    // sent as a later change. Starting loud and turning down afterwards would be heard as a click.
    EXPECT_EQ(dev.calls.back().value, 0.0f) << "starts at the volume it was given";
    s.setVolume(0.4f);
    EXPECT_EQ(dev.calls.back().what, 'v');
    EXPECT_EQ(dev.calls.back().value, 0.4f);
    w.tick(kDt);
    EXPECT_EQ(dev.count('p'), 1) << "once, not every frame";

    // Switching off stops the voice and arms playOnStart again, so the next active frame starts a
    // second one.
    parent.setActive(false);
    w.tick(kDt);
    EXPECT_FALSE(s.isPlaying()) << "switched off, it falls silent";
    EXPECT_EQ(dev.count('s'), 1);

    parent.setActive(true);
    w.tick(kDt);
    EXPECT_TRUE(s.isPlaying()) << "and starts again when switched back on";
    EXPECT_EQ(dev.count('p'), 2);

    // Unlike switching off, an explicit stop doesn't arm playOnStart again, so the count of plays
    // stays at 2 while the object remains active.
    s.stop();  // stopped by the game: it stays stopped
    for (int i = 0; i < 3; ++i) w.tick(kDt);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(dev.count('p'), 2);
}

TEST(AudioSource, DestroyingTheObjectStopsItsVoice) {
    RecordingDevice dev;
    Services sv;
    sv.audio = &dev;
    World w(sv);
    GameObject& obj = w.createObject("stone");
    auto& s = obj.addComponent<AudioSource>();
    s.clip = clipOf(1.0f);
    s.play();
    // Taken before the destroy, as s may not be used after it. The last call must be a stop for
    // this very voice.
    const AudioDevice::Voice v = dev.calls.back().voice;
    w.destroy(obj);
    w.tick(kDt);
    ASSERT_FALSE(dev.calls.empty());
    EXPECT_EQ(dev.calls.back().what, 's');
    EXPECT_EQ(dev.calls.back().voice, v);
    // The world keeps no dangling source: later frames run clean.
    for (int i = 0; i < 3; ++i) w.tick(kDt);
}

}  // namespace
}  // namespace rs

// The OpenAL backend exists where the window build does.
#ifdef RINGSMITH_HAS_WINDOW
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/audio/Synth.h"
#include "platform/audio/openal/OpenALDevice.h"

namespace rs {
namespace {

// OpenAL Soft's null backend: a real device that plays into nothing, on any
// machine. Must be chosen before the library's first call in this process.
struct OpenALDeviceTest : ::testing::Test {
    static void SetUpTestSuite() { setenv("ALSOFT_DRIVERS", "null", 0); }
    void SetUp() override {
        device = OpenALDevice::open();
        if (!device) GTEST_SKIP() << "OpenAL opened no device, not even its null backend (ALSOFT_DRIVERS=null)";
    }
    std::unique_ptr<OpenALDevice> device;
    AudioClipPtr shortClip = synth::makeClip("short", synth::tone(synth::Wave::Sine, 440, 5));
    AudioClipPtr loopClip = synth::makeClip("loop", synth::tone(synth::Wave::Saw, 110, 1));
};

TEST(OpenAudioDevice, FallsBackToSilenceWithOneWarning) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    testing::internal::CaptureStderr();
    std::unique_ptr<AudioDevice> d = openAudioDevice("no such sound card");
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(d, nullptr);
    EXPECT_NE(dynamic_cast<NullAudioDevice*>(d.get()), nullptr);
    EXPECT_NE(err.find("warning: no sound device"), std::string::npos) << err;
    // The silent device takes every call.
    const AudioDevice::Voice v = d->play(synth::makeClip("x", synth::silence(0.1f)), 1, 1, false);
    d->setVolume(v, 0.5f);
    d->stop(v);
}

// A cue played before its turn to be made is made then, and sounds.
TEST_F(OpenALDeviceTest, AClipNotMadeYetIsMadeWhenPlayed) {
    const AudioClipPtr later = synth::makeClipLater("later", [] { return synth::tone(synth::Wave::Sine, 440, 5); });
    const AudioDevice::Voice v = device->play(later, 1, 1, false);
    ASSERT_NE(v, 0u);
    EXPECT_TRUE(later->made());
    EXPECT_TRUE(device->isPlaying(v));
}

// A clip handed over ahead has its buffer then: its first play makes none.
TEST_F(OpenALDeviceTest, APreparedClipsFirstPlayMakesNoBuffer) {
    device->prepare(shortClip);
    device->prepare(shortClip);
    const int buffers = device->bufferCount();
    EXPECT_GE(buffers, 1);
    const AudioDevice::Voice v = device->play(shortClip, 1, 1, false);
    ASSERT_NE(v, 0u);
    EXPECT_EQ(device->bufferCount(), buffers);
    device->prepare(synth::makeClip("empty", {}));  // nothing to hand over
    EXPECT_EQ(device->bufferCount(), buffers);
}

TEST_F(OpenALDeviceTest, PlayStopAndStaleVoices) {
    const AudioDevice::Voice a = device->play(shortClip, 0.5f, 1.2f, false);
    ASSERT_NE(a, 0u);
    EXPECT_TRUE(device->isPlaying(a));  // a 5 s clip: still playing during this test
    device->stop(a);
    EXPECT_FALSE(device->isPlaying(a));
    // The slot is reused; the old voice must not reach the new sound.
    const AudioDevice::Voice b = device->play(loopClip, 1, 1, true);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    device->stop(a);
    device->setVolume(a, 0);
    EXPECT_TRUE(device->isPlaying(b));
    EXPECT_FALSE(device->isPlaying(0));
    EXPECT_EQ(device->play(nullptr, 1, 1, false), 0u);
    EXPECT_EQ(device->play(synth::makeClip("empty", {}), 1, 1, false), 0u);
    // Odd values are clamped, never passed to OpenAL as errors.
    device->setPitch(b, 0);
    device->setPitch(b, -3);
    device->setVolume(b, -1);
    EXPECT_TRUE(device->isPlaying(b));
}

TEST_F(OpenALDeviceTest, PoolIsFixedBuffersUploadedOnceLoopsNeverCut) {
    const int sources = device->sourceCount();
    ASSERT_GT(sources, 2);
    const AudioDevice::Voice drill = device->play(loopClip, 1, 1, true);
    std::vector<AudioDevice::Voice> shots;
    for (int i = 0; i < sources * 3; ++i) shots.push_back(device->play(shortClip, 1, 1, false));
    EXPECT_EQ(device->sourceCount(), sources) << "no source made per play";
    EXPECT_EQ(device->bufferCount(), 2) << "each clip uploaded once";
    EXPECT_TRUE(device->isPlaying(drill)) << "one-shots take the oldest one-shot's place, not the loop's";
    EXPECT_TRUE(device->isPlaying(shots.back()));
    EXPECT_FALSE(device->isPlaying(shots.front())) << "the oldest was cut for the newest";

    // A clip that is gone frees its buffer when the next new clip arrives.
    {
        AudioClipPtr temp = synth::makeClip("temp", synth::tone(synth::Wave::Sine, 300, 0.1f));
        const AudioDevice::Voice t = device->play(temp, 1, 1, false);
        device->stop(t);
        for (int frame = 0; frame < 4; ++frame) device->update(1.0f / 60);  // past its fade
        EXPECT_EQ(device->bufferCount(), 3);
    }
    device->play(synth::makeClip("next", synth::tone(synth::Wave::Sine, 300, 0.1f)), 1, 1, false);
    EXPECT_EQ(device->bufferCount(), 3) << "the dropped clip's buffer went";
}

TEST_F(OpenALDeviceTest, PauseHoldsEverySoundAndResumes) {
    const AudioDevice::Voice a = device->play(shortClip, 1, 1, false);
    const AudioDevice::Voice b = device->play(loopClip, 1, 1, true);
    device->setPaused(true);
    EXPECT_TRUE(device->isPlaying(a)) << "paused is not over";
    const AudioDevice::Voice c = device->play(shortClip, 1, 1, false);  // starts held
    device->setPaused(false);
    EXPECT_TRUE(device->isPlaying(a));
    EXPECT_TRUE(device->isPlaying(b));
    EXPECT_TRUE(device->isPlaying(c));
}

// The mixer's own output, rendered offline a frame at a time as the game would drive it.
struct OpenALOutputTest : ::testing::Test {
    static constexpr int kRate = 44100;
    static constexpr int kFrame = kRate / 60;
    static void SetUpTestSuite() { setenv("ALSOFT_DRIVERS", "null", 0); }
    void SetUp() override {
        device = OpenALDevice::openOffline(kRate);
        if (!device) GTEST_SKIP() << "this OpenAL cannot mix offline";
    }
    // Renders frames of 1/60 s, the device updated after each; left channel kept.
    std::vector<float> frames(int count) {
        std::vector<float> left, stereo(2 * kFrame);
        for (int f = 0; f < count; ++f) {
            device->render(stereo.data(), kFrame);
            for (int i = 0; i < kFrame; ++i) left.push_back(stereo[2 * i]);
            device->update(1.0f / 60);
        }
        return left;
    }
    static float peakOf(const std::vector<float>& s, size_t from, size_t to) {
        float p = 0;
        for (size_t i = from; i < to && i < s.size(); ++i) p = std::max(p, std::fabs(s[i]));
        return p;
    }
    static float largestStep(const std::vector<float>& s, size_t from, size_t to) {
        float p = 0;
        for (size_t i = std::max<size_t>(from, 1); i < to && i < s.size(); ++i)
            p = std::max(p, std::fabs(s[i] - s[i - 1]));
        return p;
    }
    std::unique_ptr<OpenALDevice> device;
};

TEST_F(OpenALOutputTest, AStoppedLoopFadesToSilence) {
    // 441 Hz fits a whole number of cycles into the 1 s loop: a seamless hum.
    const AudioClipPtr hum = synth::makeClip("hum", synth::tone(synth::Wave::Sine, 441, 1, 0.5f));
    const AudioDevice::Voice v = device->play(hum, 1, 1, true);
    ASSERT_NE(v, 0u);
    std::vector<float> out = frames(12);
    const size_t stopAt = out.size();
    device->stop(v);
    EXPECT_FALSE(device->isPlaying(v)) << "over for the game at once";
    const std::vector<float> after = frames(12);
    out.insert(out.end(), after.begin(), after.end());

    const float steady = peakOf(out, stopAt - kFrame, stopAt);
    const float ownStep = largestStep(out, stopAt - 2 * kFrame, stopAt);
    ASSERT_GT(steady, 0.1f);
    const size_t ms = kRate / 1000;
    EXPECT_GT(peakOf(out, stopAt, stopAt + 5 * ms), 0.6f * steady) << "still sounding just after the stop: no cut";
    EXPECT_LT(largestStep(out, stopAt, out.size()), 1.2f * ownStep) << "no step larger than the hum's own";
    // It dies away over the fade: each 10 ms no louder than the one before, silent once it is over.
    float before = steady * 1.01f;
    for (size_t at = stopAt; at + 10 * ms <= stopAt + 60 * ms; at += 10 * ms) {
        const float p = peakOf(out, at, at + 10 * ms);
        EXPECT_LE(p, before) << "rising again " << (at - stopAt) / ms << " ms after the stop";
        before = p;
    }
    EXPECT_LT(peakOf(out, stopAt + 70 * ms, out.size()), 1e-4f) << "silent after the fade";
}

TEST_F(OpenALOutputTest, TheLimiterKeepsAPileOfCuesUnderFullScale) {
    EXPECT_TRUE(device->limiterOn());
    // Twelve loud one-shots at once sum to several times full scale.
    for (int i = 0; i < 12; ++i)
        device->play(synth::makeClip("cue", synth::tone(synth::Wave::Sine, 300.0f + 37 * i, 0.5f, 0.95f)), 1, 1, false);
    const std::vector<float> out = frames(20);
    EXPECT_GT(peakOf(out, 0, out.size()), 0.5f) << "loud, not muted";
    EXPECT_LE(peakOf(out, 0, out.size()), 1.001f);
}

}  // namespace
}  // namespace rs
#endif

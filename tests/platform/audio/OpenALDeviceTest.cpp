// The OpenAL backend exists where the window build does.
#ifdef RINGSMITH_HAS_WINDOW
#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
}  // namespace rs
#endif

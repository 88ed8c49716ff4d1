/*
 * Checks that an audio device which is opened late keeps mute, pause and prepared clips until
 * then, gives no voice to a play that comes too early, and passes calls straight on afterwards. A
 * recording device stands behind it and appends calls to a list of strings, so both the calls and
 * their order can be compared. The second test opens with nothing behind the device.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/LateAudioDevice.h"
#include "platform/audio/Synth.h"

namespace rs {
namespace {

// Writes down what reaches it.
class Recorder final : public AudioDevice {
public:
    std::vector<std::string>* log;
    explicit Recorder(std::vector<std::string>* log) : log(log) {}
    Voice play(const AudioClipPtr& clip, float, float, bool loop) override {
        log->push_back("play " + clip->name + (loop ? " loop" : ""));
        // The one voice that isPlaying reports as playing, so a 7 in the log shows that the
        // caller's voice came from this device.
        return 7;
    }
    void stop(Voice v) override { log->push_back("stop " + std::to_string(v)); }
    void setVolume(Voice v, float) override { log->push_back("volume " + std::to_string(v)); }
    void setPitch(Voice v, float) override { log->push_back("pitch " + std::to_string(v)); }
    bool isPlaying(Voice v) const override { return v == 7; }
    void setPaused(bool paused) override { log->push_back(paused ? "pause" : "resume"); }
    void update(float) override { log->push_back("update"); }
    void prepare(const AudioClipPtr& clip) override { log->push_back("prepare " + clip->name); }

protected:
    void applyMuted(bool muted) override { log->push_back(muted ? "mute" : "unmute"); }
};

AudioClipPtr clip(const char* name) { return synth::makeClip(name, synth::Samples(8, 0.5f)); }

// Before the first touch nothing reaches a device, and no device is made;
// on opening it gets what the game set up meanwhile, once, and then everything.
TEST(LateAudioDevice, SilentUntilOpenedThenHandsOverWhatWasSetUp) {
    // Declared before late, so it outlives the recorder that writes to it.
    std::vector<std::string> log;
    int opened = 0;
    LateAudioDevice late([&] {
        ++opened;
        return std::make_unique<Recorder>(&log);
    });
    const AudioClipPtr knock = clip("knock"), drill = clip("drill");
    late.prepare(knock);
    late.prepare(drill);
    EXPECT_EQ(late.play(knock, 1, 1, false), 0u) << "a voice before opening is none";
    EXPECT_FALSE(late.isPlaying(0));
    late.stop(0);
    late.setVolume(0, 0.5f);
    late.update(0.016f);
    late.setMuted(true);
    late.setPaused(true);
    late.setPaused(false);
    // Only the last of the three pause calls counts: the log after opening holds a single pause
    // and no resume.
    late.setPaused(true);
    EXPECT_FALSE(late.opened());
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(log.empty());

    late.open();
    late.open();
    EXPECT_EQ(opened, 1) << "opened once";
    // Mute and pause must come before the clips, which keep the order they were prepared in; the
    // early stop, volume and update leave no trace.
    EXPECT_EQ(log, (std::vector<std::string>{"mute", "pause", "prepare knock", "prepare drill"}));
    log.clear();
    const AudioDevice::Voice v = late.play(drill, 1, 1, true);
    late.setPitch(v, 1.2f);
    late.update(0.016f);
    late.prepare(knock);
    late.setMuted(false);
    late.setPaused(false);
    EXPECT_TRUE(late.isPlaying(v));
    EXPECT_EQ(log,
              (std::vector<std::string>{"play drill loop", "pitch 7", "update", "prepare knock", "unmute", "resume"}));
}

// An opener that finds no sound card leaves the game silent, not broken.
TEST(LateAudioDevice, NoDeviceToOpenStaysSilent) {
    LateAudioDevice late([] { return std::unique_ptr<AudioDevice>(); });
    late.open();
    // Opened means that the opener has run, not that it found a device.
    EXPECT_TRUE(late.opened());
    const AudioDevice::Voice v = late.play(clip("knock"), 1, 1, false);
    EXPECT_FALSE(late.isPlaying(v));
    late.stop(v);
}

}  // namespace
}  // namespace rs

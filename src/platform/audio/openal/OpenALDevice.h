#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace rs {

// Sound through OpenAL (OpenAL Soft on the desktop, Web Audio in the browser).
// A fixed pool of sources is made at open; each clip is uploaded once and its
// buffer kept for as long as the clip lives, so playing allocates nothing.
class OpenALDevice final : public AudioDevice {
public:
    // Null when no device or context can be had.
    static std::unique_ptr<OpenALDevice> open(const char* deviceName = nullptr);
    // A device that plays into memory, mixed on request by render(): what the
    // speakers would get, for checking the output itself. Null where OpenAL
    // cannot mix offline.
    static std::unique_ptr<OpenALDevice> openOffline(int sampleRate);
    class Key {
        friend class OpenALDevice;
        Key() = default;
    };
    OpenALDevice(Key, void* device, void* context);  // through open()
    ~OpenALDevice() override;
    OpenALDevice(const OpenALDevice&) = delete;
    OpenALDevice& operator=(const OpenALDevice&) = delete;

    Voice play(const AudioClipPtr& clip, float volume, float pitch, bool loop) override;
    void stop(Voice v) override;
    void setVolume(Voice v, float volume) override;
    void setPitch(Voice v, float pitch) override;
    bool isPlaying(Voice v) const override;
    void setPaused(bool paused) override;
    void update(float realSeconds) override;
    void prepare(const AudioClipPtr& clip) override;

    // An offline device's next frames, stereo interleaved floats.
    void render(float* stereo, int frames);
    // Whether the mixer keeps the sum of many sounds under full scale.
    bool limiterOn() const;

    static constexpr int kSources = 32;
    int sourceCount() const { return static_cast<int>(slots_.size()); }
    int bufferCount() const { return static_cast<int>(buffers_.size()); }

private:
    void applyMuted(bool muted) override;
    struct Slot {
        uint32_t source = 0;
        uint32_t generation = 0;
        uint64_t startedSeq = 0;  // play order, to pick the oldest voice to cut
        bool loop = false;
        bool pausedByDevice = false;
        float gain = 0;       // as set by the game
        bool fading = false;  // stopped by the game, dying away
        float fadeLeft = 0;   // seconds of the fade still to go
        AudioClipPtr clip;    // keeps the buffer's clip alive while it may sound
    };
    struct Buffer {
        uint32_t buffer = 0;
        std::weak_ptr<const AudioClip> clip;
    };

    uint32_t bufferFor(const AudioClipPtr& clip);
    void pruneBuffers();
    Slot* slotOf(Voice v);
    const Slot* slotOf(Voice v) const;
    bool sounding(const Slot& s) const;
    void release(Slot& s);

    static std::unique_ptr<OpenALDevice> withContext(void* device, int offlineRate);  // 0: to the speakers

    void* device_;   // ALCdevice*
    void* context_;  // ALCcontext*
    std::vector<Slot> slots_;
    std::unordered_map<const AudioClip*, Buffer> buffers_;
    uint64_t seq_ = 0;
    bool paused_ = false;
    bool offline_ = false;
};

// The app's sound: OpenAL when a device opens, else silence and one warning line.
std::unique_ptr<AudioDevice> openAudioDevice(const char* deviceName = nullptr);

}  // namespace rs

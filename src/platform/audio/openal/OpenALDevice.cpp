#include "platform/audio/openal/OpenALDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#endif

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/services/Log.h"

namespace rs {

namespace {

// A voice names a slot and the generation of its use, so a stale voice never
// touches the sound that later took its slot.
constexpr uint32_t kSlotBits = 8;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;

AudioDevice::Voice makeVoice(size_t slot, uint32_t generation) {
    return static_cast<AudioDevice::Voice>((generation << kSlotBits) | static_cast<uint32_t>(slot + 1));
}

float safeGain(float v) { return std::isfinite(v) ? std::max(0.0f, v) : 0.0f; }

#ifdef __EMSCRIPTEN__
// Web Audio applies a gain set on the node as a jump at the next render
// quantum: one per frame, a stop's fade is heard as a few steps. Each change
// is a ramp instead, over less than a frame, so the gain moves as a line
// through the values the game sets. 0 where the source is not as expected.
constexpr float kGainRampSeconds = 0.015f;
// clang-format off
EM_JS(int, rampWebGain, (unsigned source, float gain, float seconds), {
    var ctx = typeof AL !== 'undefined' ? AL.currentCtx : null;
    var src = ctx && ctx.sources ? ctx.sources[source] : null;
    if (!src || !src.gain || !src.gain.gain || !ctx.audioCtx) return 0;
    var param = src.gain.gain, now = ctx.audioCtx.currentTime;
    param.cancelScheduledValues(now);
    if (seconds > 0) {
        param.setValueAtTime(param.value, now);
        param.linearRampToValueAtTime(gain, now + seconds);
    } else {
        param.setValueAtTime(gain, now);
    }
    return 1;
});
// clang-format on
#endif

// A gain change on a sounding source: ramped where the device would jump.
// A source that starts takes its gain at once, past any ramp of its last sound.
void changeGain(ALuint source, float gain, bool ramp = true) {
#ifdef __EMSCRIPTEN__
    if (rampWebGain(source, gain, ramp ? kGainRampSeconds : 0.0f)) return;
#else
    (void)ramp;
#endif
    alSourcef(source, AL_GAIN, gain);
}
// OpenAL refuses a pitch of 0 or below.
float safePitch(float p) { return std::isfinite(p) ? std::clamp(p, 0.01f, 8.0f) : 1.0f; }

// What a sample may be on the way out: finite and within full scale.
float playable(float x) { return std::isfinite(x) ? std::clamp(x, -1.0f, 1.0f) : 0.0f; }

#ifdef __EMSCRIPTEN__
#ifndef AL_FORMAT_MONO_FLOAT32
#define AL_FORMAT_MONO_FLOAT32 0x10010  // AL_EXT_float32, which Emscripten's OpenAL has
#endif

// Emscripten's alBufferData fills the Web Audio buffer a sample at a time in
// JavaScript: a whole frame on a phone for a cue of a second. This hands the
// samples over in one copy, into the same buffer record; 0 where that record
// is not as expected (the caller then takes alBufferData).
// clang-format off
EM_JS(int, copyIntoWebAudio, (unsigned buffer, const float* samples, int count, int rate), {
    var buf = typeof AL !== 'undefined' && AL.buffers ? AL.buffers[buffer] : null;
    if (!buf || !AL.currentCtx || buf.refCount > 0 || count <= 0 || rate <= 0) return 0;
    try {
        var audioBuf = AL.currentCtx.audioCtx.createBuffer(1, count, rate);
        audioBuf.copyToChannel(HEAPF32.subarray(samples >> 2, (samples >> 2) + count), 0);
        buf.bytesPerSample = 4;
        buf.channels = 1;
        buf.length = count;
        buf.frequency = rate;
        buf.audioBuf = audioBuf;
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

bool fillBuffer(ALuint b, const std::vector<float>& samples, int rate) {
    std::vector<float> out(samples.size());
    std::transform(samples.begin(), samples.end(), out.begin(), playable);
    if (copyIntoWebAudio(b, out.data(), static_cast<int>(out.size()), rate)) return true;
    alBufferData(b, AL_FORMAT_MONO_FLOAT32, out.data(), static_cast<ALsizei>(out.size() * sizeof(float)), rate);
    return alGetError() == AL_NO_ERROR;
}

// The first play through Emscripten's OpenAL compiles its JavaScript and
// builds the Web Audio nodes behind a source: a frame's worth on a phone,
// at the first strike. A silent play when the device opens pays for it
// before the first frame.
void warmUpFirstPlay(ALuint source) {
    const std::vector<float> silence(1, 0.0f);
    ALuint b = 0;
    alGenBuffers(1, &b);
    if (alGetError() != AL_NO_ERROR) return;
    if (fillBuffer(b, silence, 44100)) {
        alSourcef(source, AL_GAIN, 0);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(b));
        alSourcePlay(source);
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
    }
    alDeleteBuffers(1, &b);
    alGetError();
}
#else
// 16-bit PCM: every OpenAL has it, the float extension is not everywhere.
bool fillBuffer(ALuint b, const std::vector<float>& samples, int rate) {
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(std::lround(playable(samples[i]) * 32767.0f));
    alBufferData(b, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), rate);
    return alGetError() == AL_NO_ERROR;
}
#endif

ALCdevice* dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* ctx(void* p) { return static_cast<ALCcontext*>(p); }

}  // namespace

std::unique_ptr<OpenALDevice> OpenALDevice::withContext(void* device, int offlineRate) {
    ALCdevice* d = dev(device);
    // Many cues at once must not clip the speaker: OpenAL Soft has a
    // look-ahead limiter on its output; ask for it where it is offered.
    ALCint attrs[16];
    int n = 0;
#ifdef ALC_SOFT_loopback
    if (offlineRate > 0) {
        attrs[n++] = ALC_FORMAT_TYPE_SOFT;
        attrs[n++] = ALC_FLOAT_SOFT;
        attrs[n++] = ALC_FORMAT_CHANNELS_SOFT;
        attrs[n++] = ALC_STEREO_SOFT;
        attrs[n++] = ALC_FREQUENCY;
        attrs[n++] = offlineRate;
    }
#endif
#ifdef ALC_OUTPUT_LIMITER_SOFT
    if (alcIsExtensionPresent(d, "ALC_SOFT_output_limiter")) {
        attrs[n++] = ALC_OUTPUT_LIMITER_SOFT;
        attrs[n++] = ALC_TRUE;
    }
#endif
    attrs[n] = 0;
    ALCcontext* context = alcCreateContext(d, attrs);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(d);
        return nullptr;
    }
    auto out = std::make_unique<OpenALDevice>(Key{}, device, context);
    out->offline_ = offlineRate > 0;
    if (out->slots_.empty()) return nullptr;  // the destructor closes what was opened
    return out;
}

std::unique_ptr<OpenALDevice> OpenALDevice::open(const char* deviceName) {
    ALCdevice* device = alcOpenDevice(deviceName);
    if (!device) return nullptr;
    return withContext(device, 0);
}

std::unique_ptr<OpenALDevice> OpenALDevice::openOffline(int sampleRate) {
#if defined(ALC_SOFT_loopback) && !defined(__EMSCRIPTEN__)
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    auto openLoopback =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    if (!openLoopback) return nullptr;
    ALCdevice* device = openLoopback(nullptr);
    if (!device) return nullptr;
    return withContext(device, std::max(8000, sampleRate));
#else
    (void)sampleRate;
    return nullptr;
#endif
}

OpenALDevice::OpenALDevice(Key, void* device, void* context) : device_(device), context_(context) {
    slots_.reserve(kSources);
    alGetError();
    for (int i = 0; i < kSources; ++i) {
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) break;
        // Flat, unpositioned sound: the game has no 3D audio.
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s, AL_POSITION, 0, 0, 0);
        Slot slot;
        slot.source = s;
        slots_.push_back(std::move(slot));
    }
    buffers_.reserve(64);
#ifdef __EMSCRIPTEN__
    if (!slots_.empty()) warmUpFirstPlay(slots_.front().source);
#endif
}

OpenALDevice::~OpenALDevice() {
    for (Slot& s : slots_) {
        alSourceStop(s.source);
        alSourcei(s.source, AL_BUFFER, 0);
        alDeleteSources(1, &s.source);
    }
    for (auto& [clip, b] : buffers_) alDeleteBuffers(1, &b.buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(ctx(context_));
    alcCloseDevice(dev(device_));
}

OpenALDevice::Slot* OpenALDevice::slotOf(Voice v) {
    const uint32_t index = v & kSlotMask;
    if (index == 0 || index > slots_.size()) return nullptr;
    Slot& s = slots_[index - 1];
    return (v >> kSlotBits) == s.generation ? &s : nullptr;
}

const OpenALDevice::Slot* OpenALDevice::slotOf(Voice v) const { return const_cast<OpenALDevice*>(this)->slotOf(v); }

bool OpenALDevice::sounding(const Slot& s) const {
    if (!s.clip) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(s.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
}

void OpenALDevice::pruneBuffers() {
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        if (it->second.clip.expired()) {
            alDeleteBuffers(1, &it->second.buffer);
            it = buffers_.erase(it);
        } else {
            ++it;
        }
    }
}

uint32_t OpenALDevice::bufferFor(const AudioClipPtr& clip) {
    auto it = buffers_.find(clip.get());
    if (it != buffers_.end()) {
        if (!it->second.clip.expired()) return it->second.buffer;
        // Another clip now lives where a freed one was.
        alDeleteBuffers(1, &it->second.buffer);
        buffers_.erase(it);
    }
    pruneBuffers();
    alGetError();
    ALuint b = 0;
    alGenBuffers(1, &b);
    if (alGetError() != AL_NO_ERROR) return 0;
    if (!fillBuffer(b, clip->samples(), clip->sampleRate)) {
        alDeleteBuffers(1, &b);
        return 0;
    }
    buffers_[clip.get()] = Buffer{b, clip};
    return b;
}

void OpenALDevice::prepare(const AudioClipPtr& clip) {
    if (clip && !clip->samples().empty() && clip->sampleRate > 0) bufferFor(clip);
}

AudioDevice::Voice OpenALDevice::play(const AudioClipPtr& clip, float volume, float pitch, bool loop) {
    if (!clip || clip->samples().empty() || clip->sampleRate <= 0) return 0;
    // A free slot, else the oldest one-shot; a loop is never cut for a new sound.
    Slot* pick = nullptr;
    for (Slot& s : slots_)
        if (!sounding(s)) {
            pick = &s;
            break;
        }
    if (!pick)
        for (Slot& s : slots_)
            if (!s.loop && (!pick || s.startedSeq < pick->startedSeq)) pick = &s;
    if (!pick) return 0;
    const uint32_t buffer = bufferFor(clip);
    if (!buffer) return 0;

    const ALuint src = pick->source;
    alSourceStop(src);
    alSourcei(src, AL_BUFFER, static_cast<ALint>(buffer));
    pick->gain = safeGain(volume);
    changeGain(src, pick->gain, false);
    pick->fading = false;
    alSourcef(src, AL_PITCH, safePitch(pitch));
    alSourcei(src, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(src);
    pick->pausedByDevice = false;
    if (paused_) {
        alSourcePause(src);
        pick->pausedByDevice = true;
    }
    pick->clip = clip;
    pick->loop = loop;
    pick->startedSeq = ++seq_;
    pick->generation = (pick->generation + 1) & (0xFFFFFFFFu >> kSlotBits);
    if (pick->generation == 0) pick->generation = 1;
    return makeVoice(static_cast<size_t>(pick - slots_.data()), pick->generation);
}

void OpenALDevice::release(Slot& s) {
    alSourceStop(s.source);
    // Let go of the clip, so a clip the game dropped can free its buffer.
    alSourcei(s.source, AL_BUFFER, 0);
    s.clip.reset();
    s.pausedByDevice = false;
    s.loop = false;
    s.fading = false;
}

void OpenALDevice::stop(Voice v) {
    Slot* s = slotOf(v);
    if (!s) return;
    // The caller's voice ends here: a new generation, so it reaches nothing.
    s->generation = (s->generation + 1) & (0xFFFFFFFFu >> kSlotBits);
    s->loop = false;
    if (sounding(*s) && !s->pausedByDevice && s->gain > 0) {
        s->fading = true;
        s->fadeLeft = kStopFadeSeconds;
    } else {
        release(*s);
    }
}

void OpenALDevice::setVolume(Voice v, float volume) {
    // Stages set their loops' volume every frame; in the browser each call is a trip into script.
    const float gain = safeGain(volume);
    if (Slot* s = slotOf(v); s && s->gain != gain) {
        s->gain = gain;
        changeGain(s->source, gain);
    }
}

void OpenALDevice::setPitch(Voice v, float pitch) {
    if (Slot* s = slotOf(v)) alSourcef(s->source, AL_PITCH, safePitch(pitch));
}

void OpenALDevice::update(float realSeconds) {
    if (paused_ || !(realSeconds > 0)) return;
    for (Slot& s : slots_) {
        if (!s.fading) continue;
        // Stopped only once it has been mixed at zero for a frame: a stop at
        // the last small gain would still be a step.
        if (s.fadeLeft <= 0 || !sounding(s)) {
            release(s);
            continue;
        }
        s.fadeLeft = std::max(0.0f, s.fadeLeft - realSeconds);
        changeGain(s.source, s.gain * s.fadeLeft / kStopFadeSeconds);
    }
}

void OpenALDevice::render(float* stereo, int frames) {
#ifdef ALC_SOFT_loopback
    static const auto renderSamples =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (offline_ && renderSamples && frames > 0) {
        renderSamples(dev(device_), stereo, frames);
        return;
    }
#endif
    std::fill(stereo, stereo + 2 * std::max(0, frames), 0.0f);
}

bool OpenALDevice::limiterOn() const {
#ifdef ALC_OUTPUT_LIMITER_SOFT
    ALCint on = ALC_FALSE;
    alcGetIntegerv(dev(device_), ALC_OUTPUT_LIMITER_SOFT, 1, &on);
    return on == ALC_TRUE;
#else
    return false;
#endif
}

bool OpenALDevice::isPlaying(Voice v) const {
    const Slot* s = slotOf(v);
    return s && sounding(*s);
}

void OpenALDevice::applyMuted(bool muted) { alListenerf(AL_GAIN, muted ? 0.0f : 1.0f); }

void OpenALDevice::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    for (Slot& s : slots_) {
        if (!s.clip) continue;
        ALint state = AL_STOPPED;
        alGetSourcei(s.source, AL_SOURCE_STATE, &state);
        if (paused && state == AL_PLAYING) {
            alSourcePause(s.source);
            s.pausedByDevice = true;
        } else if (!paused && s.pausedByDevice) {
            if (state == AL_PAUSED) alSourcePlay(s.source);
            s.pausedByDevice = false;
        }
    }
}

std::unique_ptr<AudioDevice> openAudioDevice(const char* deviceName) {
    if (std::unique_ptr<OpenALDevice> d = OpenALDevice::open(deviceName)) return d;
    logWarning("no sound device could be opened; the game runs silent");
    return std::make_unique<NullAudioDevice>();
}

}  // namespace rs

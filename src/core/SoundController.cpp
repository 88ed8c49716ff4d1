/*
 * Gives each sound a new game object with its own AudioSource, so one sound starting does not cut
 * another off, and books that object's removal for when the clip ends. PlayClip settles the pitch
 * and hands over to playCue, which chooses clip and volume; for a stone, stoneFor turns the same
 * pitch into a choice of clip. PlayExtra goes its own way, without pitch or cue volume.
 */
#include "core/SoundController.h"

#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"

namespace rs {

const char* soundTypeName(SoundType s) {
    switch (s) {
        case SoundType::drag: return "drag";
        case SoundType::ruby: return "ruby";
        case SoundType::stone: return "stone";
        case SoundType::end: return "end";
        case SoundType::drillEnd: return "drillEnd";
    }
    return "";
}

const char* extraSoundName(ExtraSound s) {
    switch (s) {
        case ExtraSound::pour: return "pour";
        case ExtraSound::poke: return "poke";
        case ExtraSound::fireworks: return "fireworks";
    }
    return "";
}

float cueVolume(SoundType s) { return s == SoundType::drag ? 0.5f : 1.0f; }

void SoundController::onCreate() {
    if (!claimInstance(*this)) return;
}

// The conditional draws a random number for stone alone, so the other cues leave the random
// sequence where it was.
void SoundController::PlayClip(SoundType s) { playCue(s, s == SoundType::stone ? random().range(0.7f, 1.4f) : 1.0f); }

void SoundController::PlayExtra(ExtraSound s) {
    const AudioClipPtr& clip = s == ExtraSound::pour ? pourClip : s == ExtraSound::poke ? pokeClip : fireworksClip;
    if (!extraSounds || !clip) return;
    GameObject& obj = world().createObject(extraSoundName(s));
    AudioSource& source = obj.addComponent<AudioSource>();
    source.clip = clip;
    source.play();
    world().destroy(obj, clip->length());
}

// With two variants, pitch 1.25 gives 1250 % 3 = 2, so stoneVariants[1] plays; remainder 0 means
// stoneClip. An infinite or NaN pitch has no integer value to cast and falls back to stoneClip.
// The result refers to a member, so it lasts only while stoneVariants stays unchanged.
const AudioClipPtr& SoundController::stoneFor(float pitch) const {
    if (stoneVariants.empty() || !std::isfinite(pitch)) return stoneClip;
    // The pitch's thousandths pick the stone: as even a spread as the pitch's own.
    const size_t pick = static_cast<size_t>(std::fabs(pitch) * 1000) % (stoneVariants.size() + 1);
    return pick == 0 ? stoneClip : stoneVariants[pick - 1];
}

GameObject& SoundController::playCue(SoundType s, float pitch) {
    GameObject& obj = world().createObject(soundTypeName(s));
    AudioSource& source = obj.addComponent<AudioSource>();
    switch (s) {
        case SoundType::drag: source.clip = dragClip; break;
        case SoundType::ruby: source.clip = rubyClip; break;
        case SoundType::stone: source.clip = stoneFor(pitch); break;
        case SoundType::end: source.clip = endClip; break;
        case SoundType::drillEnd: source.clip = drillEndClip; break;
    }
    source.setVolume(cueVolume(s));
    source.setPitch(pitch);
    source.play();
    // Gone when the clip is over: a higher pitch plays it faster.
    world().destroy(obj, (source.clip ? source.clip->length() : 0.0f) / source.pitch());
    // The object is already booked for removal, so a caller should not keep this reference beyond
    // the clip.
    return obj;
}

}  // namespace rs

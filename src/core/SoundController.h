#pragma once
#include <cstdint>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

class GameObject;

enum class SoundType : int32_t { drag = 0, ruby = 1, stone = 2, end = 3, drillEnd = 4 };

// Sounds beyond the five cues, played only while extraSounds is on.
enum class ExtraSound : int32_t { pour = 0, poke = 1, fireworks = 2 };

const char* soundTypeName(SoundType s);
const char* extraSoundName(ExtraSound s);
// The volume the cue plays at: `drag` at half, every other cue at full.
float cueVolume(SoundType s);

// Plays the one-shot cues, each on an object of its own that goes when the clip is over.
class SoundController final : public Behaviour {
public:
    AudioClipPtr dragClip;
    AudioClipPtr rubyClip;
    AudioClipPtr stoneClip;
    AudioClipPtr endClip;
    AudioClipPtr drillEndClip;
    // Other stones' knocks, taken in turn with stoneClip by the drawn pitch
    // (no draw of their own, so a round plays the same); empty plays only stoneClip.
    std::vector<AudioClipPtr> stoneVariants;
    // The pour, the pick's chipping and the fireworks; a designer switch turns them off.
    AudioClipPtr pourClip;
    AudioClipPtr pokeClip;
    AudioClipPtr fireworksClip;
    bool extraSounds = true;

    void onCreate() override;
    void PlayClip(SoundType s);
    // An extra sound, at full volume and its own pitch; nothing while extraSounds is off.
    void PlayExtra(ExtraSound s);
    // The cue at a given pitch; PlayClip draws the stone's pitch and comes here.
    GameObject& playCue(SoundType s, float pitch);
    // The knock a stone cue at this pitch plays.
    const AudioClipPtr& stoneFor(float pitch) const;
};

}  // namespace rs

#pragma once
#include <vector>

#include "platform/audio/AudioClip.h"

namespace rs {

class PendingClips;
enum class SoundType : int32_t;
enum class ExtraSound : int32_t;

// A cue's loudness rungs, as heard at the volume it plays at: LUFS over the
// loudest 400 ms and the loudest 100 ms, and its highest peak in dBFS.
struct CueLevel {
    float lufs;
    float shortLufs;
    float peakDb;
};
CueLevel cueLevel(SoundType cue);
CueLevel extraLevel(ExtraSound sound);
// The loops' rung, LUFS over 3 s at kLoopFullVolume, the volume their stages give them at full.
float loopLoudness();
inline constexpr float kLoopFullVolume = 0.4f;

// The game's sounds, synthesized (no sample files) on first need, or by
// pending when given one.
struct GameClips {
    AudioClipPtr drag;                        // soft click of the gem into its seat, ~0.5 s
    AudioClipPtr ruby;                        // bright sparkle when the gem drops, ~0.8 s
    AudioClipPtr stone;                       // dull knock of the hammer on rock, ~0.35 s
    std::vector<AudioClipPtr> stoneVariants;  // other stones' knocks, for variety over a session
    AudioClipPtr end;                         // the finale's chime, ~2.6 s
    AudioClipPtr drillEnd;                    // metallic clink when the drill breaks through, ~0.6 s
    AudioClipPtr pour;                        // molten gold running into the mould, ~2.6 s
    AudioClipPtr poke;                        // the pick chipping rock off the gem, ~0.16 s
    AudioClipPtr fireworks;                   // pops and crackle over the pillow, ~3.2 s
    AudioClipPtr drillLoop;                   // seamless motor whine, 1 s; the stage swells its volume
    AudioClipPtr polishLoop;                  // seamless soft brushing buzz, 1 s
};

GameClips makeGameClips(PendingClips* pending = nullptr);

}  // namespace rs

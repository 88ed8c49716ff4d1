#pragma once
#include "platform/audio/AudioClip.h"

namespace rs {

class PendingClips;

// The game's sounds, synthesized (no sample files) on first need, or by
// pending when given one.
struct GameClips {
    AudioClipPtr drag;        // soft click of the gem into its seat, ~0.25 s
    AudioClipPtr ruby;        // bright sparkle when the gem drops, ~0.8 s
    AudioClipPtr stone;       // dull knock of the hammer on rock, ~0.35 s
    AudioClipPtr end;         // the finale's chime, ~1.5 s
    AudioClipPtr drillEnd;    // metallic clink when the drill breaks through, ~0.6 s
    AudioClipPtr drillLoop;   // seamless motor whine, 1 s; the stage swells its volume
    AudioClipPtr polishLoop;  // seamless soft brushing buzz, 1 s
};

GameClips makeGameClips(PendingClips* pending = nullptr);

}  // namespace rs

#pragma once
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/math/Color.h"
#include "platform/render/Material.h"
#include "scene/Clips.h"
#include "scene/RingMeshes.h"

namespace rs {

class Config;
class World;

// Everything the drilling stage makes once per run: its designer numbers
// ("stage2"), models, materials and the drill's sound.
struct Stage2Assets {
    bool mechanicType = false;
    int smokeCount = 4;
    float SmokeDistance = 0;
    std::vector<float> InstrumentPositions;
    std::vector<Color> InstrumentColors;
    int MaxShavings = 1200;

    RingMeshes meshes;
    MaterialPtr castGold;  // the freshly cast ring
    MaterialPtr plugGold;  // the metal still in the bore, a little brighter
    MaterialPtr shaving;   // the chips thrown out of the hole
    MaterialPtr bit;       // the drill bit: its colour shows the heat
    MaterialPtr chuck, housing, table;
    AudioClipPtr drillLoop;
};

// Reads and checks the "stage2" numbers (ConfigError on a bad one) and builds the rest.
Stage2Assets makeStage2Assets(const Config& config, const GameClips& clips);

// "FX_Smoke_Parent" and "Ring_Particle_1" to "Ring_Particle_7".
void registerStage2Templates(World& world, const Stage2Assets& assets);

}  // namespace rs

/*
 * Turns the designer's "stage2" numbers into the checked values, meshes and materials that the
 * drilling scene and its templates share. Single values are held to their ranges as they are read,
 * then the three drill heights are compared with one another. The looks are made after that, since
 * the bit's material starts from the first colour read.
 */
#include "scene/Stage2Assets.h"

#include "scene/RingMetal.h"
#include "scene/designer/Config.h"
#include "scene/sounds/Clips.h"

namespace rs {

Stage2Assets makeStage2Assets(const Config& config, const GameClips& clips) {
    Stage2Assets a;
    a.mechanicType = config.boolean("stage2.mechanicType");
    a.smokeCount = config.integer("stage2.smokeCount", 4, 24);
    a.SmokeDistance = config.number("stage2.SmokeDistance", 0.0f, 0.4f);
    // Below -3.5 the drill can never reach the bottom of the hole.
    a.InstrumentPositions = config.numbers("stage2.InstrumentPositions", 3, -3.5f, 0.0f);
    const auto& p = a.InstrumentPositions;
    // The heights must run downwards: -1, -2, -3 passes, and so does -2, -2, -3, but -1, -3, -3
    // fails the second test. Written as negations, both tests also turn away a NaN.
    if (!(p[0] >= p[1]))
        config.fail("stage2.InstrumentPositions", "the rest height [0] must not be below the metal [1]");
    if (!(p[1] > p[2]))
        config.fail("stage2.InstrumentPositions", "the metal [1] must lie above the bottom of the hole [2]");
    a.InstrumentColors = config.colors("stage2.InstrumentColors", 2);
    a.MaxShavings = config.integer("stage2.MaxShavings", 1, 2000);

    a.meshes = makeRingMeshes();
    a.castGold = makeMaterial("CastGold", ShaderKind::Metal, kRingGold);
    a.castGold->smoothness = 0.55f;
    a.plugGold = makeMaterial("BoreGold", ShaderKind::Metal, {1.0f, 0.84f, 0.45f});
    a.plugGold->smoothness = 0.8f;
    a.shaving = makeMaterial("Shaving", ShaderKind::Metal, {1.0f, 0.86f, 0.5f});
    a.shaving->smoothness = 0.85f;
    a.bit = makeMaterial("InstrumentMaterial", ShaderKind::Metal, a.InstrumentColors[0]);
    a.bit->smoothness = 0.7f;
    a.chuck = makeMaterial("Chuck", ShaderKind::Metal, {0.55f, 0.56f, 0.6f});
    a.housing = makeMaterial("DrillHousing", ShaderKind::LitMatte, {0.16f, 0.36f, 0.72f});
    a.table = makeMaterial("DrillTable", ShaderKind::LitMatte, {0.28f, 0.27f, 0.26f});
    a.drillLoop = clips.drillLoop;
    return a;
}

}  // namespace rs

#pragma once
#include <memory>
#include <vector>

#include "scene/SceneContext.h"

namespace rs {

class Config;
struct StageRow;
class World;
struct GameClips;

// One part of scene 0. Made once per run: reads and checks its numbers
// (throwing ConfigError), makes its meshes, materials and clips and registers
// its templates. build() then makes its objects at every scene load.
class ScenePart {
public:
    virtual ~ScenePart() = default;
    virtual void build(SceneContext& ctx) = 0;
};

// In build order. The clips are synthesized once per run and shared.
// Director, services, camera, and the hints and camera keys of the round's stages.
std::unique_ptr<ScenePart> makeCoreScene(World& world, const Config& config, const GameClips& clips,
                                         const std::vector<StageRow>& stages);
std::unique_ptr<ScenePart> makeStage1Scene(World& world, const Config& config,
                                           const GameClips& clips);  // hammer, rocks, crucible
std::unique_ptr<ScenePart> makeStage2Scene(World& world, const Config& config,
                                           const GameClips& clips);  // drill, cast ring
std::unique_ptr<ScenePart> makeStage34Scene(World& world, const Config& config,
                                            const GameClips& clips);  // pick, shell, brush, gem
std::unique_ptr<ScenePart> makeRoundScene(World& world, const Config& config,
                                          const GameClips& clips);  // cup, mould, finale
std::unique_ptr<ScenePart> makeWorkshopScene(World& world, const Config& config,
                                             const GameClips& clips);  // bench, wall, drape (set only)
std::unique_ptr<ScenePart> makeOverlayScene(World& world, const Config& config,
                                            const GameClips& clips);  // count, gauges, title, showcase button

}  // namespace rs

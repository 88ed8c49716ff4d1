#pragma once
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "scene/StageTable.h"

namespace rs {

class Config;
class PendingClips;
class World;

// A broken scene.json: the message names the file and the field.
struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the designers' numbers (configPath, or assets/scene.json when empty),
// registers the templates and scene 0 with the world. Throws ConfigError.
// The sounds are made on first need, or by pendingClips when given one.
// The round plays the stages of the table, which must outlive the world's scene.
void registerGameScene(World& world, const std::string& configPath, PendingClips* pendingClips = nullptr,
                       const StageTable& stages = gameStages());
// The same with a designer file already read.
void registerGameScene(World& world, const Config& config, PendingClips* pendingClips = nullptr,
                       const StageTable& stages = gameStages());
// The same work as steps to run in order, part by part (for a start that must
// not hold a frame up); the file is copied. The last step registers scene 0,
// whose load is a step a part too.
std::vector<std::function<void()>> gameSceneSteps(World& world, const Config& config,
                                                  PendingClips* pendingClips = nullptr,
                                                  const StageTable& stages = gameStages());

}  // namespace rs

#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/Ref.h"

namespace rs {

class Camera;
class Config;
class GameController;
class GameObject;
class RoundContext;
class Stage;
class World;

// What the builders of scene 0 share while they build it, in this order:
// core (director, round context, camera, hints), stage 1, stage 2, stages 3
// and 4, then the round's props. Each builder hands its stages and the props
// that pass between stages to the round.
struct SceneContext {
    SceneContext(World& w, const Config& c) : world(w), config(c) {}

    World& world;
    const Config& config;
    GameController* director = nullptr;                  // made by the core builder
    RoundContext* round = nullptr;                       // made by the core builder
    Camera* camera = nullptr;                            // made by the core builder
    std::vector<std::pair<std::string, Stage*>> stages;  // by name; the round's list orders them
    Stage* finale = nullptr;

    void addStage(std::string name, Stage& stage) { stages.emplace_back(std::move(name), &stage); }
};

}  // namespace rs

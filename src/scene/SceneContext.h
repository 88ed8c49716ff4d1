#pragma once
#include "platform/scene/Ref.h"

namespace rs {

class Camera;
class Config;
class GameController;
class GameObject;
class World;

// What the builders of scene 0 share while they build it, in this order:
// core (director, services, camera, hints), stage 1, stage 2, stages 3 and 4,
// then the round's props. Each builder sets the director's fields for its props.
struct SceneContext {
    World& world;
    const Config& config;
    GameController* director = nullptr;  // made by the core builder
    Camera* camera = nullptr;            // made by the core builder
};

}  // namespace rs

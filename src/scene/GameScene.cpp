#include "scene/GameScene.h"

#include "platform/render/Camera.h"
#include "platform/scene/World.h"

namespace rs {

void registerGameScene(World& world, const std::string&) {
    world.registerScene(0, [](World& w) {
        GameObject& cam = w.createObject("Main Camera");
        cam.addComponent<Camera>();
        cam.transform().setPosition({0, 6, -2});
        cam.transform().setLocalEulerAngles({60, 0, 0});
        GameObject& light = w.createObject("Directional Light");
        light.addComponent<Light>();
        light.transform().setLocalEulerAngles({50, -30, 0});
    });
}

}  // namespace rs

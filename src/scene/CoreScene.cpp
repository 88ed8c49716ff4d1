// Filled in as this part of the scene is built.
#include "platform/render/Camera.h"
#include "platform/scene/World.h"
#include "scene/ScenePart.h"

namespace rs {
namespace {
class CoreScene final : public ScenePart {
public:
    void build(SceneContext& ctx) override {
        GameObject& cam = ctx.world.createObject("Main Camera");
        ctx.camera = &cam.addComponent<Camera>();
        cam.transform().setPosition({0, 6, -2});
        cam.transform().setLocalEulerAngles({60, 0, 0});
        GameObject& light = ctx.world.createObject("Directional Light");
        light.addComponent<Light>();
        light.transform().setLocalEulerAngles({50, -30, 0});
    }
};
}  // namespace

std::unique_ptr<ScenePart> makeCoreScene(World&, const Config&) { return std::make_unique<CoreScene>(); }

}  // namespace rs

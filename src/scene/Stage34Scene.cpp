// Filled in as this part of the scene is built.
#include "scene/ScenePart.h"

namespace rs {
namespace {
class Stage34Scene final : public ScenePart {
public:
    void build(SceneContext&) override {}
};
}  // namespace

std::unique_ptr<ScenePart> makeStage34Scene(World&, const Config&) { return std::make_unique<Stage34Scene>(); }

}  // namespace rs

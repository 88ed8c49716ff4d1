// Filled in as this part of the scene is built.
#include "scene/ScenePart.h"

namespace rs {
namespace {
class Stage2Scene final : public ScenePart {
public:
    void build(SceneContext&) override {}
};
}  // namespace

std::unique_ptr<ScenePart> makeStage2Scene(World&, const Config&) { return std::make_unique<Stage2Scene>(); }

}  // namespace rs

// Filled in as this part of the scene is built.
#include "scene/ScenePart.h"

namespace rs {
namespace {
class Stage1Scene final : public ScenePart {
public:
    void build(SceneContext&) override {}
};
}  // namespace

std::unique_ptr<ScenePart> makeStage1Scene(World&, const Config&) { return std::make_unique<Stage1Scene>(); }

}  // namespace rs

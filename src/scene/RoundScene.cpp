// Filled in as this part of the scene is built.
#include "scene/ScenePart.h"

namespace rs {
namespace {
class RoundScene final : public ScenePart {
public:
    void build(SceneContext&) override {}
};
}  // namespace

std::unique_ptr<ScenePart> makeRoundScene(World&, const Config&) { return std::make_unique<RoundScene>(); }

}  // namespace rs

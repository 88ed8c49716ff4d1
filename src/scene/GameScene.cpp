#include "scene/GameScene.h"

#include <memory>
#include <vector>

#include "platform/scene/World.h"
#include "scene/Clips.h"
#include "scene/Config.h"
#include "scene/ScenePart.h"

namespace rs {

void registerGameScene(World& world, const std::string& configPath) {
    registerGameScene(world, Config::load(configPath.empty() ? defaultConfigPath() : configPath));
}

void registerGameScene(World& world, const Config& designerFile) {
    auto config = std::make_shared<Config>(designerFile);
    const GameClips clips = makeGameClips();
    auto parts = std::make_shared<std::vector<std::unique_ptr<ScenePart>>>();
    parts->push_back(makeCoreScene(world, *config, clips));
    parts->push_back(makeStage1Scene(world, *config, clips));
    parts->push_back(makeStage2Scene(world, *config, clips));
    parts->push_back(makeStage34Scene(world, *config, clips));
    parts->push_back(makeRoundScene(world, *config, clips));
    parts->push_back(makeWorkshopScene(world, *config, clips));
    config->rejectUnknownFields();
    world.registerScene(0, [config, parts](World& w) {
        SceneContext ctx{w, *config};
        for (auto& p : *parts) p->build(ctx);
    });
}

}  // namespace rs

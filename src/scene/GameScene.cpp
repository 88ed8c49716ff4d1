#include "scene/GameScene.h"

#include <memory>
#include <vector>

#include "core/GameController.h"
#include "core/Stage.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"
#include "scene/Clips.h"
#include "scene/Config.h"
#include "scene/ScenePart.h"

namespace rs {

// The round's stages, in the order they are played.
constexpr const char* kRoundStages[] = {"smashing", "pouring", "drilling", "freeing", "polishing", "setting"};

namespace {

void handStagesToDirector(SceneContext& ctx) {
    if (!ctx.director) return;
    for (const char* name : kRoundStages) {
        bool found = false;
        for (auto& [stageName, stage] : ctx.stages)
            if (stageName == name) {
                stage->name = name;
                ctx.director->stages.emplace_back(stage);
                found = true;
            }
        if (!found) logError(std::string("scene: no stage \"") + name + "\"");
    }
    ctx.director->finale = ctx.finale;
}

}  // namespace

void registerGameScene(World& world, const std::string& configPath, PendingClips* pendingClips) {
    registerGameScene(world, Config::load(configPath.empty() ? defaultConfigPath() : configPath), pendingClips);
}

void registerGameScene(World& world, const Config& designerFile, PendingClips* pendingClips) {
    auto config = std::make_shared<Config>(designerFile);
    const GameClips clips = makeGameClips(pendingClips);
    auto parts = std::make_shared<std::vector<std::unique_ptr<ScenePart>>>();
    parts->push_back(makeCoreScene(world, *config, clips));
    parts->push_back(makeStage1Scene(world, *config, clips));
    parts->push_back(makeStage2Scene(world, *config, clips));
    parts->push_back(makeStage34Scene(world, *config, clips));
    parts->push_back(makeRoundScene(world, *config, clips));
    parts->push_back(makeWorkshopScene(world, *config, clips));
    parts->push_back(makeOverlayScene(world, *config, clips));
    config->rejectUnknownFields();
    world.registerScene(0, [config, parts](World& w) {
        SceneContext ctx{w, *config};
        for (auto& p : *parts) p->build(ctx);
        handStagesToDirector(ctx);
    });
}

}  // namespace rs

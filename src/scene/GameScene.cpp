#include "scene/GameScene.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/GameController.h"
#include "core/Stage.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"
#include "scene/ScenePart.h"
#include "scene/designer/Config.h"
#include "scene/sounds/Clips.h"

namespace rs {

namespace {

// Each stage gets its row's camera, hint line and analytics number, in the row's turn.
void handStagesToDirector(SceneContext& ctx, const StageTable& table) {
    if (!ctx.director) return;
    for (const StageRow& row : table) {
        bool found = false;
        for (auto& [stageName, stage] : ctx.stages)
            if (stageName == row.name) {
                giveStageItsRow(table, row, *stage);
                ctx.director->stages.emplace_back(stage);
                found = true;
            }
        if (!found) logError("scene: no stage \"" + row.name + "\"");
    }
    for (auto& [stageName, stage] : ctx.stages)
        if (!findStage(table, stageName)) logError("scene: the stage \"" + stageName + "\" has no row in the round");
    ctx.director->finale = ctx.finale;
}

}  // namespace

void registerGameScene(World& world, const std::string& configPath, PendingClips* pendingClips,
                       const StageTable& stages) {
    registerGameScene(world, Config::load(configPath.empty() ? defaultConfigPath() : configPath), pendingClips, stages);
}

void registerGameScene(World& world, const Config& designerFile, PendingClips* pendingClips, const StageTable& stages) {
    auto config = std::make_shared<Config>(designerFile);
    const GameClips clips = makeGameClips(pendingClips);
    auto parts = std::make_shared<std::vector<std::unique_ptr<ScenePart>>>();
    parts->push_back(makeCoreScene(world, *config, clips, stages));
    std::vector<ScenePartMaker> made;
    for (const StageRow& row : stages) {
        if (!row.part || std::find(made.begin(), made.end(), row.part) != made.end()) continue;
        made.push_back(row.part);
        parts->push_back(row.part(world, *config, clips));
    }
    parts->push_back(makeRoundScene(world, *config, clips));
    parts->push_back(makeWorkshopScene(world, *config, clips));
    parts->push_back(makeOverlayScene(world, *config, clips));
    config->rejectUnknownFields();
    world.registerScene(0, [config, parts, &stages](World& w) {
        SceneContext ctx{w, *config};
        for (auto& p : *parts) p->build(ctx);
        handStagesToDirector(ctx, stages);
    });
}

}  // namespace rs

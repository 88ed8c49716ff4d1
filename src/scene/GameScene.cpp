/*
 * Turns a designer file and a stage table into ordered steps that make the clips and the scene
 * parts, then register scene 0. One shared holder carries config, clips and parts between the
 * steps, so they must run in order. When the scene loads, the parts build in turn on one
 * SceneContext, which the first build step makes and the last one drops after handing the stages
 * to the director.
 */
#include "scene/GameScene.h"

#include <algorithm>
#include <memory>
#include <optional>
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
        // The outer loop fixes the playing order: rows decide it, not the order in which parts
        // added their stages.
        for (auto& [stageName, stage] : ctx.stages)
            if (stageName == row.name) {
                giveStageItsRow(table, row, *stage);
                ctx.director->stages.emplace_back(stage);
                found = true;
            }
        if (!found) logError("scene: no stage \"" + row.name + "\"");
    }
    // A stage without a row is logged and never reaches the director.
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
    for (auto& step : gameSceneSteps(world, designerFile, pendingClips, stages)) step();
}

std::vector<std::function<void()>> gameSceneSteps(World& world, const Config& designerFile, PendingClips* pendingClips,
                                                  const StageTable& stages) {
    struct Making {
        std::shared_ptr<Config> config;
        GameClips clips;
        std::vector<std::unique_ptr<ScenePart>> parts;
    };
    auto making = std::make_shared<Making>();
    making->config = std::make_shared<Config>(designerFile);
    std::vector<std::function<void()>> steps;
    steps.emplace_back([making, pendingClips] { making->clips = makeGameClips(pendingClips); });
    steps.emplace_back([making, &world, &stages] {
        making->parts.push_back(makeCoreScene(world, *making->config, making->clips, stages));
    });
    std::vector<ScenePartMaker> made;
    for (const StageRow& row : stages) {
        // Several rows may share a maker, which must build its objects only once; rows without one
        // add no step.
        if (!row.part || std::find(made.begin(), made.end(), row.part) != made.end()) continue;
        made.push_back(row.part);
        steps.emplace_back([making, &world, part = row.part] {
            making->parts.push_back(part(world, *making->config, making->clips));
        });
    }
    // These follow the stages' parts, and the overlay comes last because it looks up stages that
    // earlier parts have added.
    for (auto part : {makeRoundScene, makeWorkshopScene, makeOverlayScene})
        steps.emplace_back(
            [making, &world, part] { making->parts.push_back(part(world, *making->config, making->clips)); });
    steps.emplace_back([making, &world, &stages] {
        // Has to wait until every part is constructed: a field that no part has read yet would
        // look unknown.
        making->config->rejectUnknownFields();
        // One build step a part, sharing what the parts hand each other.
        auto parts = std::make_shared<std::vector<std::unique_ptr<ScenePart>>>(std::move(making->parts));
        // Empty until the scene loads, as the context needs the world passed to the build step.
        // Step 0 fills it, so each load starts with a fresh one.
        auto ctx = std::make_shared<std::optional<SceneContext>>();
        World::SceneSteps build;
        for (size_t i = 0; i < parts->size(); ++i)
            build.emplace_back([config = making->config, parts, ctx, i](World& w) {
                if (i == 0) ctx->emplace(w, *config);
                (*parts)[i]->build(**ctx);
            });
        build.emplace_back([parts, ctx, &stages](World&) {
            handStagesToDirector(**ctx, stages);
            ctx->reset();
        });
        world.registerScene(0, std::move(build));
    });
    return steps;
}

}  // namespace rs

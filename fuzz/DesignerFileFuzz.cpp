// Any bytes as the designer file: every part reads its numbers from it, and the
// only way out is a ConfigError.
#include <cstdint>
#include <string>

#include "platform/scene/World.h"
#include "scene/GameScene.h"
#include "scene/ScenePart.h"
#include "scene/StageTable.h"
#include "scene/designer/Config.h"
#include "scene/sounds/Clips.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const rs::GameClips clips = rs::makeGameClips();
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const rs::Config config = rs::Config::fromText(text, "scene.json");
        rs::World world;
        rs::makeCoreScene(world, config, clips, rs::gameStages());
        rs::makeStage1Scene(world, config, clips);
        rs::makeStage2Scene(world, config, clips);
        rs::makeStage34Scene(world, config, clips);
        rs::makeRoundScene(world, config, clips);
        rs::makeWorkshopScene(world, config, clips);
        config.rejectUnknownFields();
    } catch (const rs::ConfigError&) {}
    return 0;
}

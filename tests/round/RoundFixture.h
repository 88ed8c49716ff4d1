#pragma once
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/AutoplayBot.h"
#include "platform/scene/World.h"
#include "platform/services/Analytics.h"
#include "platform/services/Haptics.h"
#include "platform/services/Json.h"
#include "platform/services/Prefs.h"
#include "scene/GameScene.h"
#include "scene/designer/Config.h"

namespace rs::test {

// The real scene 0 played by the autoplay bot in a headless world at 60 fps.
struct RoundFixture {
    MemoryPrefs prefs;
    MemoryAnalytics analytics;
    RecordingHaptics haptics;
    std::unique_ptr<World> world;
    std::unique_ptr<AutoplayBot> bot;
    std::string configPath;

    // level: the stored count before the round; stages: the round's table, which must outlive the fixture;
    // overlay: built as on a screen.
    explicit RoundFixture(int level, bool freeingStage, bool dragControl = false, uint64_t seed = 1,
                          bool withBot = true, const StageTable& stages = gameStages(), bool overlay = false) {
        prefs.set("sv", "{\"level\":" + std::to_string(level) + "}");
        std::ifstream in(defaultConfigPath());
        Json j = Json::parse(in);
        j["director"]["TEST_level_3"] = freeingStage;
        if (j.contains("stage2")) j["stage2"]["mechanicType"] = dragControl;
        // One file per process and fixture: tests run side by side.
        static std::atomic<int> made = 0;
        configPath = (std::filesystem::temp_directory_path() /
                      ("ringsmith-round-" + std::to_string(::getpid()) + "-" + std::to_string(made++) + ".json"))
                         .string();
        std::ofstream(configPath) << j.dump(2);
        Services s;
        s.prefs = &prefs;
        s.analytics = &analytics;
        s.haptics = &haptics;
        s.screenOverlay = overlay;
        world = std::make_unique<World>(s, seed);
        world->screen() = {540, 960};
        registerGameScene(*world, configPath, nullptr, stages);
        if (withBot) {
            bot = std::make_unique<AutoplayBot>(*world, "", stages);
            world->input().setSource(bot.get());
        }
        world->loadSceneNow(0);
    }
    ~RoundFixture() { std::filesystem::remove(configPath); }

    void tick(float dt = 1.0f / 60) { world->tick(dt); }
    void tap(Vec2 p = {270, 480}) {
        world->input().push({PointerEvent::Type::Down, p});
        world->input().push({PointerEvent::Type::Up, p});
    }
    // Runs frames until pred() holds; false when the cap is reached first.
    bool runUntil(const std::function<bool()>& pred, int frameCap = 60 * 60, float dt = 1.0f / 60) {
        for (int i = 0; i < frameCap; ++i) {
            if (pred()) return true;
            world->tick(dt);
        }
        return pred();
    }

    // Runs frames until the scene has been reloaded `rounds` times or the cap is hit.
    int playRounds(int rounds, int frameCap, const std::function<void()>& everyFrame = {}) {
        int frames = 0;
        const int target = world->sceneLoads() + rounds;
        while (world->sceneLoads() < target && frames < frameCap) {
            world->tick(1.0f / 60);
            ++frames;
            if (everyFrame) everyFrame();
        }
        return frames;
    }
};

}  // namespace rs::test

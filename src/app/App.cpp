#include "app/App.h"

#include <filesystem>

#include "app/AutoplayBot.h"
#include "app/DataDir.h"
#include "app/RoundStats.h"
#include "platform/audio/AudioDevice.h"
#include "platform/input/InputScript.h"
#include "platform/input/StrayInput.h"
#include "platform/services/Analytics.h"
#include "platform/services/Haptics.h"
#include "platform/services/Log.h"
#include "platform/services/Prefs.h"
#include "scene/GameScene.h"

namespace rs {

App::App(const Options& o, Services overrides) : options_(o) {
    const std::string dir = o.dataDir.empty() ? defaultDataDir() : o.dataDir;
    Services s = overrides;
    if (dir.empty()) {
        // The world keeps prefs and analytics in memory then.
        if (!s.prefs)
            logWarning("no data directory: HOME and XDG_DATA_HOME are unset or relative; progress is not saved this "
                       "run (--data-dir DIR keeps it)");
    } else {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
    }
    if (!s.prefs && !dir.empty()) {
        prefs_ = std::make_unique<FilePrefs>(dir + "/prefs.json");
        s.prefs = prefs_.get();
    }
    if (!s.analytics && !dir.empty()) {
        analytics_ = std::make_unique<JsonLinesAnalytics>(dir + "/analytics.jsonl");
        s.analytics = analytics_.get();
    }
    if (!s.haptics) {
        haptics_ = std::make_unique<NullHaptics>();
        s.haptics = haptics_.get();
    }
    if (!s.audio) {
        audio_ = std::make_unique<NullAudioDevice>();
        s.audio = audio_.get();
    }
    world_ = std::make_unique<World>(s, o.seed);
    world_->screen() = {o.screenWidth, o.screenHeight};
    if (!o.input.empty()) {
        try {
            script_ = std::make_unique<ScriptInput>(ScriptInput::fromFile(o.input));
        } catch (const InputScriptError& e) {
            throw UsageError(e.what());
        }
        world_->input().setSource(script_.get());
    }
    if (o.autoplay) {
        bot_ = std::make_unique<AutoplayBot>(*world_, o.skipTo);
        world_->input().setSource(bot_.get());
    }
    if (o.strayInput) {
        stray_ = std::make_unique<StrayInput>(o.seed, o.screenWidth, o.screenHeight);
        stray_->setInner(world_->input().source());
        world_->input().setSource(stray_.get());
    }
    if (!o.record.empty()) {
        recorder_ = std::make_unique<InputRecorder>(o.record);
        if (!recorder_->ok()) throw UsageError("cannot write the record file " + o.record);
        world_->input().setObserver(recorder_.get());
    }
    try {
        registerGameScene(*world_, o.config);
    } catch (const ConfigError& e) {
        throw UsageError(e.what());
    }
    world_->loadSceneNow(0);
}

App::~App() {
    world_.reset();
}

void App::setPlayerInput(InputSource* source) {
    if (bot_) bot_->setPlayerInput(source);
    else if (script_) return;
    else if (stray_) stray_->setInner(source);
    else world_->input().setSource(source);
}

int App::completedRounds() const { return world_->sceneLoads() - 1; }

bool App::finished() const {
    if (options_.frames && framesRun_ >= options_.frames) return true;
    if (options_.rounds && completedRounds() >= options_.rounds) return true;
    return false;
}

bool App::frame(float realDt) {
    if (finished()) return false;
    if (realDt > 1.0f / 3.0f) realDt = 1.0f / 3.0f;
    if (realDt < 0) realDt = 0;
    // Up to the hand-over the bot plays at four times the speed, for designers.
    const int ticks = bot_ && !options_.skipTo.empty() && !bot_->handedOver() ? 4 : 1;
    for (int i = 0; i < ticks && !finished(); ++i) {
        world_->tick(realDt);
        ++framesRun_;
    }
    return !finished();
}

int runHeadless(const Options& o) {
    if (!o.frames && !o.rounds && o.input.empty())
        logWarning("headless run without --frames or --rounds: it runs until stopped");
    App app(o);
    const float dt = o.frameTime();
    if (!o.stats) {
        while (app.frame(dt)) {
        }
        return 0;
    }
    RoundStats stats(app, dt);
    bool more = true;
    while (more) {
        more = app.frame(dt);
        stats.afterFrame();
    }
    stats.atEnd();
    return 0;
}

}  // namespace rs

#include "app/App.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/AutoplayBot.h"
#include "app/DataDir.h"
#include "app/RoundStats.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/PendingClips.h"
#include "platform/input/InputScript.h"
#include "platform/input/StrayInput.h"
#include "platform/render/Text.h"
#include "platform/services/Analytics.h"
#include "platform/services/FileIo.h"
#include "platform/services/Haptics.h"
#include "platform/services/Log.h"
#include "platform/services/Prefs.h"
#include "scene/Config.h"
#include "scene/GameScene.h"

namespace rs {

App::App(const Options& o, Services overrides, const Config* designerFile)
    : options_(o),
      designerFilePath_(designerFile       ? designerFile->path()
                        : o.config.empty() ? defaultConfigPath()
                                           : o.config) {
    const std::string dir = o.dataDir.empty() ? defaultDataDir() : o.dataDir;
    Services s = overrides;
    s.reducedMotion = s.reducedMotion || o.reducedMotion;
    if (dir.empty()) {
        // The world keeps prefs and analytics in memory then.
        if (!s.prefs)
            logWarning(
                "no data directory: HOME and XDG_DATA_HOME are unset or relative; progress is not saved this "
                "run (--data-dir DIR keeps it)");
    } else {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (!s.prefs) {
            prefs_ = std::make_unique<FilePrefs>(dir + "/prefs.json");
            s.prefs = prefs_.get();
        }
        if (!s.analytics) {
            analytics_ = std::make_unique<JsonLinesAnalytics>(dir + "/analytics.jsonl");
            s.analytics = analytics_.get();
        }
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
    if (!o.analyticsUrl.empty()) {
        const std::string hash = !o.designerFileHash.empty()
                                     ? o.designerFileHash
                                     : designerFileHash(readRegularFile(designerFilePath_).text);
        uplink_ = openAnalyticsUplink({o.analyticsUrl, dir, hash});
        world_->analytics().setUplink(uplink_.get());
    }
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
        if (designerFile)
            registerGameScene(*world_, *designerFile, &pendingClips_);
        else
            registerGameScene(*world_, designerFilePath_, &pendingClips_);
    } catch (const ConfigError& e) {
        throw UsageError(e.what());
    }
    world_->loadSceneNow(0);
}

App::~App() { world_.reset(); }

void App::setPlayerInput(InputSource* source) {
    playerInput_ = source;
    if (bot_)
        bot_->setPlayerInput(source);
    else if (script_)
        return;
    else if (stray_)
        stray_->setInner(source);
    else
        world_->input().setSource(source);
}

int App::completedRounds() const { return world_->sceneLoads() - 1 - restarts_; }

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
    const int ticks = bot_ && bot_->catchingUp() ? 4 : 1;
    for (int i = 0; i < ticks && !finished(); ++i) {
        const int loadsBefore = world_->sceneLoads();
        world_->tick(realDt);
        ++framesRun_;
        if (!options_.watch) continue;
        // A round ended and the next began: a restart from here starts it afresh.
        if (world_->sceneLoads() != loadsBefore) stageInPlay_ = AutoplayBot::Stage::None;
        // On the bot's way back the stage to return to stays the one it heads for.
        const AutoplayBot::Stage now = AutoplayBot::stageOf(*world_);
        if (now != AutoplayBot::Stage::None && !(bot_ && bot_->catchingUp())) stageInPlay_ = now;
    }
    // The sounds are made over the frames after the first, a step a frame:
    // no frame waits for a whole sound.
    if (framesRun_ > 1) pendingClips_.makeStep(&world_->audio());
    showDesignerFileProblem();
    return !finished();
}

void App::reloadDesignerFile() {
    try {
        const Config fresh = Config::load(designerFilePath_);
        {
            // Checked on a world of its own first: a file broken halfway must
            // not leave the round in play with half of its numbers replaced.
            World trial;
            trial.screen() = world_->screen();
            registerGameScene(trial, fresh);
        }
        // The old objects go while the builders and templates they came from still exist.
        world_->unloadScene();
        registerGameScene(*world_, fresh, &pendingClips_);
    } catch (const ConfigError& e) {
        designerFileProblem_ = e.what();
        std::fprintf(stderr, "config: %s (playing on with the previous numbers)\n", e.what());
        showDesignerFileProblem();
        return;
    }
    designerFileProblem_.clear();
    showDesignerFileProblem();
    if (uplink_) uplink_->setDesignerFile(designerFileHash(readRegularFile(designerFilePath_).text));
    restartRoundAt(stageInPlay_);
    std::fprintf(stderr, "config: reloaded %s\n", designerFilePath_.c_str());
}

void App::restartRoundAt(AutoplayBot::Stage stage) {
    using Stage = AutoplayBot::Stage;
    Input& input = world_->input();
    // The finger of the old round is let go, so the new one starts untouched.
    if (input.pointerHeld()) input.push({PointerEvent::Type::Up, input.pointerPosition()});
    world_->loadSceneNow(0);
    world_->time().setTimeScale(1);  // the pour's taps may have sped it up
    ++restarts_;
    // The bot plays fast up to the stage that was in play (or --skip-to's, if
    // not reached yet) and hands over there; a round the bot plays all through
    // it keeps playing.
    const bool botPlaysAll = options_.autoplay && options_.skipTo.empty();
    const Stage target = std::max(stage, AutoplayBot::stageNamed(options_.skipTo));
    const bool catchUp = target > Stage::Smashing;
    if (catchUp || options_.autoplay) {
        bot_ = std::make_unique<AutoplayBot>(*world_, catchUp ? target : Stage::None, botPlaysAll);
        bot_->setPlayerInput(playerInput_);
    } else {
        bot_.reset();
    }
    InputSource* top = bot_ ? static_cast<InputSource*>(bot_.get()) : playerInput_;
    if (stray_)
        stray_->setInner(top);
    else
        world_->input().setSource(top);
    stageInPlay_ = stage;
}

// The message stays on screen across round restarts until the file is good.
void App::showDesignerFileProblem() {
    if (designerFileProblem_.empty()) {
        if (problemNotice_) world_->destroy(*problemNotice_);
        problemNotice_ = {};
        return;
    }
    if (!problemNotice_) {
        GameObject& notice = world_->createObject("DesignerFileProblem");
        Text& t = notice.addComponent<Text>();
        t.anchor = {0.5f, 0.94f};
        t.heightFraction = 0.022f;
        t.maxWidthFraction = 0.94f;
        t.color = {1.0f, 0.55f, 0.45f, 1};
        t.outline = {0, 0, 0, 0.9f};
        problemNotice_ = notice;
    }
    Text* t = problemNotice_->getComponent<Text>();
    if (t->text != designerFileProblem_) t->text = designerFileProblem_;
}

int runHeadless(const Options& o) {
    if (!o.frames && !o.rounds && o.input.empty())
        logWarning("headless run without --frames or --rounds: it runs until stopped");
    App app(o);
    const float dt = o.frameTime();
    if (!o.stats) {
        while (app.frame(dt)) {}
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

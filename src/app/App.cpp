#include "app/App.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/AutoplayBot.h"
#include "app/DataDir.h"
#include "app/RoundStats.h"
#include "app/Showcase.h"
#include "overlay/ShowcaseButton.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/PendingClips.h"
#include "platform/input/InputScript.h"
#include "platform/input/StrayInput.h"
#include "platform/render/Text.h"
#include "platform/scene/Instance.h"
#include "platform/services/Analytics.h"
#include "platform/services/FileIo.h"
#include "platform/services/Haptics.h"
#include "platform/services/Log.h"
#include "platform/services/Prefs.h"
#include "scene/GameScene.h"
#include "scene/designer/Config.h"

namespace rs {

App::App(const Options& o, Services overrides, const Config* designerFile)
    : App(StepByStep{}, o, overrides, designerFile) {
    while (buildStep()) {}
}

App::App(StepByStep, const Options& o, Services overrides, const Config* designerFile)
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
    } else if (std::error_code ec; !std::filesystem::create_directories(dir, ec) && ec) {
        if (!s.prefs)
            logWarning("cannot make the data folder " + dir + " (" + ec.message() +
                       "); progress is not saved this run (--data-dir DIR keeps it elsewhere)");
    } else {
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
    if (designerFile) {
        for (auto& step : gameSceneSteps(*world_, *designerFile, &pendingClips_)) buildSteps_.push_back(step);
    } else {
        buildSteps_.emplace_back([this] {
            const auto steps = gameSceneSteps(*world_, Config::load(designerFilePath_), &pendingClips_);
            buildSteps_.insert(buildSteps_.begin(), steps.begin(), steps.end());
        });
    }
    buildSteps_.emplace_back([this] { loadSceneStep(); });
}

bool App::buildStep() {
    if (buildSteps_.empty()) return false;
    const std::function<void()> step = std::move(buildSteps_.front());
    buildSteps_.pop_front();
    try {
        step();
    } catch (const ConfigError& e) {
        buildSteps_.clear();
        throw UsageError(e.what());
    }
    return !buildSteps_.empty();
}

void App::loadSceneStep() {
    if (world_->loadSceneStep(0)) buildSteps_.emplace_front([this] { loadSceneStep(); });
}

App::~App() {
    showcase_.reset();
    world_.reset();
}

void App::setRenderCallback(std::function<void(World&)> render) {
    render_ = std::move(render);
    world_->setRenderCallback(render_);
}

bool App::showcaseOpen() const { return showcase_ && showcase_->isOpen(); }

// The button asks; the showcase opens only for a player who can close it
// again (a script or the bot alone has no one to).
void App::openShowcaseIfAsked() {
    ShowcaseButton* button = instanceOf<ShowcaseButton>(*world_);
    if (!button || !button->takeRequest() || !playerInput_) return;
    if (!showcase_) showcase_ = std::make_unique<Showcase>();
    world_->audio().setPaused(true);
    showcase_->open(button->looks, button->ringsMade(), world_->screen(), playerInput_, render_,
                    world_->reducedMotion());
}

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
    const auto longest = static_cast<float>(Options::kLongestFrame);
    if (realDt > longest) realDt = longest;
    if (realDt < 0) realDt = 0;
    if (showcaseOpen()) {
        // The round stands still under the showcase.
        showcase_->frame(realDt, world_->screen());
        ++framesRun_;
        if (!showcaseOpen()) world_->audio().setPaused(false);
        return !finished();
    }
    // Up to the hand-over the bot plays at four times the speed, for designers.
    const int ticks = bot_ && bot_->catchingUp() ? 4 : 1;
    for (int i = 0; i < ticks && !finished(); ++i) {
        const int loadsBefore = world_->sceneLoads();
        world_->tick(realDt);
        ++framesRun_;
        if (!options_.watch) continue;
        // A round ended and the next began: a restart from here starts it afresh.
        if (world_->sceneLoads() != loadsBefore) stageInPlay_ = nullptr;
        // On the bot's way back the stage to return to stays the one it heads for.
        const StageRow* now = AutoplayBot::stageOf(*world_);
        if (now && !(bot_ && bot_->catchingUp())) stageInPlay_ = now;
    }
    openShowcaseIfAsked();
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

void App::restartRoundAt(const StageRow* stage) {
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
    const StageTable& stages = gameStages();
    const int target = std::max(stageIndex(stages, stage), stageIndex(stages, findStage(stages, options_.skipTo)));
    const bool catchUp = target > 0;
    if (catchUp || options_.autoplay) {
        bot_ = std::make_unique<AutoplayBot>(*world_, catchUp ? &stages[target] : nullptr, botPlaysAll);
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

int App::endStatus() const {
    if (!recorder_ || !recorder_->failed()) return 0;
    logError("the record file " + options_.record + " is incomplete: some lines could not be written");
    return 1;
}

int runHeadless(const Options& o) {
    if (!o.frames && !o.rounds && o.input.empty())
        logWarning("headless run without --frames or --rounds: it runs until stopped");
    App app(o);
    const float dt = o.frameTime();
    if (!o.stats) {
        while (app.frame(dt)) {}
        return app.endStatus();
    }
    RoundStats stats(app, dt);
    bool more = true;
    while (more) {
        more = app.frame(dt);
        stats.afterFrame();
    }
    stats.atEnd();
    return app.endStatus();
}

}  // namespace rs

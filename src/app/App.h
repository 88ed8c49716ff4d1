#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "app/AutoplayBot.h"
#include "app/Options.h"
#include "platform/audio/PendingClips.h"
#include "platform/scene/Ref.h"
#include "platform/scene/World.h"

namespace rs {

class AudioDevice;
class Analytics;
class AnalyticsUplink;
class Config;
class Haptics;
class InputRecorder;
class InputSource;
class Prefs;
class Showcase;
class StrayInput;

// The game with its services, as every loop (headless, window, browser) runs it.
class App {
public:
    // Throws UsageError for unusable flags and files (exit status 2).
    // Backends the loop provides (sound, haptics, prefs) may be passed in;
    // designerFile, when given, is used in place of reading options.config.
    explicit App(const Options& options, Services overrides = {}, const Config* designerFile = nullptr);
    // The same game, left to be built by buildStep (a browser's start: no step
    // holds a frame up for long). The designer file is copied.
    struct StepByStep {};
    App(StepByStep, const Options& options, Services overrides = {}, const Config* designerFile = nullptr);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Builds the next part of the game: its scene's numbers, meshes and clips,
    // then its objects, part by part. False once it is built. Throws UsageError
    // as the constructor does. No frame runs before it is built.
    bool buildStep();
    bool built() const { return buildSteps_.empty(); }

    World& world() { return *world_; }
    const Options& options() const { return options_; }

    // One frame of real time dt (clamped to Options::kLongestFrame). False once the run is over.
    bool frame(float realDt);
    int completedRounds() const;
    uint64_t framesRun() const { return framesRun_; }
    bool finished() const;
    // Makes every sound not made yet. Left alone, they are made a step a frame
    // after the first (the browser's first frame waits for nothing); a loop
    // that builds the game while its window opens makes them there instead,
    // so no early frame carries one.
    void makeSounds() { pendingClips_.makeAll(&world_->audio()); }
    // The loop's own pointer source (window, touch). With --autoplay the bot
    // plays and passes this through once it hands over.
    void setPlayerInput(InputSource* source);
    AutoplayBot* bot() { return bot_.get(); }
    // How the loop draws a world: the round's, and the showcase's while it is open.
    void setRenderCallback(std::function<void(World&)> render);
    // The rings kept, over the paused round (window and browser only).
    bool showcaseOpen() const;
    Showcase* showcase() { return showcase_.get(); }
    // The exit status of a run that got to its end: 1, with one line on
    // stderr, when what it was asked to write (--record) was not all written.
    int endStatus() const;
    // The sender to --analytics-url's collector; null without one.
    AnalyticsUplink* analyticsUplink() { return uplink_.get(); }

    // The designer file in use: --config, else assets/scene.json.
    const std::string& designerFilePath() const { return designerFilePath_; }
    // Reads the designer file again. Good: the round restarts with it at the
    // stage it was in ("config: reloaded FILE" on stderr). Broken: play goes on
    // with the numbers in use, and the message stays on screen until a good file.
    void reloadDesignerFile();
    // The message of the broken designer file, empty while it is good.
    const std::string& designerFileProblem() const { return designerFileProblem_; }

private:
    void restartRoundAt(const StageRow* stage);
    void loadSceneStep();
    void openShowcaseIfAsked();
    void showDesignerFileProblem();

    Options options_;
    std::string designerFilePath_;
    std::string designerFileProblem_;
    Ref<GameObject> problemNotice_;
    const StageRow* stageInPlay_ = nullptr;
    InputSource* playerInput_ = nullptr;
    int restarts_ = 0;  // scene loads that did not end a round
    std::unique_ptr<Prefs> prefs_;
    std::unique_ptr<Analytics> analytics_;
    std::unique_ptr<AnalyticsUplink> uplink_;  // outlives the world that posts to it
    std::unique_ptr<Haptics> haptics_;
    std::unique_ptr<AudioDevice> audio_;
    std::unique_ptr<InputSource> script_;
    std::unique_ptr<InputRecorder> recorder_;
    std::unique_ptr<AutoplayBot> bot_;
    std::unique_ptr<StrayInput> stray_;
    PendingClips pendingClips_;
    std::unique_ptr<World> world_;
    std::unique_ptr<Showcase> showcase_;
    std::deque<std::function<void()>> buildSteps_;
    std::function<void(World&)> render_;
    uint64_t framesRun_ = 0;
};

// Runs without a window at a fixed frame time until --frames or --rounds.
int runHeadless(const Options& options);

}  // namespace rs

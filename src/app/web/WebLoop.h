#pragma once
#include <memory>
#include <optional>
#include <string>

#include "app/DrawScale.h"
#include "app/PageOptions.h"
#include "app/web/WebHaptics.h"
#include "app/web/WebInput.h"
#include "app/web/WebPrefs.h"
#include "app/web/WebTouchLog.h"
#include "scene/designer/Config.h"

struct EmscriptenVisibilityChangeEvent;

namespace rs {

class App;
class LateAudioDevice;
class GlRenderer;
class ScaledTarget;
class WarmUpDraw;

// The game in a browser page: a WebGL2 context on the page's canvas, touch and
// mouse, local storage, vibration and Web Audio, and one App::frame per
// animation frame of the browser.
class WebLoop {
public:
    // Throws std::runtime_error when there is no WebGL2. The game is built in
    // the frames after the first, which shows the page's black at once; a bad
    // scene file then shows its message on the page. designerFile, when
    // given, is a playtest link's in place of the built-in one (copied).
    WebLoop(const char* canvasSelector, const PageOptions& page, const Config* designerFile = nullptr);
    ~WebLoop();
    WebLoop(const WebLoop&) = delete;
    WebLoop& operator=(const WebLoop&) = delete;

    // One browser frame; the page calls it through the main loop.
    void frame();
    static void frameOf(void* loop) { static_cast<WebLoop*>(loop)->frame(); }

private:
    // What the frames before the game's first do, in this order.
    enum class Start {
        Black,      // the first frames: the page's own black, drawn at once
        Services,   // storage, touch, sound; the shaders are asked for
        Game,       // the game's services and world
        Building,   // its scene and the shaders, a slice a frame
        WarmingUp,  // the built scene drawn once off screen, which the driver waits for
        Playing,
    };
    static int onVisibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);
    static int onContextLost(int type, const void* e, void* self);
    static int onContextRestored(int type, const void* e, void* self);
    static void onPress(void* self);
    // Reads the canvas' CSS size and place: at the start and after the page
    // says its layout changed (resize, turn), as each read lays the page out.
    void readLayout();
    // Sizes the drawing buffer to the CSS size at the draw scale, and takes
    // whether frames are multisampled from it.
    void fitCanvas();
    void keepStarting();
    void makeServices();
    void makeGame();
    bool buildSlice();  // true once the game and the shaders are ready
    void play();
    void failToStart(const std::string& message);
    void setHidden(bool hidden);
    void applyPause();

    const char* canvas_;
    int context_ = 0;
    int width_ = 0, height_ = 0;
    bool multisampled_ = false;  // this frame's, as fitCanvas takes it from the draw scale
    double cssWidth_ = 0, cssHeight_ = 0;
    double cssLeft_ = 0, cssTop_ = 0;
    bool layoutStale_ = true;
    double lastMs_ = -1;
    bool hidden_ = false;
    bool heldByPage_ = false;  // see pageHoldsGame
    bool paused_ = false;      // hidden or held
    double deviceRatio_;
    DrawScale drawScale_;
    bool lost_ = false;        // the WebGL context is gone, until the browser gives it back
    const bool timesOneStep_;  // the benchmark: every frame advances the game 1/60 s
    PageOptions page_;
    std::optional<Config> designerFile_;  // a playtest link's
    Start start_ = Start::Black;
    int blackFrames_ = 0;
    // The page's drawing buffers are made in the first frames it is shown,
    // each a phone's frame or more: black frames take that, not the game's.
    static constexpr int kBlackFrames = 3;
    std::unique_ptr<WarmUpDraw> warmUp_;
    // A start's slice: with its last piece (the largest takes a phone at a
    // quarter of this machine's speed about 30 ms) a frame stays under 50 ms.
    static constexpr double kStartSliceMs = 6;
    std::unique_ptr<WebPrefs> prefs_;
    WebHaptics haptics_;
    std::unique_ptr<WebInput> input_;
    double drawMs_ = 0;  // the drawing's time in this frame
    WebTouchLog touchLog_;
    std::unique_ptr<LateAudioDevice> audio_;  // opened at the first touch
    std::unique_ptr<ScaledTarget> target_;    // made with the context
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<App> app_;
};

}  // namespace rs

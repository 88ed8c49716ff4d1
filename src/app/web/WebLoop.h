#pragma once
#include <memory>

#include "app/DrawScale.h"
#include "app/PageOptions.h"
#include "app/web/WebHaptics.h"
#include "app/web/WebInput.h"
#include "app/web/WebPrefs.h"
#include "app/web/WebTouchLog.h"

struct EmscriptenVisibilityChangeEvent;

namespace rs {

class App;
class Config;
class LateAudioDevice;
class GlRenderer;
class ScaledTarget;

// The game in a browser page: a WebGL2 context on the page's canvas, touch and
// mouse, local storage, vibration and Web Audio, and one App::frame per
// animation frame of the browser.
class WebLoop {
public:
    // Throws std::runtime_error when there is no WebGL2, UsageError for a bad scene file.
    // designerFile, when given, is a playtest link's in place of the built-in one.
    WebLoop(const char* canvasSelector, const PageOptions& page, const Config* designerFile = nullptr);
    ~WebLoop();
    WebLoop(const WebLoop&) = delete;
    WebLoop& operator=(const WebLoop&) = delete;

    // One browser frame; the page calls it through the main loop.
    void frame();
    static void frameOf(void* loop) { static_cast<WebLoop*>(loop)->frame(); }

private:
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
    bool lost_ = false;  // the WebGL context is gone, until the browser gives it back
    WebPrefs prefs_;
    WebHaptics haptics_;
    WebInput input_;
    const bool timesOneStep_;  // the benchmark: every frame advances the game 1/60 s
    WebTouchLog touchLog_;
    std::unique_ptr<LateAudioDevice> audio_;  // opened at the first touch
    std::unique_ptr<ScaledTarget> target_;    // made with the context
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<App> app_;
};

}  // namespace rs

#include "app/web/WebLoop.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/App.h"
#include "app/AutoplayBot.h"
#include "app/web/WebAudio.h"
#include "app/web/WebPageMessage.h"
#include "platform/audio/openal/OpenALDevice.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/services/Log.h"

namespace rs {
namespace {

// What the page (its loader, the browser test) can read of the running game.
// clang-format off
EM_JS(void, reportFrames, (double frames, int rounds), {
    Module['ringsmithFrames'] = frames;
    Module['ringsmithRounds'] = rounds;
});
// clang-format on
// The game's own time of a frame (the world's tick without drawing) and the
// stage it began in, kept only when the page asks for them with an array (the
// benchmark does).
// clang-format off
EM_JS(void, reportGameTime, (double ms, const char* stage), {
    if (!Module['ringsmithGameTimes']) return;
    Module['ringsmithGameTimes'].push(ms);
    (Module['ringsmithGameStages'] = Module['ringsmithGameStages'] || []).push(UTF8ToString(stage));
});
EM_JS(int, gameTimesWanted, (), { return Array.isArray(Module['ringsmithGameTimes']) ? 1 : 0; });
EM_JS(void, reportScreen, (int width, int height, double scale), {
    var screen = {width: width, height: height, scale: scale};
    Module['ringsmithScreen'] = screen;
    (Module['ringsmithScreenLog'] = Module['ringsmithScreenLog'] || []).push(screen);  // one entry a change
});
// clang-format on

// The page holds the game (a landscape phone, the game open in another tab)
// by setting Module.ringsmithHold; the game then stands still as when hidden.
// clang-format off
EM_JS(int, pageHoldsGame, (), { return Module['ringsmithHold'] ? 1 : 0; });

EM_JS(void, canvasOrigin, (const char* selector, double* left, double* top), {
    var c = document.querySelector(UTF8ToString(selector));
    var r = c ? c.getBoundingClientRect() : {left: 0, top: 0};
    HEAPF64[left >> 3] = r.left;
    HEAPF64[top >> 3] = r.top;
});
// clang-format on

}  // namespace

WebLoop::WebLoop(const char* canvasSelector, const PageOptions& page, const Config* designerFile)
    : canvas_(canvasSelector),
      deviceRatio_(emscripten_get_device_pixel_ratio()),
      drawScale_(deviceRatio_),
      prefs_(page.playtest ? WebPrefs::kPlaytestPrefix : WebPrefs::kPrefix),
      input_(canvasSelector),
      timesOneStep_(gameTimesWanted() != 0) {
    // The page has usually made this context already, with these attributes:
    // keep the two alike.
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = false;
    attrs.depth = true;
    attrs.stencil = false;
    // At two or more device pixels per CSS pixel edges are sharp already;
    // multisampling there only costs a phone's fill rate.
    attrs.antialias = emscripten_get_device_pixel_ratio() < 2;
    attrs.preserveDrawingBuffer = false;
    attrs.failIfMajorPerformanceCaveat = false;
    context_ = emscripten_webgl_create_context(canvas_, &attrs);
    if (context_ <= 0) throw std::runtime_error("this browser has no WebGL2");
    emscripten_webgl_make_context_current(context_);
    emscripten_set_webglcontextlost_callback(canvas_, this, true, &WebLoop::onContextLost);
    emscripten_set_visibilitychange_callback(this, true, &WebLoop::onVisibility);

    fitCanvas();
    renderer_ = std::make_unique<GlRenderer>();
    audio_ = openAudioDevice();
    keepWebAudioRunning();

    Options o = page.options;
    o.dataDir = "/data";  // analytics lines stay in the page's memory
    o.screenWidth = width_;
    o.screenHeight = height_;
    Services s;
    s.prefs = &prefs_;
    s.haptics = &haptics_;
    s.audio = audio_.get();
    app_ = std::make_unique<App>(o, s, designerFile);
    World& w = app_->world();
    app_->setPlayerInput(&input_);
    if (WebTouchLog::wanted()) w.input().setObserver(&touchLog_);
    w.setRenderCallback([this](World& world) {
        const double start = emscripten_get_now();
        glViewport(0, 0, width_, height_);
        renderer_->render(world);
        drawMs_ += emscripten_get_now() - start;
    });
}

WebLoop::~WebLoop() {
    emscripten_set_visibilitychange_callback(nullptr, true, nullptr);
    emscripten_set_webglcontextlost_callback(canvas_, nullptr, true, nullptr);
    app_.reset();
    renderer_.reset();
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

void WebLoop::fitCanvas() {
    // The stylesheet sizes the canvas; the drawing buffer follows at the
    // draw scale, so the picture is as sharp as the frame rate allows.
    const double ratio = emscripten_get_device_pixel_ratio();
    if (ratio != deviceRatio_) {
        deviceRatio_ = ratio;
        drawScale_.setDeviceRatio(ratio);
    }
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(canvas_, &cssW, &cssH);
    // The screen turned under the finger: the touch it was part of is over,
    // whether or not the browser says so. (A bar that comes and goes changes
    // only the height; the draw scale only the drawing size.)
    if (cssWidth_ > 0 && cssW != cssWidth_) input_.cancelIfHeld();
    cssWidth_ = cssW;
    const double scale = drawScale_.scale();
    const int w = std::max(1, static_cast<int>(std::lround(cssW * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(cssH * scale)));
    if (w != width_ || h != height_) {
        emscripten_set_canvas_element_size(canvas_, w, h);
        width_ = w;
        height_ = h;
        reportScreen(w, h, scale);
    }
    double left = 0, top = 0;
    canvasOrigin(canvas_, &left, &top);
    input_.setLayout(left, top, cssW > 0 ? static_cast<float>(w / cssW) : 1.0f, h);
}

void WebLoop::frame() {
    const bool held = pageHoldsGame() != 0;
    if (held != heldByPage_) {
        heldByPage_ = held;
        applyPause();
    }
    if (paused_ || lost_) return;
    const double now = emscripten_get_now();
    // The benchmark times one phone frame's worth of game: without a GPU the
    // drawing is slow, and real time would make each tick catch up several steps.
    const float dt = lastMs_ < 0 || timesOneStep_ ? 1.0f / 60.0f : static_cast<float>((now - lastMs_) / 1000.0);
    if (lastMs_ >= 0) drawScale_.frame((now - lastMs_) / 1000.0);
    lastMs_ = now;
    fitCanvas();
    app_->world().screen() = {width_, height_};
    drawMs_ = 0;
    const char* stage = timesOneStep_ ? AutoplayBot::stageName(AutoplayBot::stageOf(app_->world())) : "";
    const int loadsBefore = app_->world().sceneLoads();
    const double start = emscripten_get_now();
    if (!app_->frame(dt)) emscripten_cancel_main_loop();
    // A frame that built a scene is told apart from play, as the native bench does.
    if (app_->world().sceneLoads() != loadsBefore) stage = "scene load";
    if (timesOneStep_) reportGameTime(emscripten_get_now() - start - drawMs_, stage);
    reportFrames(static_cast<double>(app_->framesRun()), app_->completedRounds());
}

void WebLoop::setHidden(bool hidden) {
    hidden_ = hidden;
    applyPause();
}

void WebLoop::applyPause() {
    const bool paused = hidden_ || heldByPage_;
    if (paused == paused_) return;
    paused_ = paused;
    audio_->setPaused(paused || lost_);
    if (paused) input_.cancelIfHeld();
    // Time stands still while paused: the first frame back is an ordinary one.
    lastMs_ = -1;
}

int WebLoop::onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    static_cast<WebLoop*>(self)->setHidden(e->hidden != 0);
    return 0;
}

int WebLoop::onContextLost(int, const void*, void* self) {
    // The renderer's buffers and shaders are gone with the context.
    auto* loop = static_cast<WebLoop*>(self);
    loop->lost_ = true;
    loop->audio_->setPaused(true);
    showPageMessage("The graphics were reset by the browser. Reload the page to play on.");
    return 1;
}

}  // namespace rs

#include "app/web/WebLoop.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "app/App.h"
#include "app/AutoplayBot.h"
#include "app/web/WebAudio.h"
#include "app/web/WebPageMessage.h"
#include "platform/audio/LateAudioDevice.h"
#include "platform/audio/openal/OpenALDevice.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/ScaledTarget.h"
#include "platform/services/Log.h"

namespace rs {
namespace {

// What the page (its loader, the browser test) can read of the running game.
// clang-format off
EM_JS(void, reportFrames, (double frames, int rounds, int showcase), {
    Module['ringsmithFrames'] = frames;
    Module['ringsmithRounds'] = rounds;
    Module['ringsmithShowcase'] = showcase != 0;
});
// clang-format on
// The game's own time of a frame (the world's tick and its drawing) and the
// stage it began in, kept only when the page asks for them with an array (the
// benchmark does).
// clang-format off
EM_JS(void, reportGameTime, (double ms, const char* stage), {
    if (!Module['ringsmithGameTimes']) return;
    Module['ringsmithGameTimes'].push(ms);
    (Module['ringsmithGameStages'] = Module['ringsmithGameStages'] || []).push(UTF8ToString(stage));
});
EM_JS(int, gameTimesWanted, (), { return Array.isArray(Module['ringsmithGameTimes']) ? 1 : 0; });
EM_JS(void, reportScreen, (int width, int height, double scale, int multisampled), {
    var screen = {width: width, height: height, scale: scale, multisampled: !!multisampled};
    Module['ringsmithScreen'] = screen;
    (Module['ringsmithScreenLog'] = Module['ringsmithScreenLog'] || []).push(screen);  // one entry a change
});
// clang-format on

// The page holds the game (a landscape phone, the game open in another tab)
// by setting Module.ringsmithHold; the game then stands still as when hidden.
// clang-format off
EM_JS(int, pageHoldsGame, (), { return Module['ringsmithHold'] ? 1 : 0; });

// The page's layout is read only after it changed: a read makes the browser
// lay the page out, which a frame should not wait for.
EM_JS(void, watchLayout, (const char* selector), {
    var stale = function() { Module['ringsmithLayoutStale'] = true; };
    window.addEventListener('resize', stale);
    window.addEventListener('orientationchange', stale);
    var c = document.querySelector(UTF8ToString(selector));
    if (c && typeof ResizeObserver !== 'undefined') new ResizeObserver(stale).observe(c);
});
EM_JS(int, layoutChanged, (), {
    if (!Module['ringsmithLayoutStale']) return 0;
    Module['ringsmithLayoutStale'] = false;
    return 1;
});

// The collector the page was built for (RINGSMITH_ANALYTICS_URL at build time); "" for none. The caller frees it.
EM_JS(char*, builtInAnalyticsUrl, (), {
    var m = document.querySelector('meta[name=ringsmith-analytics]');
    var text = m && m.content.indexOf('@') < 0 ? m.content : '';
    var size = lengthBytesUTF8(text) + 1;
    var ptr = _malloc(size);
    stringToUTF8(text, ptr, size);
    return ptr;
});

EM_JS(void, canvasOrigin, (const char* selector, double* left, double* top), {
    var c = document.querySelector(UTF8ToString(selector));
    var r = c ? c.getBoundingClientRect() : {left: 0, top: 0};
    HEAPF64[left >> 3] = r.left;
    HEAPF64[top >> 3] = r.top;
});
// clang-format on

// A multisampled frame is drawn in a ScaledTarget, so that the canvas has only
// its colour to reallocate at a step of the draw scale; a frame without
// samples is drawn on the canvas, with the canvas' own depth.
std::unique_ptr<ScaledTarget> makeTarget(bool multisamples) {
    return std::make_unique<ScaledTarget>(multisamples ? 4 : 0, 0, GL_RGB8);  // the canvas has no alpha
}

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
    attrs.antialias = false;
    attrs.preserveDrawingBuffer = false;
    attrs.failIfMajorPerformanceCaveat = false;
    context_ = emscripten_webgl_create_context(canvas_, &attrs);
    if (context_ <= 0) throw std::runtime_error("this browser has no WebGL2");
    emscripten_webgl_make_context_current(context_);
    emscripten_set_webglcontextlost_callback(canvas_, this, true, &WebLoop::onContextLost);
    emscripten_set_webglcontextrestored_callback(canvas_, this, true, &WebLoop::onContextRestored);
    emscripten_set_visibilitychange_callback(this, true, &WebLoop::onVisibility);
    watchLayout(canvas_);

    fitCanvas();
    renderer_ = std::make_unique<GlRenderer>();
    // Opening the sound device takes a phone's frame or more, and the browser
    // lets it sound only from a touch: it opens with the first one.
    audio_ = std::make_unique<LateAudioDevice>([] { return openAudioDevice(); });
    input_.setOnPress(&WebLoop::onPress, this);
    keepWebAudioRunning();

    Options o = page.options;
    o.dataDir = "/data";  // analytics lines stay in the page's memory
    if (o.analyticsUrl.empty()) {
        char* raw = builtInAnalyticsUrl();
        o.analyticsUrl = raw;
        std::free(raw);
        const std::string problem = analyticsUrlProblem(o.analyticsUrl);
        if (!o.analyticsUrl.empty() && !problem.empty()) {
            logWarning("the page's analytics collector " + problem + "; events are not sent");
            o.analyticsUrl.clear();
        }
    }
    o.screenWidth = width_;
    o.screenHeight = height_;
    Services s;
    s.prefs = &prefs_;
    s.haptics = &haptics_;
    s.audio = audio_.get();
    s.screenOverlay = true;
    app_ = std::make_unique<App>(o, s, designerFile);
    World& w = app_->world();
    app_->setPlayerInput(&input_);
    if (WebTouchLog::wanted()) w.input().setObserver(&touchLog_);
    app_->setRenderCallback([this](World& world) {
        target_->begin(width_, height_, multisampled_);
        renderer_->render(world);
        target_->finish();
    });
}

WebLoop::~WebLoop() {
    input_.setOnPress(nullptr, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, true, nullptr);
    emscripten_set_webglcontextlost_callback(canvas_, nullptr, true, nullptr);
    emscripten_set_webglcontextrestored_callback(canvas_, nullptr, true, nullptr);
    app_.reset();
    renderer_.reset();
    target_.reset();
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

void WebLoop::readLayout() {
    layoutStale_ = false;
    // A new device ratio (a zoom, another screen) comes with a resize event.
    const double ratio = emscripten_get_device_pixel_ratio();
    if (ratio != deviceRatio_) {
        deviceRatio_ = ratio;
        drawScale_.setDeviceRatio(ratio);
    }
    const double lastWidth = cssWidth_;
    emscripten_get_element_css_size(canvas_, &cssWidth_, &cssHeight_);
    canvasOrigin(canvas_, &cssLeft_, &cssTop_);
    // The screen turned under the finger: the touch it was part of is over,
    // whether or not the browser says so. (A bar that comes and goes changes
    // only the height; the draw scale only the drawing size.)
    if (lastWidth > 0 && cssWidth_ != lastWidth) input_.cancelIfHeld();
}

void WebLoop::fitCanvas() {
    // The stylesheet sizes the canvas; the drawing buffer follows at the
    // draw scale, so the picture is as sharp as the frame rate allows.
    const bool reread = layoutStale_ || layoutChanged() != 0;
    if (reread) readLayout();
    if (!target_) target_ = makeTarget(drawScale_.multisamples());
    const auto pixels = [](double css, double scale) {
        return std::max(1, static_cast<int>(std::lround(css * scale)));
    };
    if (reread) target_->reserve(pixels(cssWidth_, drawScale_.ceiling()), pixels(cssHeight_, drawScale_.ceiling()));
    const double scale = drawScale_.scale();
    const int w = pixels(cssWidth_, scale), h = pixels(cssHeight_, scale);
    const bool resized = w != width_ || h != height_;
    if (resized) {
        emscripten_set_canvas_element_size(canvas_, w, h);
        width_ = w;
        height_ = h;
    }
    if (resized || drawScale_.multisampled() != multisampled_) {
        multisampled_ = drawScale_.multisampled();
        reportScreen(w, h, scale, multisampled_ ? 1 : 0);
    }
    if (resized || reread)
        input_.setLayout(cssLeft_, cssTop_, cssWidth_ > 0 ? static_cast<float>(w / cssWidth_) : 1.0f, h);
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
    const char* stage = timesOneStep_ ? AutoplayBot::stageName(AutoplayBot::stageOf(app_->world())) : "";
    const int loadsBefore = app_->world().sceneLoads();
    const double start = emscripten_get_now();
    if (!app_->frame(dt)) emscripten_cancel_main_loop();
    // A frame that built a scene is told apart from play, as the native bench does.
    if (app_->world().sceneLoads() != loadsBefore) stage = "scene load";
    if (timesOneStep_) reportGameTime(emscripten_get_now() - start, stage);
    reportFrames(static_cast<double>(app_->framesRun()), app_->completedRounds(), app_->showcaseOpen() ? 1 : 0);
}

void WebLoop::setHidden(bool hidden) {
    hidden_ = hidden;
    applyPause();
}

void WebLoop::applyPause() {
    const bool paused = hidden_ || heldByPage_;
    if (paused == paused_) return;
    paused_ = paused;
    audio_->setPaused(paused || lost_ || (app_ && app_->showcaseOpen()));  // the round's sounds wait under the showcase
    if (paused) input_.cancelIfHeld();
    // Time stands still while paused: the first frame back is an ordinary one.
    lastMs_ = -1;
}

int WebLoop::onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    static_cast<WebLoop*>(self)->setHidden(e->hidden != 0);
    return 0;
}

void WebLoop::onPress(void* self) { static_cast<WebLoop*>(self)->audio_->open(); }

int WebLoop::onContextLost(int, const void*, void* self) {
    // The renderer's buffers and shaders are gone with the context; the
    // round waits, paused, for the browser to give a new one (returning 1
    // asks it to).
    auto* loop = static_cast<WebLoop*>(self);
    loop->lost_ = true;
    loop->audio_->setPaused(true);
    loop->input_.cancelIfHeld();
    showPageMessage("The graphics were reset by the browser; getting them back...");
    return 1;
}

int WebLoop::onContextRestored(int, const void*, void* self) {
    auto* loop = static_cast<WebLoop*>(self);
    emscripten_webgl_make_context_current(loop->context_);
    // Everything on the GPU is made again; the game itself never stopped
    // being where it was.
    loop->renderer_.reset();
    loop->target_.reset();  // made again by the next frame's fitCanvas, with the layout read again
    loop->layoutStale_ = true;
    try {
        loop->renderer_ = std::make_unique<GlRenderer>();
    } catch (const std::exception& e) {
        showPageMessage(std::string("The graphics could not be made again (") + e.what() + "). Reload the page.");
        return 1;
    }
    loop->lost_ = false;
    loop->lastMs_ = -1;  // the time lost is not played
    loop->audio_->setPaused(loop->paused_);
    hidePageMessage();
    return 1;
}

}  // namespace rs

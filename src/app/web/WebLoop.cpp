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
#include "platform/render/gl/WarmUpDraw.h"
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
// The game's own time of a frame (the world's tick and its drawing), the
// drawing's part of it and the stage it began in, kept only when the page asks
// for them with an array (the benchmark does).
// clang-format off
EM_JS(void, reportGameTime, (double ms, double drawMs, const char* stage), {
    if (!Module['ringsmithGameTimes']) return;
    Module['ringsmithGameTimes'].push(ms);
    (Module['ringsmithDrawTimes'] = Module['ringsmithDrawTimes'] || []).push(drawMs);
    (Module['ringsmithGameStages'] = Module['ringsmithGameStages'] || []).push(UTF8ToString(stage));
});
// When the page first showed a frame of the game's (the benchmark reads it).
EM_JS(void, reportFirstFrame, (), {
    Module['ringsmithFirstFrameMs'] = performance.now();
    if (performance.mark) performance.mark('ringsmith-first-frame');
});
EM_JS(int, gameTimesWanted, (), { return Array.isArray(Module['ringsmithGameTimes']) ? 1 : 0; });
// The tick's benchmark compares the world's tick with the native one, whose
// sounds are made before the first frame: the page asks for the same.
EM_JS(int, soundsFirstWanted, (), { return Module['ringsmithSoundsFirst'] ? 1 : 0; });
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
      timesOneStep_(gameTimesWanted() != 0),
      page_(page) {
    if (designerFile) designerFile_.emplace(*designerFile);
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
    // Only the one extension the game uses: turning on every one the browser
    // has costs the first frame a call into it for each.
    attrs.enableExtensionsByDefault = false;
    context_ = emscripten_webgl_create_context(canvas_, &attrs);
    if (context_ <= 0) throw std::runtime_error("this browser has no WebGL2");
    emscripten_webgl_make_context_current(context_);
    emscripten_webgl_enable_extension(context_, "KHR_parallel_shader_compile");
    emscripten_set_webglcontextlost_callback(canvas_, this, true, &WebLoop::onContextLost);
    emscripten_set_webglcontextrestored_callback(canvas_, this, true, &WebLoop::onContextRestored);
    emscripten_set_visibilitychange_callback(this, true, &WebLoop::onVisibility);
    watchLayout(canvas_);
    fitCanvas();
}

WebLoop::~WebLoop() {
    if (input_) input_->setOnPress(nullptr, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, true, nullptr);
    emscripten_set_webglcontextlost_callback(canvas_, nullptr, true, nullptr);
    emscripten_set_webglcontextrestored_callback(canvas_, nullptr, true, nullptr);
    app_.reset();
    warmUp_.reset();
    renderer_.reset();
    target_.reset();
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

// Nothing that the first frame does not need runs before it; each frame
// after it takes one step, or a few milliseconds' worth of the game's build.
void WebLoop::keepStarting() {
    switch (start_) {
        case Start::Black:
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (++blackFrames_ == 1) reportFirstFrame();
            if (blackFrames_ == kBlackFrames) start_ = Start::Services;
            break;
        case Start::Services:
            makeServices();
            // The driver compiles them while the game is built.
            renderer_ = std::make_unique<GlRenderer>();
            start_ = Start::Game;
            break;
        case Start::Game:
            makeGame();
            start_ = Start::Building;
            break;
        case Start::Building:
            if (!buildSlice()) break;
            warmUp_ = std::make_unique<WarmUpDraw>(*renderer_, app_->world());
            start_ = Start::WarmingUp;
            break;
        case Start::WarmingUp:
            if (!warmUp_->done()) break;
            warmUp_.reset();
            play();
            break;
        case Start::Playing: break;
    }
}

void WebLoop::makeServices() {
    prefs_ = std::make_unique<WebPrefs>(page_.playtest ? WebPrefs::kPlaytestPrefix : WebPrefs::kPrefix);
    // Touches from here on wait for the game's first frame.
    input_ = std::make_unique<WebInput>(canvas_);
    input_->setLayout(cssLeft_, cssTop_, cssWidth_ > 0 ? static_cast<float>(width_ / cssWidth_) : 1.0f, height_);
    // Opening the sound device takes a phone's frame or more, and the browser
    // lets it sound only from a touch: it opens with the first one.
    audio_ = std::make_unique<LateAudioDevice>([] { return openAudioDevice(); });
    if (paused_) audio_->setPaused(true);
    input_->setOnPress(&WebLoop::onPress, this);
    keepWebAudioRunning();
}

void WebLoop::makeGame() {
    Options o = page_.options;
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
    s.prefs = prefs_.get();
    s.haptics = &haptics_;
    s.audio = audio_.get();
    s.screenOverlay = true;
    app_ = std::make_unique<App>(App::StepByStep{}, o, s, designerFile_ ? &*designerFile_ : nullptr);
}

bool WebLoop::buildSlice() {
    // A piece is never cut; the largest takes a phone about a frame.
    const double begun = emscripten_get_now();
    bool drawing = true, game = !app_->built();
    while (drawing || game) {
        const GlRenderer::Preparing p = renderer_->prepareStep();
        drawing = p != GlRenderer::Preparing::Ready;
        if (game)
            game = app_->buildStep();
        else if (p == GlRenderer::Preparing::Waiting)
            return false;  // only the driver's compiling is left
        if (emscripten_get_now() - begun >= kStartSliceMs) break;
    }
    return !drawing && !game;
}

void WebLoop::play() {
    app_->setPlayerInput(input_.get());
    if (WebTouchLog::wanted()) app_->world().input().setObserver(&touchLog_);
    app_->setRenderCallback([this](World& world) {
        const double start = emscripten_get_now();
        target_->begin(width_, height_, multisampled_);
        renderer_->render(world);
        target_->finish();
        drawMs_ += emscripten_get_now() - start;
    });
    start_ = Start::Playing;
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
    if (lastWidth > 0 && cssWidth_ != lastWidth && input_) input_->cancelIfHeld();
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
    if ((resized || reread) && input_)
        input_->setLayout(cssLeft_, cssTop_, cssWidth_ > 0 ? static_cast<float>(w / cssWidth_) : 1.0f, h);
}

void WebLoop::frame() {
    const bool held = pageHoldsGame() != 0;
    if (held != heldByPage_) {
        heldByPage_ = held;
        applyPause();
    }
    if (paused_ || lost_) return;
    if (start_ != Start::Playing) {
        fitCanvas();
        try {
            keepStarting();
        } catch (const UsageError& e) {
            failToStart(std::string(designerFile_ ? "This link's designer file cannot be used: "
                                                  : "The game's data is damaged: ") +
                        e.what());
        } catch (const std::exception& e) {
            failToStart(std::string("The game could not start: ") + e.what());
        }
        return;
    }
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
    if (timesOneStep_ && app_->framesRun() == 0 && soundsFirstWanted() != 0) app_->makeSounds();
    drawMs_ = 0;
    const double start = emscripten_get_now();
    if (!app_->frame(dt)) emscripten_cancel_main_loop();
    // A frame that built a scene is told apart from play, as the native bench does.
    if (app_->world().sceneLoads() != loadsBefore) stage = "scene load";
    if (timesOneStep_) reportGameTime(emscripten_get_now() - start, drawMs_, stage);
    reportFrames(static_cast<double>(app_->framesRun()), app_->completedRounds(), app_->showcaseOpen() ? 1 : 0);
}

void WebLoop::failToStart(const std::string& message) {
    emscripten_cancel_main_loop();
    showPageMessage(message);
}

void WebLoop::setHidden(bool hidden) {
    hidden_ = hidden;
    applyPause();
}

void WebLoop::applyPause() {
    const bool paused = hidden_ || heldByPage_;
    if (paused == paused_) return;
    paused_ = paused;
    // The round's sounds wait under the showcase.
    if (audio_) audio_->setPaused(paused || lost_ || (app_ && app_->showcaseOpen()));
    if (paused && input_) input_->cancelIfHeld();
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
    if (loop->audio_) loop->audio_->setPaused(true);
    if (loop->input_) loop->input_->cancelIfHeld();
    showPageMessage("The graphics were reset by the browser; getting them back...");
    return 1;
}

int WebLoop::onContextRestored(int, const void*, void* self) {
    auto* loop = static_cast<WebLoop*>(self);
    emscripten_webgl_make_context_current(loop->context_);
    // Everything on the GPU is made again; the game itself never stopped
    // being where it was.
    loop->warmUp_.reset();
    loop->renderer_.reset();
    loop->target_.reset();  // made again by the next frame's fitCanvas, with the layout read again
    loop->layoutStale_ = true;
    try {
        // Before the game is made, its start makes the renderer.
        if (loop->start_ > Start::Services) loop->renderer_ = std::make_unique<GlRenderer>();
    } catch (const std::exception& e) {
        showPageMessage(std::string("The graphics could not be made again (") + e.what() + "). Reload the page.");
        return 1;
    }
    loop->lost_ = false;
    loop->lastMs_ = -1;  // the time lost is not played
    if (loop->audio_) loop->audio_->setPaused(loop->paused_);
    if (loop->start_ == Start::WarmingUp) loop->start_ = Start::Building;  // drawn off screen once more
    hidePageMessage();
    return 1;
}

}  // namespace rs

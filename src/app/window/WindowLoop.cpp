#include "app/WindowLoop.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/App.h"
#include "app/FileWatcher.h"
#include "app/window/DemoScene.h"
#include "app/window/WindowInput.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/openal/OpenALDevice.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/Screenshot.h"
#include "platform/services/Log.h"

namespace rs {
namespace {

// The error callback is installed before glfwInit so that a failing start-up is reported too.
// runWindow declares its WindowHandle after this, so the window is destroyed before glfwTerminate
// runs.
struct GlfwSession {
    bool ok;
    GlfwSession() {
        glfwSetErrorCallback([](int code, const char* text) { std::fprintf(stderr, "glfw: %s (%d)\n", text, code); });
        ok = glfwInit() == GLFW_TRUE;
    }
    ~GlfwSession() {
        if (ok) glfwTerminate();
    }
};

struct WindowHandle {
    GLFWwindow* w = nullptr;
    ~WindowHandle() {
        if (w) glfwDestroyWindow(w);
    }
};

GLFWwindow* openWindow(const Options& o) {
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    // A screenshot is taken at exactly the asked size; a player's window follows the monitor's scale.
#ifdef GLFW_SCALE_TO_MONITOR  // GLFW 3.3; the browser's GLFW is older
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, o.screenshot.empty() ? GLFW_TRUE : GLFW_FALSE);
#endif
    GLFWwindow* w = glfwCreateWindow(o.screenWidth, o.screenHeight, "Ringsmith", nullptr, nullptr);
    if (!w) {
        // Some drivers give ES contexts only through EGL.
        glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
        // Hints persist between calls, so this second attempt differs from the first only in the
        // context API. If it fails as well, the caller gets null.
        w = glfwCreateWindow(o.screenWidth, o.screenHeight, "Ringsmith", nullptr, nullptr);
    }
    return w;
}

// Start-up, step by step, for --stats: launch to the first frame on screen
// (the window's black), then to the first frame of the game.
class StartupLaps {
public:
    using Clock = std::chrono::steady_clock;

    void lap(const char* what) {
        const Clock::time_point now = Clock::now();
        const size_t used = std::strlen(text_);
        std::snprintf(text_ + used, sizeof text_ - used, "%s%s %.1f ms", used ? ", " : "", what,
                      std::chrono::duration<double, std::milli>(now - mark_).count());
        mark_ = now;
    }
    void printFirstFrame() {
        std::printf("stats: first frame shown %.1f ms after start (%s)\n", sinceLaunch(), text_);
        std::fflush(stdout);
        text_[0] = 0;
    }
    void printGameFrame(double loadMs) const {
        std::printf("stats: game shown %.1f ms after start (then %s; alongside: sound and game %.1f ms)\n",
                    sinceLaunch(), text_, loadMs);
        std::fflush(stdout);
    }

private:
    double sinceLaunch() const { return std::chrono::duration<double, std::milli>(Clock::now() - launched_).count(); }
    Clock::time_point launched_ = Clock::now();
    Clock::time_point mark_ = launched_;
    char text_[256] = "";
};

// The game builds its meshes, clips and first scene on a thread of its own
// while the display and the GL context come up: neither needs the other until
// the first frame. The main thread touches the game only after take().
class GameLoader {
public:
    explicit GameLoader(const Options& o)
        : thread_([this, &o] {
              const auto begun = std::chrono::steady_clock::now();
              try {
                  audio_ = openAudioDevice();
                  Services services;
                  services.audio = audio_.get();
                  services.screenOverlay = true;
                  app_ = std::make_unique<App>(o, services);
                  app_->makeSounds();
              } catch (...) {
                  failure_ = std::current_exception();
              }
              loadMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
          }) {}
    // Waits for the game; rethrows what stopped it.
    App& take() {
        thread_.join();
        if (failure_) std::rethrow_exception(failure_);
        return *app_;
    }
    double loadMs() const { return loadMs_; }
    // The world goes before the sound device.
    void close() {
        app_.reset();
        audio_.reset();
    }

private:
    std::unique_ptr<AudioDevice> audio_;
    std::unique_ptr<App> app_;
    std::exception_ptr failure_;
    double loadMs_ = 0;
    std::jthread thread_;  // last: it starts once the rest is in place
};

// --stats: draw calls, triangles and frame times, printed once a second.
class FrameStats {
public:
    explicit FrameStats(double start) : start_(start) {}
    void add(const GlRenderer& renderer, double frameStart, double frameEnd) {
        ++frames_;
        draws_ += renderer.stats().drawCalls;
        triangles_ += renderer.stats().triangles;
        worst_ = std::max(worst_, frameEnd - frameStart);
        if (frameEnd - start_ < 1.0) return;
        const double span = frameEnd - start_;
        std::printf("stats: %d fps, %d draw calls, %llu triangles, frame %.2f ms (cpu %.2f ms worst)\n",
                    static_cast<int>(frames_ / span + 0.5), draws_ / frames_,
                    static_cast<unsigned long long>(triangles_ / static_cast<uint64_t>(frames_)),
                    span * 1000.0 / frames_, worst_ * 1000.0);
        std::fflush(stdout);
        *this = FrameStats(frameEnd);
    }

private:
    double start_;
    int frames_ = 0, draws_ = 0;
    uint64_t triangles_ = 0;
    double worst_ = 0;
};

// --screenshot: the frames asked for, each written once it has been drawn.
class Screenshots {
public:
    enum class Result { Going, AllTaken, Failed };
    explicit Screenshots(const Options& o) : o_(o) {}
    bool wanted() const { return !o_.screenshot.empty(); }
    Result afterFrame(uint64_t framesRun, int width, int height) {
        if (!wanted() || framesRun <= o_.atFrames[next_]) return Result::Going;
        const auto px = readFramebuffer(width, height);
        const std::string path = o_.screenshotPath(o_.atFrames[next_]);
        if (!writePng(path, width, height, px)) {
            std::fprintf(stderr, "ringsmith: cannot write the screenshot %s\n", path.c_str());
            return Result::Failed;
        }
        while (next_ < o_.atFrames.size() && framesRun > o_.atFrames[next_]) ++next_;
        return next_ == o_.atFrames.size() ? Result::AllTaken : Result::Going;
    }
    // After the run: false, with the message, when a frame asked for never came.
    bool allTaken() const {
        if (!wanted() || next_ >= o_.atFrames.size()) return true;
        std::fprintf(stderr, "ringsmith: the run ended before frame %llu; no screenshot written\n",
                     static_cast<unsigned long long>(o_.atFrames[next_]));
        return false;
    }

private:
    const Options& o_;
    size_t next_ = 0;
};

// Time stands still and the sound stops while the window is minimised.
class Pause {
public:
    // True while minimised: the caller skips the frame.
    bool holds(GLFWwindow* w, App& app, World& world, WindowInput& input, int fw, int fh, double& lastFrameTime) {
        const bool minimised = glfwGetWindowAttrib(w, GLFW_ICONIFIED) == GLFW_TRUE || fw <= 0 || fh <= 0;
        if (minimised) {
            if (!paused_) {
                paused_ = true;
                world.audio().setPaused(true);
                input.cancelIfHeld();
            }
            glfwWaitEventsTimeout(0.25);
            return true;
        }
        if (paused_) {
            paused_ = false;
            world.audio().setPaused(app.showcaseOpen());  // the round's sounds wait under the showcase
            lastFrameTime = glfwGetTime();                // resume where it was, not with the time spent away
        }
        return false;
    }

private:
    bool paused_ = false;
};

}  // namespace

int runWindow(const Options& o) {
    StartupLaps startup;
    GameLoader loader(o);
    GlfwSession glfw;
    if (!glfw.ok) {
        std::fputs("ringsmith: cannot open a window (no display?); run with --headless\n", stderr);
        return 1;
    }
    startup.lap("display");
    WindowHandle window;
    window.w = openWindow(o);
    if (!window.w) {
        std::fputs("ringsmith: cannot create an OpenGL ES 3.0 window; run with --headless\n", stderr);
        return 1;
    }
    glfwMakeContextCurrent(window.w);
    startup.lap("window");
    Screenshots shots(o);
    glfwSwapInterval(shots.wanted() ? 0 : 1);
    // The window shows black at once, not whatever its memory held, while
    // the shaders compile and the game is built.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glfwSwapBuffers(window.w);
    if (o.stats) {
        startup.lap("black and swap");
        startup.printFirstFrame();
    }

    std::unique_ptr<GlRenderer> renderer;
    try {
        renderer = std::make_unique<GlRenderer>();
        renderer->prepare();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ringsmith: the renderer failed to start: %s\n", e.what());
        return 1;
    }

    startup.lap("shaders");
    App& app = loader.take();
    startup.lap("waiting for the game");
    World& world = app.world();
    if (o.demo) {
        registerDemoScene(world);
        world.loadSceneNow(0);
    }
    WindowInput input(window.w);
    if (o.input.empty()) app.setPlayerInput(&input);
    app.setRenderCallback([&](World& w) { renderer->render(w); });
    std::optional<FileWatcher> designerFile;
    if (o.watch) designerFile.emplace(app.designerFilePath());

    // Screenshots and tests advance by frames, never by the clock.
    const bool fixedStep = o.dt.has_value() || shots.wanted();
    const float fixedDt = o.frameTime();
    double last = glfwGetTime();
    FrameStats stats(last);
    Pause pause;
    int status = 0;
    bool firstShown = false;

    while (!glfwWindowShouldClose(window.w)) {
        glfwPollEvents();
        int fw = 0, fh = 0;
        glfwGetFramebufferSize(window.w, &fw, &fh);
        if (pause.holds(window.w, app, world, input, fw, fh, last)) continue;
        // A turn of the screen (a change of width) under the finger ends its touch.
        if (world.screen().width > 0 && world.screen().width != fw) input.cancelIfHeld();
        world.screen() = {fw, fh};
        const double now = glfwGetTime();
        if (designerFile && designerFile->changed(now)) app.reloadDesignerFile();
        const float dt = fixedStep ? fixedDt : static_cast<float>(now - last);
        last = now;

        const bool more = app.frame(dt);
        if (o.stats && !firstShown) startup.lap("first frame");
        const double frameEnd = glfwGetTime();

        const Screenshots::Result shot = shots.afterFrame(app.framesRun(), fw, fh);
        if (shot == Screenshots::Result::Failed) status = 1;
        if (shot != Screenshots::Result::Going) break;
        glfwSwapBuffers(window.w);
        if (o.stats && !firstShown) {
            firstShown = true;
            startup.lap("swap");
            startup.printGameFrame(loader.loadMs());
        }
        if (o.stats) stats.add(*renderer, now, frameEnd);
        if (!more) break;
    }
    if (status == 0 && !shots.allTaken()) status = 1;
    if (status == 0) status = app.endStatus();
    app.setRenderCallback(nullptr);
    world.input().setSource(nullptr);
    loader.close();  // the world goes before the sound device and the GL context
    renderer.reset();
    return status;
}

}  // namespace rs

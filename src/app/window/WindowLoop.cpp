#include "app/WindowLoop.h"

#include <GLFW/glfw3.h>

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
        w = glfwCreateWindow(o.screenWidth, o.screenHeight, "Ringsmith", nullptr, nullptr);
    }
    return w;
}

}  // namespace

int runWindow(const Options& o) {
    // Start-up, step by step, for --stats: launch to the first frame on screen.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point launched = Clock::now();
    Clock::time_point mark = launched;
    char startup[256] = "";
    auto lap = [&](const char* what) {
        const Clock::time_point now = Clock::now();
        const size_t used = std::strlen(startup);
        std::snprintf(startup + used, sizeof startup - used, "%s%s %.1f ms", used ? ", " : "", what,
                      std::chrono::duration<double, std::milli>(now - mark).count());
        mark = now;
    };
    // The game builds its meshes, clips and first scene while the display and
    // the GL context come up: neither needs the other until the first frame.
    std::unique_ptr<AudioDevice> audio;
    std::unique_ptr<App> app;
    std::exception_ptr loadFailure;
    double loadMs = 0;
    std::jthread loader([&] {
        const Clock::time_point begun = Clock::now();
        try {
            audio = openAudioDevice();
            Services services;
            services.audio = audio.get();
            app = std::make_unique<App>(o, services);
            app->makeSounds();
        } catch (...) {
            loadFailure = std::current_exception();
        }
        loadMs = std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
    });
    GlfwSession glfw;
    if (!glfw.ok) {
        std::fputs("ringsmith: cannot open a window (no display?); run with --headless\n", stderr);
        return 1;
    }
    lap("display");
    WindowHandle window;
    window.w = openWindow(o);
    if (!window.w) {
        std::fputs("ringsmith: cannot create an OpenGL ES 3.0 window; run with --headless\n", stderr);
        return 1;
    }
    glfwMakeContextCurrent(window.w);
    lap("window");
    const bool screenshot = !o.screenshot.empty();
    glfwSwapInterval(screenshot ? 0 : 1);

    std::unique_ptr<GlRenderer> renderer;
    try {
        renderer = std::make_unique<GlRenderer>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ringsmith: the renderer failed to start: %s\n", e.what());
        return 1;
    }

    lap("shaders");
    loader.join();
    lap("waiting for the game");
    if (loadFailure) std::rethrow_exception(loadFailure);
    World& world = app->world();
    if (o.demo) {
        registerDemoScene(world);
        world.loadSceneNow(0);
    }
    WindowInput input(window.w);
    if (o.input.empty()) app->setPlayerInput(&input);
    world.setRenderCallback([&](World& w) { renderer->render(w); });
    std::optional<FileWatcher> designerFile;
    if (o.watch) designerFile.emplace(app->designerFilePath());

    // Screenshots and tests advance by frames, never by the clock.
    const bool fixedStep = o.dt.has_value() || screenshot;
    const float fixedDt = o.frameTime();
    double last = glfwGetTime();
    double statsStart = last;
    int statsFrames = 0, statsDraws = 0;
    uint64_t statsTriangles = 0;
    double statsWorst = 0;
    bool paused = false;
    int status = 0;
    size_t nextShot = 0;
    bool firstShown = false;

    while (!glfwWindowShouldClose(window.w)) {
        glfwPollEvents();
        int fw = 0, fh = 0;
        glfwGetFramebufferSize(window.w, &fw, &fh);
        const bool minimised = glfwGetWindowAttrib(window.w, GLFW_ICONIFIED) == GLFW_TRUE || fw <= 0 || fh <= 0;
        if (minimised) {
            // Time stands still and the sound stops until the window comes back.
            if (!paused) {
                paused = true;
                world.audio().setPaused(true);
                input.cancelIfHeld();
            }
            glfwWaitEventsTimeout(0.25);
            continue;
        }
        if (paused) {
            paused = false;
            world.audio().setPaused(false);
            last = glfwGetTime();  // resume where it was, not with the time spent away
        }
        // A turn of the screen (a change of width) under the finger ends its touch.
        if (world.screen().width > 0 && world.screen().width != fw) input.cancelIfHeld();
        world.screen() = {fw, fh};
        const double now = glfwGetTime();
        if (designerFile && designerFile->changed(now)) app->reloadDesignerFile();
        const float dt = fixedStep ? fixedDt : static_cast<float>(now - last);
        last = now;

        const bool more = app->frame(dt);
        if (o.stats && !firstShown) lap("first frame");
        const double frameEnd = glfwGetTime();

        if (screenshot && app->framesRun() > o.atFrames[nextShot]) {
            const auto px = readFramebuffer(fw, fh);
            const std::string path = o.screenshotPath(o.atFrames[nextShot]);
            if (!writePng(path, fw, fh, px)) {
                std::fprintf(stderr, "ringsmith: cannot write the screenshot %s\n", path.c_str());
                status = 1;
                break;
            }
            while (nextShot < o.atFrames.size() && app->framesRun() > o.atFrames[nextShot]) ++nextShot;
            if (nextShot == o.atFrames.size()) break;
        }
        glfwSwapBuffers(window.w);
        if (o.stats && !firstShown) {
            firstShown = true;
            lap("swap");
            std::printf("stats: first frame shown %.1f ms after start (%s; alongside: sound and game %.1f ms)\n",
                        std::chrono::duration<double, std::milli>(Clock::now() - launched).count(), startup, loadMs);
            std::fflush(stdout);
        }

        if (o.stats) {
            ++statsFrames;
            statsDraws += renderer->stats().drawCalls;
            statsTriangles += renderer->stats().triangles;
            statsWorst = std::max(statsWorst, frameEnd - now);
            if (frameEnd - statsStart >= 1.0) {
                const double span = frameEnd - statsStart;
                std::printf("stats: %d fps, %d draw calls, %llu triangles, frame %.2f ms (cpu %.2f ms worst)\n",
                            static_cast<int>(statsFrames / span + 0.5), statsDraws / statsFrames,
                            static_cast<unsigned long long>(statsTriangles / static_cast<uint64_t>(statsFrames)),
                            span * 1000.0 / statsFrames, statsWorst * 1000.0);
                std::fflush(stdout);
                statsStart = frameEnd;
                statsFrames = statsDraws = 0;
                statsTriangles = 0;
                statsWorst = 0;
            }
        }
        if (!more) break;
    }
    if (screenshot && nextShot < o.atFrames.size() && status == 0) {
        std::fprintf(stderr, "ringsmith: the run ended before frame %llu; no screenshot written\n",
                     static_cast<unsigned long long>(o.atFrames[nextShot]));
        status = 1;
    }
    world.setRenderCallback(nullptr);
    world.input().setSource(nullptr);
    app.reset();  // the world goes before the sound device and the GL context
    renderer.reset();
    return status;
}

}  // namespace rs

// An autoplay round drawn by the real renderer into an offscreen GL context
// (a virtual display is enough: ./run bench render gives it one): draws, GL
// calls and the renderer's CPU time per frame, by stage: the time of the
// calling thread (the renderer and whatever the driver does on it; a
// software driver shades vertices there too, its pixels on its own threads).
// The driver's drawing is timed too: Mesa's software driver is told to draw
// on the calling thread (LP_NUM_THREADS=0), so that a frame's pixels are
// timed on one thread whatever else loads the machine, as a browser's
// software GPU draws them.
//   bench_render [ROUNDS] [--size WxH] [--samples N]   (default 1, 390x844, 0)
// Goals per frame in every stage: at most 60 draws and 800 GL calls.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "GlCallCounter.h"
#include "app/AutoplayBot.h"
#include "platform/render/OffscreenGl.h"
#include "platform/services/Analytics.h"
#include "platform/services/Prefs.h"
#include "scene/GameScene.h"

using namespace rs;

namespace {

using bench::median;
using bench::threadCpuMs;

struct StageStats {
    std::vector<unsigned long long> draws, calls, triangles;
    std::vector<double> cpuMs, drawnMs;
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = 1, kWidth = 390, kHeight = 844, samples = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--size" && i + 1 < argc && std::sscanf(argv[i + 1], "%dx%d", &kWidth, &kHeight) == 2)
            ++i;
        else if (a == "--samples" && i + 1 < argc)
            samples = std::max(0, std::atoi(argv[++i]));
        else if (std::atoi(argv[i]) > 0)
            rounds = std::atoi(argv[i]);
        else {
            std::fprintf(stderr, "usage: bench_render [ROUNDS] [--size WxH] [--samples N]\n");
            return 2;
        }
    }
    setenv("LP_NUM_THREADS", "0", 0);
    test::OffscreenGl gl;
    if (const std::string why = gl.open(kWidth, kHeight, samples); !why.empty()) {
        std::fprintf(stderr, "render: %s\n", why.c_str());
        return 1;
    }
    MemoryPrefs prefs;
    MemoryAnalytics analytics;
    Services s;
    s.prefs = &prefs;
    s.analytics = &analytics;
    World world(s, 1);
    world.screen() = {kWidth, kHeight};
    registerGameScene(world, "");
    AutoplayBot bot(world);
    world.input().setSource(&bot);
    std::map<std::string, StageStats> stages;
    world.setRenderCallback([&](World& w) {
        const std::string stage = AutoplayBot::stageName(bot.stage());
        const unsigned long long calls0 = glCalls(), draws0 = glDraws();
        const double t0 = threadCpuMs();
        gl.renderer().render(w);
        const double ms = threadCpuMs() - t0;
        StageStats& st = stages[stage];
        st.draws.push_back(glDraws() - draws0);
        st.calls.push_back(glCalls() - calls0);
        st.triangles.push_back(gl.renderer().stats().triangles);
        st.cpuMs.push_back(ms);
        glFinish();  // the driver's work stays out of the next frame's time
        st.drawnMs.push_back(threadCpuMs() - t0);
    });
    world.loadSceneNow(0);
    const int cap = 60 * 300 * rounds;
    for (int f = 0; f < cap && world.sceneLoads() - 1 < rounds; ++f) world.tick(1.0f / 60);

    std::printf(
        "render: %d autoplay round(s) at %dx%d, %d samples, per frame by stage (goals: 60 draws, 800 gl calls);"
        " cpu: the renderer's, drawn: with the driver's drawing\n",
        world.sceneLoads() - 1, kWidth, kHeight, samples);
    for (auto& [name, st] : stages) {
        std::printf(
            "  %-10s draws %llu (max %llu)  gl calls %llu (max %llu)  triangles %llu (max %llu)  cpu %.2f ms  drawn "
            "%.2f ms\n",
            name.c_str(), median(st.draws), *std::max_element(st.draws.begin(), st.draws.end()), median(st.calls),
            *std::max_element(st.calls.begin(), st.calls.end()), median(st.triangles),
            *std::max_element(st.triangles.begin(), st.triangles.end()), median(st.cpuMs), median(st.drawnMs));
    }
    return 0;
}

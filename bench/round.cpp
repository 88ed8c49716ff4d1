// Whole autoplay rounds headless at a fixed 1/60 s: the engine's time per frame
// (median, 99th percentile, the worst frame and its stage, and the same for
// each stage), the scene build at start and at each reload, heap calls per
// frame in each stage (malloc, calloc, realloc and new alike; in all rounds and
// from the second on, the goal being none then) and the peak memory. Objects,
// memory and heap calls must not grow round to round.
//   bench_round [ROUNDS] [SEED]
// The rock heaps differ from seed to seed, and with them the worst frames of
// smashing: compare a change over several seeds, not one.
// tools/profile-stage.sh samples one stage's frames with perf: it names the
// stage and a perf control fifo in RINGSMITH_PROFILE_STAGE and RINGSMITH_PERF_FIFO.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "app/AutoplayBot.h"
#include "platform/audio/PendingClips.h"
#include "platform/scene/World.h"
#include "platform/services/Analytics.h"
#include "platform/services/Prefs.h"
#include "scene/GameScene.h"

using namespace rs;
using Clock = std::chrono::steady_clock;

namespace {

long peakRssKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// This thread's CPU time: on a shared machine the wall clock also counts the
// time the frame was preempted, which is the machine's load, not the game's.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

struct StageStats {
    std::vector<double> frameMs;
    std::vector<double> cpuMs;
    unsigned long long allocations = 0;
    // From the second round on, when the first round has filled every pool.
    size_t laterFrames = 0;
    unsigned long long laterAllocations = 0;
};

}  // namespace

// Switches perf's sampling on in the frames of one stage and off in the others.
class StageProfiler {
public:
    StageProfiler() {
        const char* stage = std::getenv("RINGSMITH_PROFILE_STAGE");
        const char* fifo = std::getenv("RINGSMITH_PERF_FIFO");
        if (stage && fifo) {
            stage_ = stage;
            control_ = std::fopen(fifo, "w");
        }
    }
    ~StageProfiler() {
        if (control_) std::fclose(control_);
    }
    void frameOf(const std::string& stage) {
        if (!control_ || (stage == stage_) == sampling_) return;
        sampling_ = !sampling_;
        std::fputs(sampling_ ? "enable\n" : "disable\n", control_);
        std::fflush(control_);
    }

private:
    std::string stage_;
    std::FILE* control_ = nullptr;
    bool sampling_ = false;
};

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    StageProfiler profiler;
    MemoryPrefs prefs;
    MemoryAnalytics analytics;
    Services s;
    s.prefs = &prefs;
    s.analytics = &analytics;
    World world(s, seed);
    const auto r0 = Clock::now();
    // Designer file, meshes, clips, templates: once per run, the clips made
    // up front as the window build's loader makes them.
    PendingClips clips;
    registerGameScene(world, "", &clips);
    clips.makeAll();
    const double registerMs = std::chrono::duration<double, std::milli>(Clock::now() - r0).count();
    AutoplayBot bot(world);
    world.input().setSource(&bot);

    auto t0 = Clock::now();
    world.loadSceneNow(0);
    const double firstBuildMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();

    std::map<std::string, StageStats> stages;
    std::vector<double> all, allCpu;
    double worst = 0, worstCpu = 0;
    std::string worstCpuStage;
    std::string worstStage;
    std::vector<double> reloadMs;
    std::vector<size_t> objectsAtRoundStart{world.objectCount()};
    std::vector<unsigned long long> allocsPerRound;
    unsigned long long roundAllocs = 0;
    int loads = world.sceneLoads();
    const int cap = 60 * 300 * rounds;
    for (int f = 0; f < cap && world.sceneLoads() - 1 < rounds; ++f) {
        const std::string stage = AutoplayBot::stageName(bot.stage());
        profiler.frameOf(stage);
        const unsigned long long before = heapAllocations();
        const double cpu0 = threadCpuMs();
        const auto a = Clock::now();
        world.tick(1.0f / 60);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - a).count();
        const double cpuMs = threadCpuMs() - cpu0;
        const unsigned long long allocs = heapAllocations() - before;
        if (world.sceneLoads() != loads) {
            // This frame ended with a reload: time it apart from play.
            loads = world.sceneLoads();
            reloadMs.push_back(ms);
            objectsAtRoundStart.push_back(world.objectCount());
            allocsPerRound.push_back(roundAllocs);
            roundAllocs = 0;
            continue;
        }
        roundAllocs += allocs;
        StageStats& st = stages[stage];
        st.frameMs.push_back(ms);
        st.cpuMs.push_back(cpuMs);
        allCpu.push_back(cpuMs);
        if (cpuMs > worstCpu) {
            worstCpu = cpuMs;
            worstCpuStage = stage;
        }
        st.allocations += allocs;
        if (world.sceneLoads() >= 2) {
            ++st.laterFrames;
            st.laterAllocations += allocs;
        }
        all.push_back(ms);
        if (ms > worst) {
            worst = ms;
            worstStage = stage;
        }
    }
    auto pct = [](std::vector<double>& v, double p) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(p * v.size()))];
    };
    std::printf("round: %d autoplay rounds of seed %llu, %zu frames at 1/60 s\n", world.sceneLoads() - 1,
                static_cast<unsigned long long>(seed), all.size());
    std::printf("  frame: median %.3f ms, p99 %.3f ms (goal < 1), worst %.3f ms in %s (goal < 2.5)\n", pct(all, 0.5),
                pct(all, 0.99), worst, worstStage.c_str());
    std::printf("  frame cpu time (preemption left out): median %.3f ms, p99 %.3f ms, worst %.3f ms in %s\n",
                pct(allCpu, 0.5), pct(allCpu, 0.99), worstCpu, worstCpuStage.c_str());
    std::printf("  start: designer file, meshes, clips and templates %.2f ms, then scene 0 %.2f ms\n", registerMs,
                firstBuildMs);
    std::printf("  scene reload:");
    for (double r : reloadMs) std::printf(" %.2f ms", r);
    std::printf(" (goal < 50)\n");
    for (auto& [name, st] : stages) {
        const size_t frames = st.frameMs.size();
        const double worstMs = frames ? *std::max_element(st.frameMs.begin(), st.frameMs.end()) : 0.0;
        std::printf(
            "  %-10s %6zu frames: median %.3f ms, p99 %.3f ms, worst %.3f ms; after the first round %.2f, in all "
            "%.2f heap calls a frame\n",
            name.c_str(), frames, pct(st.frameMs, 0.5), pct(st.frameMs, 0.99), worstMs,
            st.laterFrames ? double(st.laterAllocations) / st.laterFrames : 0.0,
            frames ? double(st.allocations) / frames : 0.0);
    }
    std::printf("  cpu time p99 by stage:");
    for (auto& [name, st] : stages) std::printf(" %s %.3f ms", name.c_str(), pct(st.cpuMs, 0.99));
    std::printf("\n  objects at each round start:");
    for (size_t n : objectsAtRoundStart) std::printf(" %zu", n);
    std::printf("\n  heap calls per round:");
    for (auto n : allocsPerRound) std::printf(" %llu", n);
    std::printf("\n  peak memory: %ld KiB\n", peakRssKb());
    return 0;
}

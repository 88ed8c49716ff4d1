// Whole autoplay rounds headless at a fixed 1/60 s: the engine's time per frame
// (median, 99th percentile, the worst frame and its stage, and the same for
// each stage), the scene build at start and at each reload, heap calls per
// frame in each stage (malloc, calloc, realloc and new alike; in all rounds and
// from the second on, the goal being none then) and the peak memory. Objects,
// memory and heap calls must not grow round to round.
// The rounds are played with the designer file as it is and again with the
// gem-freeing stage switched on, and each of the two once more cold: a browser
// or a phone runs one frame among much other work, so before each frame a
// sweep through memory pushes the game out of the caches and a short sleep
// lets the core go, and those frames' times are printed beside the warm ones.
//   bench_round [ROUNDS] [SEED] [--cold-ticks]
// --cold-ticks plays the rounds only cold, with what a screen shows over them
// as the page does, and prints each stage's tick times as one line of JSON for
// the designer file and one with the gem to free, for the browser's tick to be
// set beside (tools/web/tick.mjs).
// The rock heaps differ from seed to seed, and with them the worst frames of
// smashing: compare a change over several seeds, not one.
// tools/profile-stage.sh samples one stage's frames with perf: it names the
// stage and a perf control fifo in RINGSMITH_PROFILE_STAGE and RINGSMITH_PERF_FIFO
// (or, under callgrind, sets RINGSMITH_CALLGRIND); RINGSMITH_PROFILE_COLD makes
// the profiled rounds cold ones.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

#include "AllocationCounter.h"
#include "BenchClock.h"
#include "app/AutoplayBot.h"
#include "platform/audio/PendingClips.h"
#include "platform/scene/World.h"
#include "platform/services/Analytics.h"
#include "platform/services/Prefs.h"
#include "scene/GameScene.h"
#include "scene/designer/Config.h"

using namespace rs;
using Clock = std::chrono::steady_clock;

namespace {

using bench::threadCpuMs;

long peakRssKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// This thread's CPU time: on a shared machine the wall clock also counts the
// time the frame was preempted, which is the machine's load, not the game's.
struct StageStats {
    std::vector<double> frameMs;
    std::vector<double> cpuMs;
    unsigned long long allocations = 0;
    // From the second round on, when the first round has filled every pool.
    size_t laterFrames = 0;
    unsigned long long laterAllocations = 0;
};

}  // namespace

// Switches perf's sampling on in the frames of one stage and off in the
// others, or under callgrind (RINGSMITH_CALLGRIND set) its counting.
class StageProfiler {
public:
    StageProfiler() {
        const char* stage = std::getenv("RINGSMITH_PROFILE_STAGE");
        const char* fifo = std::getenv("RINGSMITH_PERF_FIFO");
        if (!stage) return;
        stage_ = stage;
#ifdef CALLGRIND_TOGGLE_COLLECT
        callgrind_ = std::getenv("RINGSMITH_CALLGRIND") != nullptr;
#endif
        if (fifo && !callgrind_) control_ = std::fopen(fifo, "w");
    }
    ~StageProfiler() {
        if (control_) std::fclose(control_);
    }
    bool active() const { return control_ != nullptr || callgrind_; }
    const std::string& stage() const { return stage_; }
    void frameOf(const std::string& stage) {
        if (!active() || (stage == stage_) == sampling_) return;
        sampling_ = !sampling_;
#ifdef CALLGRIND_TOGGLE_COLLECT
        if (callgrind_) {
            CALLGRIND_TOGGLE_COLLECT;
            return;
        }
#endif
        std::fputs(sampling_ ? "enable\n" : "disable\n", control_);
        std::fflush(control_);
    }

private:
    std::string stage_;
    std::FILE* control_ = nullptr;
    bool callgrind_ = false;
    bool sampling_ = false;
};

namespace {

// Bigger than a phone's or this machine's caches are for one core.
constexpr size_t kSweepBytes = 32u << 20;
constexpr auto kColdPause = std::chrono::milliseconds(2);

void goCold(std::vector<unsigned char>& sweep) {
    // Written, so that the lines are dirty and must go out, and read back.
    static unsigned char pass = 0;
    ++pass;
    for (size_t i = 0; i < sweep.size(); i += 64) sweep[i] = static_cast<unsigned char>(sweep[i] + pass);
    std::this_thread::sleep_for(kColdPause);
}

double pct(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * v.size()))];
}

struct Pass {
    std::map<std::string, StageStats> stages;
    std::vector<double> all, allCpu;
    double worst = 0, worstCpu = 0;
    std::string worstStage, worstCpuStage;
    double registerMs = 0, firstBuildMs = 0;
    std::vector<double> reloadMs;
    std::vector<size_t> objectsAtRoundStart;
    std::vector<unsigned long long> allocsPerRound;
    int rounds = 0;
};

// onScreen: with what a screen shows over the round (the count, the gauges),
// as the window and the page play it.
Pass play(const Config& config, int rounds, uint64_t seed, bool cold, StageProfiler* profiler, bool onScreen = false) {
    Pass out;
    MemoryPrefs prefs;
    MemoryAnalytics analytics;
    Services s;
    s.prefs = &prefs;
    s.analytics = &analytics;
    s.screenOverlay = onScreen;
    World world(s, seed);
    const auto r0 = Clock::now();
    // Designer file, meshes, clips, templates: once per run, the clips made
    // up front as the window build's loader makes them.
    PendingClips clips;
    registerGameScene(world, config, &clips);
    clips.makeAll();
    out.registerMs = std::chrono::duration<double, std::milli>(Clock::now() - r0).count();
    AutoplayBot bot(world);
    world.input().setSource(&bot);

    auto t0 = Clock::now();
    world.loadSceneNow(0);
    out.firstBuildMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    out.objectsAtRoundStart.push_back(world.objectCount());
    std::vector<unsigned char> sweep(cold ? kSweepBytes : 0, 1);
    unsigned long long roundAllocs = 0;
    int loads = world.sceneLoads();
    const int cap = 60 * 300 * rounds;
    for (int f = 0; f < cap && world.sceneLoads() - 1 < rounds; ++f) {
        const std::string stage = AutoplayBot::stageName(bot.stage());
        if (cold) {
            if (profiler) profiler->frameOf("");  // the sweep is no frame's work
            goCold(sweep);
        }
        if (profiler) profiler->frameOf(stage);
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
            out.reloadMs.push_back(ms);
            out.objectsAtRoundStart.push_back(world.objectCount());
            out.allocsPerRound.push_back(roundAllocs);
            roundAllocs = 0;
            continue;
        }
        roundAllocs += allocs;
        StageStats& st = out.stages[stage];
        st.frameMs.push_back(ms);
        st.cpuMs.push_back(cpuMs);
        out.allCpu.push_back(cpuMs);
        if (cpuMs > out.worstCpu) {
            out.worstCpu = cpuMs;
            out.worstCpuStage = stage;
        }
        st.allocations += allocs;
        if (world.sceneLoads() >= 2) {
            ++st.laterFrames;
            st.laterAllocations += allocs;
        }
        out.all.push_back(ms);
        if (ms > out.worst) {
            out.worst = ms;
            out.worstStage = stage;
        }
    }
    out.rounds = world.sceneLoads() - 1;
    return out;
}

void report(const char* title, Pass& p, uint64_t seed) {
    std::printf("%s: %d autoplay rounds of seed %llu, %zu frames at 1/60 s\n", title, p.rounds,
                static_cast<unsigned long long>(seed), p.all.size());
    std::printf("  frame: median %.3f ms, p99 %.3f ms (goal < 0.5), worst %.3f ms in %s\n", pct(p.all, 0.5),
                pct(p.all, 0.99), p.worst, p.worstStage.c_str());
    std::printf(
        "  frame cpu time (preemption left out): median %.3f ms, p99 %.3f ms, worst %.3f ms in %s (goal < 1.5)\n",
        pct(p.allCpu, 0.5), pct(p.allCpu, 0.99), p.worstCpu, p.worstCpuStage.c_str());
    std::printf("  start: designer file, meshes, clips and templates %.2f ms, then scene 0 %.2f ms\n", p.registerMs,
                p.firstBuildMs);
    std::printf("  scene reload:");
    for (double r : p.reloadMs) std::printf(" %.2f ms", r);
    std::printf(" (goal < 50)\n");
    for (auto& [name, st] : p.stages) {
        const size_t frames = st.frameMs.size();
        const double worstMs = frames ? *std::max_element(st.frameMs.begin(), st.frameMs.end()) : 0.0;
        const double worstCpu = frames ? *std::max_element(st.cpuMs.begin(), st.cpuMs.end()) : 0.0;
        std::printf(
            "  %-10s %6zu frames: median %.3f ms, p99 %.3f ms, worst %.3f ms (cpu time %.3f ms); after the first "
            "round %.2f, in all %.2f heap calls a frame\n",
            name.c_str(), frames, pct(st.frameMs, 0.5), pct(st.frameMs, 0.99), worstMs, worstCpu,
            st.laterFrames ? double(st.laterAllocations) / st.laterFrames : 0.0,
            frames ? double(st.allocations) / frames : 0.0);
    }
    std::printf("  cpu time p99 by stage:");
    for (auto& [name, st] : p.stages) std::printf(" %s %.3f ms", name.c_str(), pct(st.cpuMs, 0.99));
    std::printf("\n  objects at each round start:");
    for (size_t n : p.objectsAtRoundStart) std::printf(" %zu", n);
    std::printf("\n  heap calls per round:");
    for (auto n : p.allocsPerRound) std::printf(" %llu", n);
    std::printf(" (goal: none after the first)\n");
}

// Cold beside warm, stage by stage: the same rounds frame for frame, so the
// ratio is what the caches and the pause cost.
void reportCold(const char* title, Pass& warm, Pass& cold) {
    std::printf("%s, cold (a %zu MiB sweep and a %lld ms pause before each frame) beside warm, cpu time:\n", title,
                kSweepBytes >> 20, static_cast<long long>(kColdPause.count()));
    for (auto& [name, st] : cold.stages) {
        auto w = warm.stages.find(name);
        if (w == warm.stages.end()) continue;
        const double wp = pct(w->second.cpuMs, 0.99), cp = pct(st.cpuMs, 0.99);
        const double wm = pct(w->second.cpuMs, 0.5), cm = pct(st.cpuMs, 0.5);
        std::printf("  %-10s median %.3f ms cold / %.3f warm (%.1fx), p99 %.3f cold (goal < 1) / %.3f warm (%.1fx)\n",
                    name.c_str(), cm, wm, wm > 0 ? cm / wm : 0.0, cp, wp, wp > 0 ? cp / wp : 0.0);
    }
}

// One line: {"freeing":B,"seed":N,"rounds":N,"stages":{"smashing":{"frames":N,
// "p50":ms,"p99":ms,"cpuP50":ms,"cpuP99":ms},...}}
void printColdTicks(const Pass& cold, bool freeing, uint64_t seed) {
    nlohmann::json stages = nlohmann::json::object();
    for (const auto& [name, st] : cold.stages)
        stages[name] = {{"frames", st.frameMs.size()},
                        {"p50", pct(st.frameMs, 0.5)},
                        {"p99", pct(st.frameMs, 0.99)},
                        {"cpuP50", pct(st.cpuMs, 0.5)},
                        {"cpuP99", pct(st.cpuMs, 0.99)}};
    const nlohmann::json out = {{"freeing", freeing}, {"seed", seed}, {"rounds", cold.rounds}, {"stages", stages}};
    std::printf("%s\n", out.dump().c_str());
}

Config withFreeing(bool on) {
    std::ifstream in(defaultConfigPath());
    nlohmann::json j = nlohmann::json::parse(in);
    j["director"]["TEST_level_3"] = on;
    return Config::fromText(j.dump(), defaultConfigPath());
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    StageProfiler profiler;
    const Config asItIs = Config::load(defaultConfigPath());
    const Config freeing = withFreeing(true);
    if (argc > 3 && std::string(argv[3]) == "--cold-ticks") {
        printColdTicks(play(asItIs, rounds, seed, true, nullptr, true), false, seed);
        printColdTicks(play(freeing, rounds, seed, true, nullptr, true), true, seed);
        return 0;
    }
    // Freeing is played only with the gem to free.
    // A profile of cold frames (RINGSMITH_PROFILE_COLD set) plays cold rounds only.
    const bool profileCold = profiler.active() && std::getenv("RINGSMITH_PROFILE_COLD");
    Pass warm = play(profiler.stage() == "freeing" ? freeing : asItIs, rounds, seed, profileCold, &profiler);
    report("round", warm, seed);
    std::printf("  peak memory: %ld KiB\n", peakRssKb());
    // A profile samples the rounds above only.
    if (profiler.active()) return 0;
    Pass freeingWarm = play(freeing, rounds, seed, false, nullptr);
    report("round with the gem to free", freeingWarm, seed);
    Pass cold = play(asItIs, rounds, seed, true, nullptr);
    reportCold("round", warm, cold);
    Pass freeingCold = play(freeing, rounds, seed, true, nullptr);
    reportCold("round with the gem to free", freeingWarm, freeingCold);
    return 0;
}

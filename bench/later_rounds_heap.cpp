// Autoplay rounds headless at a fixed 1/60 s, counting heap calls at malloc in
// every frame of play: once the first round has filled the pools, the second
// and third make none (the frames that reload the scene are left out: a reload
// may take what a busier round needs). With the designer file as it is and
// with the gem to free, over two seeds. Run by ctest.
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "app/AutoplayBot.h"
#include "platform/audio/PendingClips.h"
#include "platform/scene/World.h"
#include "platform/services/Analytics.h"
#include "platform/services/Prefs.h"
#include "scene/GameScene.h"
#include "scene/designer/Config.h"

using namespace rs;

namespace {

constexpr int kRounds = 3;

// Heap calls in the frames of play of each round, the reloads left out.
std::vector<unsigned long long> heapCallsPerRound(const Config& config, uint64_t seed) {
    MemoryPrefs prefs;
    MemoryAnalytics analytics;
    Services s;
    s.prefs = &prefs;
    s.analytics = &analytics;
    World world(s, seed);
    PendingClips clips;
    registerGameScene(world, config, &clips);
    clips.makeAll();
    AutoplayBot bot(world);
    world.input().setSource(&bot);
    world.loadSceneNow(0);

    std::vector<unsigned long long> perRound(1, 0);
    int loads = world.sceneLoads();
    for (int f = 0; f < 60 * 300 * kRounds && world.sceneLoads() - 1 < kRounds; ++f) {
        const unsigned long long before = heapAllocations();
        world.tick(1.0f / 60);
        const unsigned long long calls = heapAllocations() - before;
        if (world.sceneLoads() != loads) {
            loads = world.sceneLoads();
            perRound.push_back(0);
            continue;
        }
        perRound.back() += calls;
    }
    perRound.pop_back();  // the round the last reload began
    return perRound;
}

Config withFreeing() {
    std::ifstream in(defaultConfigPath());
    nlohmann::json j = nlohmann::json::parse(in);
    j["director"]["TEST_level_3"] = true;
    return Config::fromText(j.dump(), defaultConfigPath());
}

}  // namespace

int main() {
    struct Case {
        const char* name;
        Config config;
    };
    const std::vector<Case> cases = {{"as the designer file is", Config::load(defaultConfigPath())},
                                     {"with the gem to free", withFreeing()}};
    int failures = 0;
    for (const Case& c : cases) {
        for (const uint64_t seed : {1u, 2u}) {
            const std::vector<unsigned long long> perRound = heapCallsPerRound(c.config, seed);
            bool ok = perRound.size() == kRounds;
            for (size_t r = 1; ok && r < perRound.size(); ++r) ok = perRound[r] == 0;
            failures += ok ? 0 : 1;
            std::printf("  %-24s seed %llu, heap calls per round:", c.name, static_cast<unsigned long long>(seed));
            for (const unsigned long long n : perRound) std::printf(" %llu", n);
            std::printf("%s\n", ok ? ""
                                   : (perRound.size() == kRounds ? "  <- a later round called the heap"
                                                                 : "  <- the rounds did not all end"));
        }
    }
    std::printf("later_rounds_heap: %s\n", failures ? "FAILED" : "no heap call after the first round");
    return failures ? 1 : 0;
}

#pragma once
// Batches as the game sends them, for known sets of rounds.
#include <array>
#include <string>

#include "Batch.h"

namespace rs::collector::testing {

inline std::string hexId(char c, size_t n = 32) { return std::string(n, c); }

struct RoundPlan {
    std::string install, session, build = "web-aaaa", config = "00112233aabbccdd";
    int round = 1;
    int64_t firstSeq = 0;
    std::array<double, 5> seconds{10, 8, 6, 20, 4};  // each level's game time
    int levelsDone = 5;                              // past this the player stopped
};

// level started 1, round started, then each level's completion and the next
// one's start, then round complete: the game's order.
inline Batch roundBatch(const RoundPlan& p) {
    Batch b{p.install, p.session, p.build, p.config, {}};
    int64_t seq = p.firstSeq;
    double t = 0;
    auto add = [&](const std::string& event, int number) {
        Event e;
        e.seq = seq++;
        e.event = event;
        e.number = number;
        if (event.rfind("round", 0) == 0) e.wins = e.losses = -1;
        e.frame = static_cast<int64_t>(t * 60);
        e.time = t;
        e.realtime = t;
        b.events.push_back(e);
    };
    add("level_started", 1);
    add("round_started", p.round);
    for (int level = 1; level <= 5; ++level) {
        if (level > 1) add("level_started", level);
        if (level > p.levelsDone) return b;
        t += p.seconds[level - 1];
        add("level_complete", level);
    }
    add("round_complete", p.round);
    return b;
}

}  // namespace rs::collector::testing

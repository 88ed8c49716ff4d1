/*
 * Prints a line per round by comparing the app's count of completed rounds with the round being
 * tracked. afterFrame follows the highest object count and closes finished rounds, so it belongs
 * after each frame; atEnd reports a round cut short.
 */
#include "app/RoundStats.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "app/App.h"

namespace rs {

RoundStats::RoundStats(App& app, float dt) : app_(app), dt_(dt) {
    objectsAtStart_ = objectsAtMost_ = app_.world().objectCount();
}

void RoundStats::afterFrame() {
    const size_t objects = app_.world().objectCount();
    // Round 1 is still running while the completed count is 0.
    if (app_.completedRounds() < round_) {
        objectsAtMost_ = std::max(objectsAtMost_, objects);
        return;
    }
    // The scene was loaded again at the end of this frame: what is alive now
    // belongs to the next round.
    print("done");
    ++round_;
    roundStartFrame_ = app_.framesRun();
    objectsAtStart_ = objectsAtMost_ = objects;
}

void RoundStats::atEnd() {
    // When the last frame finished a round, both numbers are equal and nothing is printed.
    if (app_.framesRun() > roundStartFrame_) print("unfinished");
}

void RoundStats::print(const char* state) {
    const uint64_t frames = app_.framesRun() - roundStartFrame_;
    std::fprintf(stderr,
                 "stats: round %d %s: %llu frames, %.2f s, %zu objects at start, %zu at most, %.1f MB resident\n",
                 round_, state, static_cast<unsigned long long>(frames), static_cast<double>(frames) * dt_,
                 objectsAtStart_, objectsAtMost_, static_cast<double>(residentBytes()) / (1024.0 * 1024.0));
}

uint64_t residentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long long size = 0, resident = 0;
    const bool read = std::fscanf(f, "%llu %llu", &size, &resident) == 2;
    std::fclose(f);
    // statm counts pages: 2560 resident pages of 4096 bytes are 10 MB.
    return read ? resident * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace rs

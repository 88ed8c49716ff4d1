#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace rs::collector {

// Events a second each install may send, with a burst on top: a player sends
// about a dozen a round, a flood thousands. Each collector keeps its own count.
class FloodGuard {
public:
    FloodGuard(double eventsPerSecond = 20, double burst = 2000) : rate_(eventsPerSecond), burst_(burst) {}

    // Takes `events` from the install's allowance at time `now` (seconds of a
    // steady clock); false when it has not that many left.
    bool admit(const std::string& install, size_t events, double now);

private:
    struct Bucket {
        double tokens = 0;
        double at = 0;
    };
    std::mutex mutex_;
    double rate_, burst_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace rs::collector

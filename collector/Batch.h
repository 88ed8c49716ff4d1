#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rs::collector {

// One progress event as the game sends it, with where it came from.
struct Event {
    int64_t seq = 0;  // the event's place in its session, from 0
    std::string event;
    int number = 0;  // level or round number
    std::optional<int> wins, losses;
    int64_t frame = 0;
    double time = 0;  // game time of the frame, seconds
    double realtime = 0;
};

// A batch: the events of one session of one install.
struct Batch {
    std::string install;  // anonymous id, random at the first start
    std::string session;  // random at each start
    std::string build;
    std::string config;  // hash of the designer file in play
    std::vector<Event> events;
};

constexpr size_t kMaxBatchBytes = 64 * 1024;
constexpr size_t kMaxBatchEvents = 500;

// Parses and checks a batch. On a fault: nothing, and `why` says it in one line.
std::optional<Batch> parseBatch(std::string_view body, std::string& why);

}  // namespace rs::collector

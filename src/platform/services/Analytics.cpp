#include "platform/services/Analytics.h"

#include <nlohmann/json.hpp>

#include "platform/scene/Time.h"
#include "platform/services/Log.h"

namespace rs {

const char* AnalyticsEvent::name() const {
    switch (type) {
        case Type::LevelStarted: return "level_started";
        case Type::LevelComplete: return "level_complete";
        case Type::RoundStarted: return "round_started";
        case Type::RoundComplete: return "round_complete";
    }
    return "?";
}

std::string toJsonLine(const AnalyticsEvent& e) {
    nlohmann::ordered_json j;
    j["event"] = e.name();
    const bool round = e.type == AnalyticsEvent::Type::RoundStarted || e.type == AnalyticsEvent::Type::RoundComplete;
    if (round) {
        j["round"] = e.number;
        j["wins"] = e.wins;
        j["losses"] = e.losses;
    } else {
        j["level"] = e.number;
    }
    j["frame"] = e.frame;
    j["time"] = e.time;
    j["realtime"] = e.realtime;
    return j.dump();
}

void Analytics::send(AnalyticsEvent e) {
    if (clock_) {
        e.frame = clock_->frameCount();
        e.time = clock_->time();
        e.realtime = clock_->realtime();
    }
    record(e);
}

JsonLinesAnalytics::JsonLinesAnalytics(const std::string& path) {
    file_ = std::fopen(path.c_str(), "ab");
    if (!file_) logWarning("cannot write analytics file " + path + "; events are dropped");
}

JsonLinesAnalytics::~JsonLinesAnalytics() {
    if (file_) std::fclose(file_);
}

void JsonLinesAnalytics::record(const AnalyticsEvent& e) {
    if (!file_) return;
    const std::string line = toJsonLine(e);
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

}  // namespace rs

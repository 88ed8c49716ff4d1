#include "platform/services/Analytics.h"

#include <nlohmann/json.hpp>

#include "platform/services/Log.h"
#include "platform/time/Time.h"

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

JsonLinesAnalytics::JsonLinesAnalytics(const std::string& path)
    : file_(path, LineWriter::Mode::Append, "analytics file") {
    if (!file_.isOpen())
        logWarning("cannot write analytics file " + path + " (" + file_.openError() + "); events are dropped");
}

void JsonLinesAnalytics::record(const AnalyticsEvent& e) { file_.writeLine(toJsonLine(e)); }

}  // namespace rs

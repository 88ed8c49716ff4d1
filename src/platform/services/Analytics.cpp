#include "platform/services/Analytics.h"

#include <cstdio>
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

JsonLinesAnalytics::JsonLinesAnalytics(const std::string& path, uint64_t maxBytes)
    : path_(path),
      maxBytes_(maxBytes),
      file_(std::make_unique<LineWriter>(path, LineWriter::Mode::Append, "analytics file")) {
    if (!file_->isOpen())
        logWarning("cannot write analytics file " + path + " (" + file_->openError() + "); events are dropped");
}

void JsonLinesAnalytics::startAnotherFile() {
    file_.reset();
    std::rename(path_.c_str(), (path_ + ".1").c_str());
    file_ = std::make_unique<LineWriter>(path_, LineWriter::Mode::Append, "analytics file");
}

void JsonLinesAnalytics::record(const AnalyticsEvent& e) {
    const std::string line = toJsonLine(e);
    if (file_->regularFile() && file_->size() > 0 && file_->size() + line.size() + 1 > maxBytes_) startAnotherFile();
    const std::optional<uint64_t> room = file_->freeBytes();
    const bool roomy = !file_->regularFile() || !room || *room >= kRoomKept + line.size();
    if (!roomy) {
        if (!droppingForRoom_)
            logWarning("the disk of analytics file " + path_ +
                       " is nearly full; events are dropped to keep room for "
                       "saving progress");
        droppingForRoom_ = true;
        return;
    }
    droppingForRoom_ = false;
    file_->writeLine(line);
}

}  // namespace rs

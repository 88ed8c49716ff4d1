/*
 * Turns progress events into JSON and hands them to a sink and, when one is set, an uplink. The
 * public calls of Analytics pass through send(), which stamps the event, gives it to the virtual
 * record() and then posts the same stamped copy. JsonLinesAnalytics implements record() with a
 * LineWriter, first moving a full file away and then checking the disk for room.
 */
#include "platform/services/Analytics.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>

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

namespace {

nlohmann::ordered_json eventJson(const AnalyticsEvent& e) {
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
    return j;
}

}  // namespace

std::string toJsonLine(const AnalyticsEvent& e) { return eventJson(e).dump(); }

std::string toWireEvent(const AnalyticsEvent& e, uint64_t seq) {
    nlohmann::ordered_json j;
    j["seq"] = seq;
    const nlohmann::ordered_json fields = eventJson(e);
    for (const auto& [key, value] : fields.items()) j[key] = value;
    return j.dump();
}

std::string designerFileHash(std::string_view bytes) {
    // FNV-1a: enough to tell designer files apart, and the same in every build.
    uint64_t h = 1469598103934665603ull;
    for (const char c : bytes) {
        // The cast keeps a byte such as 0xff at 255; a signed char would sign-extend and flip the
        // high bits of h too, giving another hash.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::string randomAnalyticsId() {
    std::random_device device;
    std::string id;
    // Four 32-bit draws, each zero-padded to 8 digits, make up the 32.
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(device()));
        id += part;
    }
    return id;
}

void Analytics::send(AnalyticsEvent e) {
    if (clock_) {
        e.frame = clock_->frameCount();
        e.time = clock_->time();
        e.realtime = clock_->realtime();
    }
    record(e);
    if (uplink_) uplink_->post(e);
}

JsonLinesAnalytics::JsonLinesAnalytics(const std::string& path, uint64_t maxBytes)
    : path_(path),
      maxBytes_(maxBytes),
      file_(std::make_unique<LineWriter>(path, LineWriter::Mode::Append, "analytics file")) {
    if (!file_->isOpen())
        logWarning("cannot write analytics file " + path + " (" + file_->openError() + "); events are dropped");
}

void JsonLinesAnalytics::startAnotherFile() {
    // Closes the old file before its path is renamed and opened anew. If the rename fails, append
    // mode keeps the old lines.
    file_.reset();
    std::rename(path_.c_str(), (path_ + ".1").c_str());
    file_ = std::make_unique<LineWriter>(path_, LineWriter::Mode::Append, "analytics file");
}

void JsonLinesAnalytics::record(const AnalyticsEvent& e) {
    const std::string line = toJsonLine(e);
    // The 1 counts the newline: with maxBytes_ 100 and 90 bytes in the file, a line of 9 still
    // fits and one of 10 starts another file. An empty file takes a line of any length.
    if (file_->regularFile() && file_->size() > 0 && file_->size() + line.size() + 1 > maxBytes_) startAnotherFile();
    const std::optional<uint64_t> room = file_->freeBytes();
    // A pipe or device uses no disk room, and free space that cannot be told counts as enough.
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

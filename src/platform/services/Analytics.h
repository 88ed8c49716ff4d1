#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/LineWriter.h"

namespace rs {

class Time;

// The four progress events.
struct AnalyticsEvent {
    enum class Type { LevelStarted, LevelComplete, RoundStarted, RoundComplete };
    Type type;
    int number;  // level or round number
    // Level events leave both at -1, and toJsonLine omits them for those types.
    int wins = -1;
    int losses = -1;
    uint64_t frame = 0;
    double time = 0;
    double realtime = 0;

    const char* name() const;
    // Ignores frame and times, so the same event recorded at different moments compares equal.
    bool operator==(const AnalyticsEvent& o) const {
        return type == o.type && number == o.number && wins == o.wins && losses == o.losses;
    }
};

std::string toJsonLine(const AnalyticsEvent& e);

// Where a collector's sender stamps each batch from: nothing personal, only
// random ids and what was played.
struct AnalyticsSource {
    std::string install;  // random at the first start, kept in the data directory
    std::string session;  // random at each start
    std::string build;
    std::string config;  // designerFileHash of the designer file in play
};

// An event as a collector takes it: toJsonLine's fields and its place in the session.
std::string toWireEvent(const AnalyticsEvent& e, uint64_t seq);
// 16 hex digits that change with any byte of the file.
std::string designerFileHash(std::string_view bytes);
// 32 random hex digits.
std::string randomAnalyticsId();

// Sends events to a collector besides the local sink. post() returns at once:
// the sending happens off the frame.
class AnalyticsUplink {
public:
    virtual ~AnalyticsUplink() = default;
    virtual void post(const AnalyticsEvent& e) = 0;
    // Events from now on come from this designer file (a reload under --watch).
    virtual void setDesignerFile(const std::string& hash) = 0;
};

struct AnalyticsUplinkSettings {
    std::string url;      // the collector, http[s]://HOST[:PORT][/PATH]
    std::string dataDir;  // where the queue and the install id are kept; empty: memory only
    std::string config;   // designerFileHash of the designer file in play
};
// The target's sender: a background thread natively, the page's fetch in a browser.
std::unique_ptr<AnalyticsUplink> openAnalyticsUplink(const AnalyticsUplinkSettings& settings);

class Analytics {
public:
    virtual ~Analytics() = default;
    void levelStarted(int level) { send({AnalyticsEvent::Type::LevelStarted, level}); }
    void levelComplete(int level) { send({AnalyticsEvent::Type::LevelComplete, level}); }
    void roundStarted(int round, int wins, int losses) {
        send({AnalyticsEvent::Type::RoundStarted, round, wins, losses});
    }
    void roundComplete(int round, int wins, int losses) {
        send({AnalyticsEvent::Type::RoundComplete, round, wins, losses});
    }
    // Stamps events with the frame and times of this clock.
    void setClock(const Time* t) { clock_ = t; }
    // Each event also goes to this collector's sender (none: only the sink).
    void setUplink(AnalyticsUplink* u) { uplink_ = u; }

protected:
    virtual void record(const AnalyticsEvent& e) = 0;

private:
    void send(AnalyticsEvent e);
    const Time* clock_ = nullptr;
    AnalyticsUplink* uplink_ = nullptr;
};

class MemoryAnalytics final : public Analytics {
public:
    MemoryAnalytics() { events.reserve(256); }  // a few rounds' events without growing
    std::vector<AnalyticsEvent> events;

protected:
    void record(const AnalyticsEvent& e) override { events.push_back(e); }
};

// One JSON object a line, appended to a file. The file is bounded: past
// maxBytes it becomes FILE.1 (replacing the one before) and a new one starts.
// Progress comes first: with less than kRoomKept free on its disk, lines are
// dropped (one warning) so that saving the progress still finds room.
class JsonLinesAnalytics final : public Analytics {
public:
    static constexpr uint64_t kMaxBytes = 4u << 20;
    static constexpr uint64_t kRoomKept = 1u << 20;

    explicit JsonLinesAnalytics(const std::string& path, uint64_t maxBytes = kMaxBytes);

protected:
    void record(const AnalyticsEvent& e) override;

private:
    void startAnotherFile();

    std::string path_;
    uint64_t maxBytes_;
    std::unique_ptr<LineWriter> file_;
    bool droppingForRoom_ = false;
};

}  // namespace rs

#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/LineWriter.h"

namespace rs {

class Time;

// The four progress events.
struct AnalyticsEvent {
    enum class Type { LevelStarted, LevelComplete, RoundStarted, RoundComplete };
    Type type;
    int number;  // level or round number
    int wins = -1;
    int losses = -1;
    uint64_t frame = 0;
    double time = 0;
    double realtime = 0;

    const char* name() const;
    bool operator==(const AnalyticsEvent& o) const {
        return type == o.type && number == o.number && wins == o.wins && losses == o.losses;
    }
};

std::string toJsonLine(const AnalyticsEvent& e);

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

protected:
    virtual void record(const AnalyticsEvent& e) = 0;

private:
    void send(AnalyticsEvent e);
    const Time* clock_ = nullptr;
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

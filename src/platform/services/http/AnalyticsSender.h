#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/Analytics.h"
#include "platform/services/DirectoryLock.h"

namespace httplib {
class Client;
}

namespace rs {

// Sends the game's events to a collector in batches from a thread of its own:
// post() only hands the event over. Every event is kept in a queue file in the
// data directory until the collector has taken it, so a collector that is
// down, a lost reply or a game that quits loses nothing; a failed batch is
// sent again after a wait that doubles up to a minute. Past `maxQueued` the
// oldest events are dropped. A collector that refuses a batch as bad (4xx) gets
// it no more.
class AnalyticsSender final : public AnalyticsUplink {
public:
    struct Policy {
        size_t maxBatch = 100;
        size_t maxQueued = 5000;
        double firstRetrySeconds = 1;
        double lastRetrySeconds = 60;
        double lingerSeconds = 2;  // at the end, to send what is left
        double timeoutSeconds = 5;
    };

    AnalyticsSender(const AnalyticsUplinkSettings& settings, Policy policy);
    ~AnalyticsSender() override;
    AnalyticsSender(const AnalyticsSender&) = delete;
    AnalyticsSender& operator=(const AnalyticsSender&) = delete;

    void post(const AnalyticsEvent& e) override;
    void setDesignerFile(const std::string& hash) override;

    // For tests and the benchmark: waits (at most `seconds`) until every event
    // posted so far has reached the collector; false if it has not.
    bool waitUntilSent(double seconds);
    // Events waiting for the collector, in memory and in the queue file.
    size_t queued();

    // The queue file and the install id in a data directory.
    static std::string queuePath(const std::string& dataDir) { return dataDir + "/analytics-queue.jsonl"; }
    static std::string installPath(const std::string& dataDir) { return dataDir + "/analytics-install"; }

private:
    struct Queued {
        std::string source;  // the batch fields without the events, as JSON members
        std::string event;
    };
    enum class Outcome { Sent, Refused, Failed };

    void run();
    void loadQueue();
    void saveQueue();
    Outcome sendBatch();
    std::string sourceMembers() const;

    Policy policy_;
    AnalyticsSource source_;  // the thread's own
    std::string url_, path_;
    std::string queueFile_;  // empty: the queue lives in memory only
    std::unique_ptr<DirectoryLock> queueLock_;
    std::unique_ptr<httplib::Client> client_;

    std::mutex mutex_;
    std::condition_variable wake_, sent_;
    struct Posted {
        std::string event;
        std::string designerFile;  // its hash when the event was posted
    };
    std::vector<Posted> incoming_;  // posted, not yet seen by the thread
    std::string designerFile_;      // the game's, for the next post
    uint64_t posted_ = 0, delivered_ = 0;
    size_t waiting_ = 0;  // queue_.size(), readable under mutex_
    bool stopping_ = false;
    bool queueLoaded_ = false;  // the queue file read, waiting_ true
    uint64_t seq_ = 0;

    std::deque<Queued> queue_;  // the thread's own
    bool warnedDrop_ = false, warnedRefused_ = false, warnedFile_ = false;
    std::thread thread_;
};

}  // namespace rs

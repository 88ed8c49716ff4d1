#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Batch.h"

namespace rs::collector {

// What a designer narrows the numbers to; empty: any.
struct Filter {
    std::string build;
    std::string config;
};

// The raw numbers behind the funnel, as a store counts them.
struct FunnelRows {
    struct Count {
        std::string event;
        int number = 0;  // the level for level events, 0 for round events
        int64_t count = 0;
    };
    struct Duration {
        int level = 0;
        double seconds = 0;  // game time from a level's start to its completion
    };
    struct Install {
        int64_t roundsStarted = 0, roundsComplete = 0;
    };
    std::vector<Count> counts;
    std::vector<Duration> durations;
    std::vector<Install> installs;
};

// A build and designer file that events came from, for the page's filters.
struct Facet {
    std::string build, config;
    int64_t installs = 0, events = 0;
};

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where the collector keeps events. Any number of collectors may share one
// store; an event already stored (same install, session and place) is not
// stored again. Safe to call from several threads.
class EventStore {
public:
    virtual ~EventStore() = default;
    // All of the batch or nothing; returns how many events were new.
    virtual size_t insert(const Batch& batch, int64_t receivedMs) = 0;
    virtual FunnelRows funnelRows(const Filter& filter) = 0;
    virtual std::vector<Facet> facets() = 0;
    virtual int64_t eventCount() = 0;
};

// "postgresql://..." or "postgres://..." opens PostgreSQL; anything else is a SQLite file.
// Throws StoreError with a message that never holds a password.
std::unique_ptr<EventStore> openStore(const std::string& where);
bool isPostgresUrl(const std::string& where);
// The store's name for messages: a URL's password is replaced by "***".
std::string redactedStoreName(const std::string& where);

}  // namespace rs::collector

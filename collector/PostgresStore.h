#pragma once
#include <condition_variable>
#include <mutex>
#include <vector>

#include "EventStore.h"

struct pg_conn;

namespace rs::collector {

// Events in a PostgreSQL database, so that collectors behind a load balancer
// share one store. A few connections, each used by one request at a time.
class PostgresStore final : public EventStore {
public:
    // url: postgresql://user[:password]@host[:port]/database[?options]
    explicit PostgresStore(const std::string& url, size_t connections = 4);
    ~PostgresStore() override;

    size_t insert(const Batch& batch, int64_t receivedMs) override;
    FunnelRows funnelRows(const Filter& filter) override;
    std::vector<Facet> facets() override;
    int64_t eventCount() override;

private:
    class Lease;
    pg_conn* connect();

    std::string url_;
    std::string name_;  // for messages: the URL without its password
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<pg_conn*> all_, idle_;
};

}  // namespace rs::collector

#pragma once
#include <mutex>

#include "EventStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace rs::collector {

// Events in one SQLite file (write-ahead log, so the page's reads do not stop
// the collector's writes). One connection, one caller at a time.
class SqliteStore final : public EventStore {
public:
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;

    size_t insert(const Batch& batch, int64_t receivedMs) override;
    FunnelRows funnelRows(const Filter& filter) override;
    std::vector<Facet> facets() override;
    int64_t eventCount() override;

private:
    void exec(const char* sql);
    sqlite3_stmt* prepare(const std::string& sql);
    [[noreturn]] void fail(const std::string& what);

    std::mutex mutex_;
    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

}  // namespace rs::collector

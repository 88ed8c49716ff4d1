#include "SqliteStore.h"

#include <sqlite3.h>

#include "Sql.h"

namespace rs::collector {
namespace {

// Frees a prepared statement at the end of a query.
struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

void bindFilter(sqlite3_stmt* s, const Filter& f) {
    sqlite3_bind_text(s, 1, f.build.c_str(), static_cast<int>(f.build.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, f.config.c_str(), static_cast<int>(f.config.size()), SQLITE_TRANSIENT);
}

std::string column(sqlite3_stmt* s, int i) {
    const auto* t = sqlite3_column_text(s, i);
    return t ? reinterpret_cast<const char*>(t) : "";
}

}  // namespace

SqliteStore::SqliteStore(const std::string& path) : path_(path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK)
        fail("cannot open");
    // Other collectors on the same file wait for each other's writes.
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    exec(sql::kCreateEvents);
    exec(sql::kCreateIndex);
    insert_ = prepare(sql::placeholders(sql::kInsert, '?'));
}

SqliteStore::~SqliteStore() {
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
}

void SqliteStore::fail(const std::string& what) {
    const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    throw StoreError("SQLite store " + path_ + ": " + what + " (" + why + ")");
}

void SqliteStore::exec(const char* text) {
    if (sqlite3_exec(db_, text, nullptr, nullptr, nullptr) != SQLITE_OK) fail("cannot run a statement");
}

sqlite3_stmt* SqliteStore::prepare(const std::string& text) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, text.c_str(), -1, &s, nullptr) != SQLITE_OK) fail("cannot prepare a statement");
    return s;
}

size_t SqliteStore::insert(const Batch& b, int64_t receivedMs) {
    std::lock_guard lock(mutex_);
    exec("BEGIN IMMEDIATE");
    size_t added = 0;
    try {
        for (const Event& e : b.events) {
            sqlite3_stmt* s = insert_;
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
            const std::string* texts[] = {&b.install, &b.session};
            for (int i = 0; i < 2; ++i) sqlite3_bind_text(s, i + 1, texts[i]->c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(s, 3, e.seq);
            sqlite3_bind_text(s, 4, b.build.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(s, 5, b.config.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(s, 6, e.event.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(s, 7, e.number);
            if (e.wins) sqlite3_bind_int(s, 8, *e.wins);
            if (e.losses) sqlite3_bind_int(s, 9, *e.losses);
            sqlite3_bind_int64(s, 10, e.frame);
            sqlite3_bind_double(s, 11, e.time);
            sqlite3_bind_double(s, 12, e.realtime);
            sqlite3_bind_int64(s, 13, receivedMs);
            if (sqlite3_step(s) != SQLITE_DONE) fail("cannot store an event");
            added += static_cast<size_t>(sqlite3_changes(db_));
        }
        sqlite3_reset(insert_);
        exec("COMMIT");
    } catch (...) {
        sqlite3_reset(insert_);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return added;
}

FunnelRows SqliteStore::funnelRows(const Filter& f) {
    std::lock_guard lock(mutex_);
    FunnelRows rows;
    // One read transaction: the three queries see the same events.
    exec("BEGIN");
    try {
        {
            Statement q{prepare(sql::placeholders(sql::kCounts, '?'))};
            bindFilter(q.s, f);
            while (sqlite3_step(q.s) == SQLITE_ROW)
                rows.counts.push_back({column(q.s, 0), sqlite3_column_int(q.s, 1), sqlite3_column_int64(q.s, 2)});
        }
        {
            Statement q{prepare(sql::placeholders(sql::kDurations, '?'))};
            bindFilter(q.s, f);
            while (sqlite3_step(q.s) == SQLITE_ROW)
                rows.durations.push_back({sqlite3_column_int(q.s, 0), sqlite3_column_double(q.s, 1)});
        }
        {
            Statement q{prepare(sql::placeholders(sql::kInstalls, '?'))};
            bindFilter(q.s, f);
            while (sqlite3_step(q.s) == SQLITE_ROW)
                rows.installs.push_back({sqlite3_column_int64(q.s, 0), sqlite3_column_int64(q.s, 1)});
        }
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return rows;
}

std::vector<Facet> SqliteStore::facets() {
    std::lock_guard lock(mutex_);
    std::vector<Facet> out;
    Statement q{prepare(sql::kFacets)};
    while (sqlite3_step(q.s) == SQLITE_ROW)
        out.push_back({column(q.s, 0), column(q.s, 1), sqlite3_column_int64(q.s, 2), sqlite3_column_int64(q.s, 3)});
    return out;
}

int64_t SqliteStore::eventCount() {
    std::lock_guard lock(mutex_);
    Statement q{prepare(sql::kEventCount)};
    return sqlite3_step(q.s) == SQLITE_ROW ? sqlite3_column_int64(q.s, 0) : 0;
}

}  // namespace rs::collector

/*
 * Keeps events in PostgreSQL through a fixed set of libpq connections shared by the calling
 * threads. A call takes a Lease, which waits for an idle connection, does its work on that one
 * alone and hands it back when it goes out of scope. Inserts and funnel reads run in a transaction
 * that is rolled back on a throw, so that the next user does not inherit an open one. Faults
 * become StoreError, with the redacted store name in the message.
 */
#include "PostgresStore.h"

#include <libpq-fe.h>

#include <memory>

#include "Sql.h"

namespace rs::collector {
namespace {

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

std::string oneLine(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s;
}

constexpr const char* kInsertName = "insert_event";
// Collectors that start together make the table one at a time.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7130346)";

}  // namespace

// A connection for one request, back to the pool when done.
class PostgresStore::Lease {
public:
    explicit Lease(PostgresStore& store) : store_(store) {
        std::unique_lock lock(store.mutex_);
        // Waits without a time limit. A thread that holds one Lease must not ask for a second: if
        // all connections were held that way, none would come back.
        store.freed_.wait(lock, [&] { return !store.idle_.empty(); });
        conn_ = store.idle_.back();
        store.idle_.pop_back();
    }
    ~Lease() {
        {
            std::lock_guard lock(store_.mutex_);
            store_.idle_.push_back(conn_);
        }
        store_.freed_.notify_one();
    }
    pg_conn* get() {
        // A connection lost (server restarted) is made again before use.
        if (PQstatus(conn_) != CONNECTION_OK) {
            // PQstatus tells what the last exchange found and does not probe the server, so the
            // statement that meets the break fails and a later use reconnects. Prepared statements
            // end with their session, hence the new prepare.
            PQreset(conn_);
            if (PQstatus(conn_) == CONNECTION_OK) prepareInsert();
        }
        return conn_;
    }
    void prepareInsert() {
        // The result is dropped here: if this failed, the next insert fails on the missing
        // statement and reports it.
        Result r(PQprepare(conn_, kInsertName, sql::placeholders(sql::kInsert, '$').c_str(), 13, nullptr));
        (void)r;
    }

    // Runs a statement with text parameters; throws on a fault.
    Result run(const char* text, const std::vector<const char*>& params, ExecStatusType want = PGRES_TUPLES_OK) {
        Result r(
            PQexecParams(get(), text, static_cast<int>(params.size()), nullptr, params.data(), nullptr, nullptr, 0));
        check(r.get(), want);
        return r;
    }
    // A null result counts as a fatal error in libpq and throws too. Call this before another
    // command on the connection, which would replace the error text.
    void check(PGresult* r, ExecStatusType want) {
        if (PQresultStatus(r) != want)
            throw StoreError("PostgreSQL store " + store_.name_ + ": " + oneLine(PQerrorMessage(conn_)));
    }
    void command(const char* text) {
        Result r(PQexec(get(), text));
        const ExecStatusType s = PQresultStatus(r.get());
        // BEGIN and COMMIT return no rows, while the SELECT that takes the schema lock returns
        // one.
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
            throw StoreError("PostgreSQL store " + store_.name_ + ": " + oneLine(PQerrorMessage(conn_)));
    }

private:
    PostgresStore& store_;
    pg_conn* conn_ = nullptr;
};

PostgresStore::PostgresStore(const std::string& url, size_t connections) : url_(url), name_(redactedStoreName(url)) {
    // connections must be at least 1, or the Lease below waits forever.
    for (size_t i = 0; i < connections; ++i) {
        all_.push_back(connect());
        idle_.push_back(all_.back());
    }
    Lease c(*this);
    c.command("BEGIN");
    // The lock belongs to the transaction, so it must come after BEGIN, and COMMIT releases it.
    c.command(kSchemaLock);
    c.command(sql::kCreateEvents);
    c.command(sql::kCreateIndex);
    c.command("COMMIT");
    // The server checks the statement against the table, so it is prepared after that exists. The
    // loop uses all_ directly because c still holds one of the connections.
    for (pg_conn* conn : all_) {
        Result r(PQprepare(conn, kInsertName, sql::placeholders(sql::kInsert, '$').c_str(), 13, nullptr));
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
            throw StoreError("PostgreSQL store " + name_ + ": " + oneLine(PQerrorMessage(conn)));
    }
}

PostgresStore::~PostgresStore() {
    for (pg_conn* c : all_) PQfinish(c);
}

pg_conn* PostgresStore::connect() {
    pg_conn* c = PQconnectdb(url_.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        // libpq's own words name the host and the fault, never the password.
        const std::string why = c ? oneLine(PQerrorMessage(c)) : "out of memory";
        PQfinish(c);
        // When the constructor throws, the destructor does not run, so the connections made so far
        // are closed here.
        for (pg_conn* other : all_) PQfinish(other);
        all_.clear();
        throw StoreError("cannot open the PostgreSQL store " + name_ + ": " + why);
    }
    Result quiet(PQexec(c, "SET client_min_messages = warning"));
    return c;
}

size_t PostgresStore::insert(const Batch& b, int64_t receivedMs) {
    Lease c(*this);
    c.command("BEGIN");
    size_t added = 0;
    try {
        for (const Event& e : b.events) {
            const std::string seq = std::to_string(e.seq), number = std::to_string(e.number),
                              wins = e.wins ? std::to_string(*e.wins) : "",
                              losses = e.losses ? std::to_string(*e.losses) : "", frame = std::to_string(e.frame),
                              received = std::to_string(receivedMs);
            char time[32], realtime[32];
            // 17 significant digits bring a double back exactly.
            std::snprintf(time, sizeof time, "%.17g", e.time);
            std::snprintf(realtime, sizeof realtime, "%.17g", e.realtime);
            // The order and the count of 13 have to match the placeholders of sql::kInsert and
            // both PQprepare calls. A null pointer is sent as SQL NULL, so wins and losses of a
            // level event are NULL rather than empty text.
            const char* params[13] = {b.install.c_str(),
                                      b.session.c_str(),
                                      seq.c_str(),
                                      b.build.c_str(),
                                      b.config.c_str(),
                                      e.event.c_str(),
                                      number.c_str(),
                                      e.wins ? wins.c_str() : nullptr,
                                      e.losses ? losses.c_str() : nullptr,
                                      frame.c_str(),
                                      time,
                                      realtime,
                                      received.c_str()};
            Result r(PQexecPrepared(c.get(), kInsertName, 13, params, nullptr, nullptr, 0));
            c.check(r.get(), PGRES_COMMAND_OK);
            // The number of affected rows comes as text; the sum is what the caller reports as
            // stored.
            added += static_cast<size_t>(std::atoll(PQcmdTuples(r.get())));
        }
        c.command("COMMIT");
    } catch (...) {
        // The error text is already in the exception, so this command may overwrite it. It runs
        // while c still holds the connection, before another thread can take it.
        Result r(PQexec(c.get(), "ROLLBACK"));
        throw;
    }
    return added;
}

FunnelRows PostgresStore::funnelRows(const Filter& f) {
    Lease c(*this);
    FunnelRows rows;
    const std::vector<const char*> params{f.build.c_str(), f.config.c_str()};
    // One snapshot: the three queries see the same events.
    c.command("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    try {
        Result counts = c.run(sql::placeholders(sql::kCounts, '$').c_str(), params);
        for (int i = 0; i < PQntuples(counts.get()); ++i)
            rows.counts.push_back({PQgetvalue(counts.get(), i, 0), std::atoi(PQgetvalue(counts.get(), i, 1)),
                                   std::atoll(PQgetvalue(counts.get(), i, 2))});
        Result times = c.run(sql::placeholders(sql::kDurations, '$').c_str(), params);
        for (int i = 0; i < PQntuples(times.get()); ++i)
            rows.durations.push_back(
                {std::atoi(PQgetvalue(times.get(), i, 0)), std::atof(PQgetvalue(times.get(), i, 1))});
        Result installs = c.run(sql::placeholders(sql::kInstalls, '$').c_str(), params);
        for (int i = 0; i < PQntuples(installs.get()); ++i)
            rows.installs.push_back(
                {std::atoll(PQgetvalue(installs.get(), i, 0)), std::atoll(PQgetvalue(installs.get(), i, 1))});
        c.command("COMMIT");
    } catch (...) {
        Result r(PQexec(c.get(), "ROLLBACK"));
        throw;
    }
    return rows;
}

std::vector<Facet> PostgresStore::facets() {
    Lease c(*this);
    // A single statement sees one snapshot by itself, so no transaction is opened.
    Result r = c.run(sql::kFacets, {});
    std::vector<Facet> out;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        out.push_back({PQgetvalue(r.get(), i, 0), PQgetvalue(r.get(), i, 1), std::atoll(PQgetvalue(r.get(), i, 2)),
                       std::atoll(PQgetvalue(r.get(), i, 3))});
    return out;
}

int64_t PostgresStore::eventCount() {
    Lease c(*this);
    Result r = c.run(sql::kEventCount, {});
    // The query must return a row, since the first is read without looking at how many came.
    return std::atoll(PQgetvalue(r.get(), 0, 0));
}

}  // namespace rs::collector

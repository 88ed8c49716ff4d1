#pragma once
// The statements both stores run, in one place; each store writes its own
// placeholders (@N below: ?N for SQLite, $N for PostgreSQL). Every value from
// outside is a bound parameter, never part of the text.
#include <string>

namespace rs::collector::sql {

inline const char* kCreateEvents =
    "CREATE TABLE IF NOT EXISTS events ("
    " install TEXT NOT NULL, session TEXT NOT NULL, seq BIGINT NOT NULL,"
    " build TEXT NOT NULL, config TEXT NOT NULL, event TEXT NOT NULL, number INTEGER NOT NULL,"
    " wins INTEGER, losses INTEGER, frame BIGINT NOT NULL, time DOUBLE PRECISION NOT NULL,"
    " realtime DOUBLE PRECISION NOT NULL, received_ms BIGINT NOT NULL,"
    " PRIMARY KEY (install, session, seq))";
inline const char* kCreateIndex = "CREATE INDEX IF NOT EXISTS events_by_build ON events (build, config)";

inline const char* kInsert =
    "INSERT INTO events (install, session, seq, build, config, event, number, wins, losses, frame, time,"
    " realtime, received_ms) VALUES (@1, @2, @3, @4, @5, @6, @7, @8, @9, @10, @11, @12, @13)"
    " ON CONFLICT DO NOTHING";

// @1 build, @2 config; an empty one matches any.
#define RS_FILTER " (@1 = '' OR build = @1) AND (@2 = '' OR config = @2) "

inline const char* kCounts =
    "SELECT event, CASE WHEN event LIKE 'level%' THEN number ELSE 0 END AS n, COUNT(*) FROM events"
    " WHERE" RS_FILTER "GROUP BY event, n";

// A level's time: from its start to the completion that follows it in the same session.
inline const char* kDurations =
    "SELECT number, time - start_time FROM ("
    " SELECT number, event, time,"
    " LAG(event) OVER w AS before, LAG(time) OVER w AS start_time"
    " FROM events WHERE event IN ('level_started', 'level_complete') AND" RS_FILTER
    " WINDOW w AS (PARTITION BY install, session, number ORDER BY seq)"
    ") AS paired WHERE event = 'level_complete' AND before = 'level_started'";

inline const char* kInstalls =
    "SELECT SUM(CASE WHEN event = 'round_started' THEN 1 ELSE 0 END),"
    " SUM(CASE WHEN event = 'round_complete' THEN 1 ELSE 0 END)"
    " FROM events WHERE" RS_FILTER "GROUP BY install";

#undef RS_FILTER

inline const char* kFacets =
    "SELECT build, config, COUNT(DISTINCT install), COUNT(*) FROM events GROUP BY build, config"
    " ORDER BY MIN(received_ms)";

inline const char* kEventCount = "SELECT COUNT(*) FROM events";

// The text with @N written as prefix + N.
inline std::string placeholders(const char* text, char prefix) {
    std::string out;
    for (const char* p = text; *p; ++p) out += *p == '@' ? prefix : *p;
    return out;
}

}  // namespace rs::collector::sql

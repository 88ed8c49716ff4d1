/*
 * Picks the store from the text that names it, PostgreSQL for its URL schemes and SQLite for the
 * rest, and masks passwords in that text for use in messages.
 */
#include "EventStore.h"

#include "PostgresStore.h"
#include "SqliteStore.h"

namespace rs::collector {

bool isPostgresUrl(const std::string& where) {
    return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

std::string redactedStoreName(const std::string& where) {
    if (!isPostgresUrl(where)) return where;
    std::string out = where;
    const size_t start = out.find("://") + 3;
    const size_t at = out.find('@', start);
    const size_t slash = out.find('/', start);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
        const size_t colon = out.find(':', start);
        if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
    }
    // A password may also be given as an option after "?".
    for (size_t p = out.find("password=", start); p != std::string::npos; p = out.find("password=", p + 1)) {
        // 9 is the length of "password="; the value runs to the next "&" or the end.
        const size_t from = p + 9;
        const size_t end = out.find('&', from);
        out.replace(from, (end == std::string::npos ? out.size() : end) - from, "***");
    }
    return out;
}

std::unique_ptr<EventStore> openStore(const std::string& where) {
    if (isPostgresUrl(where)) return std::make_unique<PostgresStore>(where);
    return std::make_unique<SqliteStore>(where);
}

}  // namespace rs::collector

#pragma once
#include <string>

namespace rs::collector {

// A PostgreSQL server of its own in a temporary directory, on a free loopback
// port, for as long as this object lives (Debian's postgresql package; run as
// the postgres user when this process is root, as initdb demands).
class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool running() const { return running_; }
    const std::string& problem() const { return problem_; }
    int port() const { return port_; }
    // A fresh, empty database on the server; its URL.
    std::string freshDatabase();

private:
    int run(const std::string& command);

    std::string dir_, bin_, asUser_;
    int port_ = 0;
    int databases_ = 0;
    bool running_ = false;
    std::string problem_;
};

// One server for the whole test program, started when first asked for.
PostgresServer& sharedPostgres();

}  // namespace rs::collector

#include "PostgresServer.h"

#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace rs::collector {
namespace {

int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(s);
    return ntohs(a.sin_port);
}

// Debian keeps each major version's programs apart; the newest is taken.
std::string postgresBin() {
    std::string best;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        const std::string bin = e.path().string() + "/bin";
        if (std::filesystem::exists(bin + "/initdb") && bin > best) best = bin;
    }
    return best;
}

}  // namespace

PostgresServer::PostgresServer() {
    bin_ = postgresBin();
    if (bin_.empty()) {
        problem_ = "no PostgreSQL under /usr/lib/postgresql (./run setup installs postgresql)";
        return;
    }
    char pattern[] = "/tmp/ringsmith-pg-XXXXXX";
    if (!::mkdtemp(pattern)) {
        problem_ = "cannot make a temporary directory";
        return;
    }
    dir_ = pattern;
    if (::geteuid() == 0) {
        asUser_ = "runuser -u postgres -- ";
        run("chown postgres " + dir_);
    }
    port_ = freePort();
    if (run(asUser_ + bin_ + "/initdb -D " + dir_ + "/data -A trust -U ringsmith -E UTF8 --no-sync >" + dir_ +
            "/initdb.log 2>&1") != 0) {
        problem_ = "initdb failed (see " + dir_ + "/initdb.log)";
        return;
    }
    // Only on loopback, its socket in its own directory; durability is not under test.
    const std::string options = "-c listen_addresses=127.0.0.1 -p " + std::to_string(port_) +
                                " -c unix_socket_directories=" + dir_ + " -c fsync=off -c synchronous_commit=off";
    if (run(asUser_ + bin_ + "/pg_ctl -D " + dir_ + "/data -l " + dir_ + "/server.log -w -t 60 -o '" + options +
            "' start >/dev/null 2>&1") != 0) {
        problem_ = "the PostgreSQL server did not start (see " + dir_ + "/server.log)";
        return;
    }
    running_ = true;
}

PostgresServer::~PostgresServer() {
    if (running_) run(asUser_ + bin_ + "/pg_ctl -D " + dir_ + "/data -m immediate -w stop >/dev/null 2>&1");
    if (!dir_.empty() && problem_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

// From the server's own directory: the postgres user may not enter the one this process runs in.
int PostgresServer::run(const std::string& command) { return std::system(("cd " + dir_ + " && " + command).c_str()); }

std::string PostgresServer::freshDatabase() {
    const std::string server = "postgresql://ringsmith@127.0.0.1:" + std::to_string(port_);
    const std::string name = "events_" + std::to_string(++databases_);
    PGconn* admin = PQconnectdb((server + "/postgres").c_str());
    PGresult* r = PQexec(admin, ("CREATE DATABASE " + name).c_str());
    PQclear(r);
    PQfinish(admin);
    return server + "/" + name;
}

PostgresServer& sharedPostgres() {
    static PostgresServer server;
    return server;
}

}  // namespace rs::collector

// ringsmith-collector: receives the game's analytics events and serves the
// designers' page. See --help.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Collector.h"
#include "EventStore.h"

namespace {

const char* kUsage =
    "usage: ringsmith-collector [--host ADDR] [--port N] [--store FILE | --store postgresql://...]\n"
    "  --host ADDR   address to listen on (default 127.0.0.1)\n"
    "  --port N      port to listen on (default 8090)\n"
    "  --store FILE  SQLite file of events (default: events.sqlite in $XDG_DATA_HOME/ringsmith-collector,\n"
    "                else ~/.local/share/ringsmith-collector)\n"
    "  --store postgresql://USER[:PASSWORD]@HOST[:PORT]/DB   a PostgreSQL database that any number of\n"
    "                collectors share (the password may come from PGPASSWORD or ~/.pgpass instead)\n"
    "  --help        this text\n"
    "POST /api/events takes a batch; GET / is the designers' page; GET /api/funnel its numbers.\n";

struct UsageError {
    std::string why;
};

std::string defaultStore() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string dir;
    if (xdg && xdg[0] == '/')
        dir = std::string(xdg) + "/ringsmith-collector";
    else if (home && home[0] == '/')
        dir = std::string(home) + "/.local/share/ringsmith-collector";
    else
        throw UsageError{"no data directory (HOME and XDG_DATA_HOME are unset or relative): give --store FILE"};
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir + "/events.sqlite";
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1", store;
    int port = 8090;
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            auto value = [&]() -> const std::string& {
                if (i + 1 >= args.size() || args[i + 1].empty()) throw UsageError{a + " needs a value"};
                return args[++i];
            };
            if (a == "--help" || a == "-h") {
                std::fputs(kUsage, stdout);
                return 0;
            } else if (a == "--host")
                host = value();
            else if (a == "--store")
                store = value();
            else if (a == "--port") {
                const std::string& v = value();
                if (v.size() > 5 || v.find_first_not_of("0123456789") != std::string::npos || std::stoi(v) < 1 ||
                    std::stoi(v) > 65535)
                    throw UsageError{"--port needs a number from 1 to 65535, got \"" + v + "\""};
                port = std::stoi(v);
            } else
                throw UsageError{"unknown argument \"" + a + "\" (see --help)"};
        }
        if (store.empty()) store = defaultStore();
    } catch (const UsageError& e) {
        std::fprintf(stderr, "ringsmith-collector: %s\n", e.why.c_str());
        return 2;
    }

    // SIGINT and SIGTERM end the collector cleanly; a thread waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    const std::string name = rs::collector::redactedStoreName(store);
    std::unique_ptr<rs::collector::EventStore> events;
    try {
        events = rs::collector::openStore(store);
    } catch (const rs::collector::StoreError& e) {
        std::fprintf(stderr, "ringsmith-collector: %s\n", e.what());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    rs::collector::Collector collector(
        *events, [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); });
    if (collector.bind(host, port) < 0) {
        std::fprintf(stderr,
                     "ringsmith-collector: cannot listen on %s:%d (in use, or not an address of this machine)\n",
                     host.c_str(), port);
        return 1;
    }
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        collector.stop();
    });
    std::fprintf(stderr, "ringsmith-collector: storing in %s; listening on http://%s:%d/\n", name.c_str(), host.c_str(),
                 port);
    collector.serve();
    // serve() also returns when the socket fails: the waiting thread is let go.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return 0;
}

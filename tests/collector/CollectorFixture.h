#pragma once
// A collector in this process on a free loopback port, over a SQLite file in
// a temporary directory, with a clock the test moves.
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "Collector.h"
#include "EventStore.h"

namespace rs::collector::testing {

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/ringsmith-collector-XXXXXX";
        path_ = ::mkdtemp(pattern) ? pattern : "";
    }
    ~TempDir() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class RunningCollector {
public:
    // port 0: a free one.
    explicit RunningCollector(const std::string& storePath, int port = 0, double floodRate = 20,
                              double floodBurst = 2000)
        : store(openStore(storePath)),
          collector(std::make_unique<Collector>(
              *store, [this] { return now; }, floodRate, floodBurst)) {
        this->port = collector->bind("127.0.0.1", port);
        thread = std::thread([this] { collector->serve(); });
    }
    ~RunningCollector() { stop(); }
    // As if the process died: no more answers, the store closed.
    void stop() {
        if (!collector) return;
        collector->stop();
        thread.join();
        collector.reset();
        store.reset();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }

    double now = 0;
    std::unique_ptr<EventStore> store;
    std::unique_ptr<Collector> collector;
    int port = -1;
    std::thread thread;
};

}  // namespace rs::collector::testing

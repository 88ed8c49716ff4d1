#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "EventStore.h"
#include "FloodGuard.h"

namespace httplib {
class Server;
}

namespace rs::collector {

// The collector's HTTP side: POST /api/events stores a batch, GET /api/funnel
// and /api/facets give the designers' numbers, GET / the page that shows them.
class Collector {
public:
    // now: seconds of a steady clock, for the flood guard.
    Collector(EventStore& store, std::function<double()> now, double floodEventsPerSecond = 20,
              double floodBurst = 2000);
    ~Collector();

    // Binds the address; port 0 takes a free one. Returns the port, or -1.
    int bind(const std::string& host, int port);
    // Serves until stop(), from any thread. After a bind that worked, serve() must follow.
    void serve();
    void stop();

private:
    void routes();

    EventStore& store_;
    std::function<double()> now_;
    FloodGuard guard_;
    std::unique_ptr<httplib::Server> server_;
    std::atomic<bool> bound_{false}, served_{false};
};

// The designers' page, built into the collector.
extern const char* const kDesignersPage;

}  // namespace rs::collector

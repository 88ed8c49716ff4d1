/*
 * Puts the event store behind HTTP: a posted batch is parsed, charged against its install's
 * allowance and stored, and the GET paths turn the store's rows into JSON or return the page. The
 * constructor registers the handlers, then bind() and serve() run them until stop(). httplib calls
 * handlers from several threads at once, so the store, the guard and the clock function they share
 * must bear concurrent calls. Refusals go through refuse(), which gives the client one line of
 * text.
 */
#include "Collector.h"

#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "Batch.h"
#include "Funnel.h"

namespace rs::collector {
namespace {

// One line, printable, for a client that shows it as it is.
std::string line(std::string why) {
    // The reasons can quote keys and event names from the request, so control characters are
    // replaced. Without the cast, a signed char would make the bytes of UTF-8 text negative and
    // turn them into "?" too.
    for (char& c : why)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return why + "\n";
}

void refuse(httplib::Response& res, int status, const std::string& why) {
    res.status = status;
    res.set_content(line(why), "text/plain; charset=utf-8");
}

bool plainFilterValue(const std::string& v) {
    return v.size() <= 64 &&
           v.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._+-") ==
               std::string::npos;
}

int64_t wallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Collector::Collector(EventStore& store, std::function<double()> now, double floodEventsPerSecond, double floodBurst)
    : store_(store),
      now_(std::move(now)),
      guard_(floodEventsPerSecond, floodBurst),
      server_(std::make_unique<httplib::Server>()) {
    routes();
}

// Defined here because the header only declares httplib::Server, and unique_ptr needs the whole
// type to delete it.
Collector::~Collector() = default;

int Collector::bind(const std::string& host, int port) {
    const int bound = port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
    // True only when a port was taken, so that after a failed bind stop() does not wait for a
    // serve() that will not come.
    bound_ = bound > 0;
    return bound;
}

void Collector::serve() {
    server_->listen_after_bind();
    // Keeps a stop() that comes after the server has ended from waiting for it to run again.
    served_ = true;
}

void Collector::stop() {
    // Once bound, the socket takes connections; only a running server closes
    // it, so a stop asked for before serve() has begun waits for it.
    while (bound_ && !served_ && !server_->is_running()) std::this_thread::yield();
    server_->stop();
}

void Collector::routes() {
    httplib::Server& s = *server_;
    // Bodies past the batch limit are not read at all; the handler gives those up to it their own line.
    s.set_payload_max_length(kMaxBatchBytes);
    // Small requests and answers: without this, each waits on the peer's delayed acknowledgement.
    s.set_tcp_nodelay(true);
    s.set_read_timeout(5, 0);
    s.set_write_timeout(5, 0);
    // The game's pages are served from another origin; events carry nothing
    // personal and no cookie is read, so any page may send and read.
    s.set_default_headers({{"Access-Control-Allow-Origin", "*"}});
    s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        // A body is already there when a handler called refuse(); leaving it alone keeps that
        // reason. The lines below are for answers httplib made itself, such as an unknown path.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        if (res.status == 413)
            refuse(res, 413, "the batch is over " + std::to_string(kMaxBatchBytes) + " bytes");
        else if (res.status == 404)
            refuse(res, 404, "no such page: try / or /api/funnel");
        else
            refuse(res, res.status, "the request cannot be served");
        return httplib::Server::HandlerResponse::Handled;
    }));
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string why = "the collector failed";
        // StoreError is a std::exception, so its catch has to come first. What is neither keeps
        // the default text.
        try {
            std::rethrow_exception(ep);
        } catch (const StoreError& e) {
            why = std::string("the store failed: ") + e.what();
        } catch (const std::exception& e) {
            why = std::string("the collector failed: ") + e.what();
        } catch (...) {}
        refuse(res, 503, why);
    });

    s.Options("/api/events", [](const httplib::Request&, httplib::Response& res) {
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "POST");
        res.set_header("Access-Control-Allow-Headers", "Content-Type");
        res.set_header("Access-Control-Max-Age", "86400");
    });

    s.Post("/api/events", [this](const httplib::Request& req, httplib::Response& res) {
        // text/plain is what a page's beacon and a request without a preflight send.
        const std::string type = req.get_header_value("Content-Type");
        // Cuts parameters off: "text/plain;charset=UTF-8" compares as "text/plain".
        const std::string base = type.substr(0, type.find(';'));
        if (base != "application/json" && base != "text/plain")
            return refuse(res, 415,
                          "a batch is sent as application/json or text/plain, not \"" + base.substr(0, 60) + "\"");
        if (req.body.size() > kMaxBatchBytes)
            return refuse(res, 413, "the batch is over " + std::to_string(kMaxBatchBytes) + " bytes");
        std::string why;
        const std::optional<Batch> batch = parseBatch(req.body, why);
        if (!batch) return refuse(res, 400, why);
        // The guard needs the install and the event count, so it comes after parsing. It charges
        // the whole batch or none of it, and events that prove to be duplicates are charged as
        // well.
        if (!guard_.admit(batch->install, batch->events.size(), now_()))
            return refuse(res, 429, "too many events from this install; send again later");
        const size_t added = store_.insert(*batch, wallMs());
        // A batch may be sent again: with 10 events of which 7 are already stored, this says
        // stored 3, duplicates 7.
        nlohmann::ordered_json out{{"stored", added}, {"duplicates", batch->events.size() - added}};
        res.set_content(out.dump() + "\n", "application/json");
    });

    auto filterOf = [](const httplib::Request& req, httplib::Response& res, Filter& f) {
        // A parameter that was not given reads as an empty string, which passes the check and
        // means any.
        f.build = req.get_param_value("build");
        f.config = req.get_param_value("config");
        for (const std::string* v : {&f.build, &f.config})
            if (!plainFilterValue(*v)) {
                refuse(res, 400, "build and config are letters, digits and ._+- (at most 64)");
                return false;
            }
        return true;
    };

    s.Get("/api/funnel", [this, filterOf](const httplib::Request& req, httplib::Response& res) {
        Filter f;
        // On false the 400 is already written to res.
        if (!filterOf(req, res, f)) return;
        res.set_header("Cache-Control", "no-store");
        res.set_content(funnelJson(store_.funnelRows(f), f).dump() + "\n", "application/json");
    });

    s.Get("/api/facets", [this](const httplib::Request&, httplib::Response& res) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const Facet& f : store_.facets())
            out.push_back({{"build", f.build}, {"config", f.config}, {"installs", f.installs}, {"events", f.events}});
        res.set_header("Cache-Control", "no-store");
        res.set_content(out.dump() + "\n", "application/json");
    });

    s.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });

    s.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-cache");
        // Script and style written into the page may run; other loads, such as calls to /api, are
        // limited to this origin.
        res.set_header("Content-Security-Policy",
                       "default-src 'self'; style-src 'unsafe-inline'; script-src 'unsafe-inline'");
        res.set_content(kDesignersPage, "text/html; charset=utf-8");
    });
}

}  // namespace rs::collector

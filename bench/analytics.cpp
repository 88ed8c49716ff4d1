// The analytics collector under load and the game's own cost of sending:
// events a second stored through HTTP into SQLite and into PostgreSQL (a server
// of its own), the latency of a batch (p50, p99), and what post() and a frame
// cost with a sender attached against without.
//   bench_analytics [BATCHES]   (default 2000 batches of one round's 12 events)
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "Collector.h"
#include "EventStore.h"
#include "PostgresServer.h"
#include "app/App.h"
#include "platform/services/http/AnalyticsSender.h"

using namespace rs;
using Clock = std::chrono::steady_clock;

namespace {

// Also the size of the latency table in storeBench, one row for each client thread.
constexpr int kClients = 8;

// Takes its own copy, since it sorts. The index is q times the size, cut to a whole number and
// held to the last element: of 2000 values, 0.5 picks index 1000 and 1.0 would be index 2000, so
// it is held to 1999, the maximum. An empty list gives 0.
double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// The number fills the first sixteen digits and a constant the last sixteen, so different numbers
// give different ids. The buffer is 32 digits and the closing null.
std::string hex32(uint64_t n) {
    char b[33];
    std::snprintf(b, sizeof b, "%016llx%016llx", static_cast<unsigned long long>(n), 0x5eedull);
    return b;
}

// One round's batch, as the game sends it, from install n.
std::string roundBody(uint64_t n) {
    // The session takes n + 1, so callers have to step n by two to keep ids apart: storeBench
    // gives batch 0 the numbers 1 and 2, batch 1 the numbers 3 and 4.
    nlohmann::json j{
        {"install", hex32(n)}, {"session", hex32(n + 1)}, {"build", "bench"}, {"config", "00112233aabbccdd"}};
    // A reference into j, so what add() pushes lands in the body that is dumped at the end.
    auto& events = j["events"] = nlohmann::json::array();
    int seq = 0;
    double t = 0;
    auto add = [&](const char* e, const char* key, int number) {
        // A braced list is evaluated from left to right, so "frame" sees seq already raised: the
        // first event has seq 0 and frame 100.
        nlohmann::json x{{"seq", seq++},       {"event", e}, {key, number},
                         {"frame", seq * 100}, {"time", t},  {"realtime", t}};
        // Tells the round events by the first letter of their key; the level events carry neither
        // field.
        if (key[0] == 'r') x["wins"] = x["losses"] = -1;
        events.push_back(x);
        t += 3.5;
    };
    add("level_started", "level", 1);
    add("round_started", "round", 1);
    // Level 1 was started above, so the loop starts only levels 2 to 5. With 2 events before it, 5
    // completions and 4 starts in it and 1 after it, the batch has 12.
    for (int l = 1; l <= 5; ++l) {
        if (l > 1) add("level_started", "level", l);
        add("level_complete", "level", l);
    }
    add("round_complete", "round", 1);
    return j.dump();
}

// Runs a collector on a thread of its own and has the clients empty one shared list of batches
// into it, then sets the count the store reports against the wall time.
void storeBench(const char* name, const std::string& where, int batches) {
    auto store = collector::openStore(where);
    const auto start = Clock::now();
    collector::Collector c(*store, [start] { return std::chrono::duration<double>(Clock::now() - start).count(); });
    // Port 0 lets the system pick a free one. Binding comes before the serving thread starts, so
    // the clients have the real port number in hand.
    const int port = c.bind("127.0.0.1", 0);
    std::thread server([&] { c.serve(); });
    std::vector<std::string> bodies;
    // Built before t0, so making the JSON is no part of the measured time.
    for (int i = 0; i < batches; ++i) bodies.push_back(roundBody(static_cast<uint64_t>(i) * 2 + 1));
    std::atomic<int> next{0}, failed{0};
    // Each client appends to its own row, which needs no lock; the rows are read after the join.
    std::vector<std::vector<double>> latency(kClients);
    const auto t0 = Clock::now();
    std::vector<std::thread> clients;
    for (int k = 0; k < kClients; ++k)
        clients.emplace_back([&, k] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            // The atomic counter hands each index to one client. A client leaves when the index it
            // draws is past the last batch.
            for (int i = next++; i < batches; i = next++) {
                const auto s = Clock::now();
                const auto r = client.Post("/api/events", bodies[i], "application/json");
                latency[k].push_back(std::chrono::duration<double, std::milli>(Clock::now() - s).count());
                // No response at all counts as a failure just as a status other than 200 does; its
                // latency has been recorded either way.
                if (!r || r->status != 200) ++failed;
            }
        });
    for (auto& t : clients) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::vector<double> all;
    for (auto& l : latency) all.insert(all.end(), l.begin(), l.end());
    const int64_t stored = store->eventCount();
    std::printf("%-10s %7lld events in %6.2f s: %8.0f events/s (%6.0f batches/s); batch p50 %6.2f ms, p99 %6.2f ms%s\n",
                name, static_cast<long long>(stored), seconds, static_cast<double>(stored) / seconds, batches / seconds,
                percentile(all, 0.5), percentile(all, 0.99), failed ? "  SOME FAILED" : "");
    // join() waits for serve() to return, so the stop has to come first.
    c.stop();
    server.join();
}

// Frame times of one headless autoplay round, with or without a sender.
std::vector<double> roundFrames(const std::string& dataDir, const std::string& url) {
    Options o;
    o.headless = true;
    o.autoplay = true;
    o.rounds = 1;
    o.dataDir = dataDir;
    o.analyticsUrl = url;
    App app(o);
    std::vector<double> frames;
    frames.reserve(8000);
    while (true) {
        const auto s = Clock::now();
        // The frame that returns false is timed and kept too; building the App is not.
        const bool more = app.frame(o.frameTime());
        frames.push_back(std::chrono::duration<double, std::micro>(Clock::now() - s).count());
        if (!more) break;
    }
    return frames;
}

void frameCostBench(const std::string& dir) {
    auto store = collector::openStore(dir + "/frames.sqlite");
    collector::Collector c(*store, [] { return 0.0; });
    const int port = c.bind("127.0.0.1", 0);
    std::thread server([&] { c.serve(); });
    const std::string url = "http://127.0.0.1:" + std::to_string(port);

    // post(): what a frame that reports an event pays.
    {
        std::filesystem::create_directories(dir + "/post");
        AnalyticsSender sender({url, dir + "/post", "00112233aabbccdd"}, {});
        std::vector<double> calls;
        for (int i = 0; i < 2000; ++i) {
            const AnalyticsEvent e{AnalyticsEvent::Type::LevelComplete, 1 + i % 5};
            // Only the call is between the two clock readings; the event is built before them.
            const auto s = Clock::now();
            sender.post(e);
            calls.push_back(std::chrono::duration<double, std::micro>(Clock::now() - s).count());
        }
        // Waiting for delivery comes after the samples are taken, so it is in none of them.
        sender.waitUntilSent(30);
        std::printf("post():    p50 %.2f us, p99 %.2f us, max %.1f us a call (a frame is 16667 us)\n",
                    percentile(calls, 0.5), percentile(calls, 0.99), percentile(calls, 1.0));
    }
    // Whole rounds, interleaved: with a sender and without.
    std::vector<double> with, without;
    // Taking turns spreads a slow drift of the machine over both sides. Each run has a data
    // directory of its own, so none starts from what another wrote.
    for (int run = 0; run < 3; ++run) {
        const auto a = roundFrames(dir + "/without" + std::to_string(run), "");
        const auto b = roundFrames(dir + "/with" + std::to_string(run), url);
        without.insert(without.end(), a.begin(), a.end());
        with.insert(with.end(), b.begin(), b.end());
    }
    std::printf(
        "frames:    without a sender p50 %.0f us, p99 %.0f us; with one p50 %.0f us, p99 %.0f us (%zu frames each)\n",
        percentile(without, 0.5), percentile(without, 0.99), percentile(with, 0.5), percentile(with, 0.99),
        with.size());
    c.stop();
    server.join();
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is no number, which is raised to 10 as any smaller count is.
    const int batches = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    // mkdtemp writes the name it chose over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/ringsmith-bench-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    std::printf("%d batches of 12 events from %d clients over HTTP\n", batches, kClients);
    storeBench("SQLite", dir + "/events.sqlite", batches);
    {
        // The server object lives for this block only, so it is gone before the frames are timed.
        // If it is not running, its reason is printed and the bench goes on.
        collector::PostgresServer pg;
        if (pg.running())
            storeBench("PostgreSQL", pg.freshDatabase(), batches);
        else
            std::printf("PostgreSQL: not measured (%s)\n", pg.problem().c_str());
    }
    frameCostBench(dir);
    // Last, because the stores and the rounds' data directories are all under this directory.
    std::system(("rm -rf " + dir).c_str());
    return 0;
}

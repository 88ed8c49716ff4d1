// The game's own sending against a real collector: headless rounds with
// --analytics-url, a collector that goes away mid-round, a game that starts
// offline, the queue's bound and a batch the collector refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CollectorFixture.h"
#include "Funnel.h"
#include "app/App.h"
#include "platform/services/FileIo.h"
#include "platform/services/http/AnalyticsSender.h"
#include "scene/designer/Config.h"

namespace rs::collector {
namespace {

using namespace testing;

// A sender's wait for the collector: real sockets, so real time, but bounded.
constexpr double kDeliverySeconds = 30;

std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

Options headlessRounds(const std::string& dataDir, const std::string& url, int rounds) {
    Options o;
    o.headless = true;
    o.autoplay = true;
    o.rounds = rounds;
    o.dataDir = dataDir;
    o.analyticsUrl = url;
    return o;
}

void play(App& app) {
    while (app.frame(app.options().frameTime())) {}
}

AnalyticsSender& senderOf(App& app) { return dynamic_cast<AnalyticsSender&>(*app.analyticsUplink()); }

nlohmann::ordered_json funnelOf(EventStore& store) { return funnelJson(store.funnelRows({}), {}); }

void expectWholeRounds(EventStore& store, int rounds) {
    const auto f = funnelOf(store);
    EXPECT_EQ(f["rounds_started"], rounds);
    EXPECT_EQ(f["rounds_complete"], rounds);
    for (const auto& level : f["levels"]) {
        EXPECT_EQ(level["started"], rounds) << level["name"];
        EXPECT_EQ(level["complete"], rounds) << level["name"];
    }
}

TEST(GameSending, TwoHeadlessRoundsShowOnTheFunnel) {
    TempDir dir;
    RunningCollector server(dir.path() + "/events.sqlite");
    {
        App app(headlessRounds(dir.path() + "/game", server.url(), 2));
        play(app);
        EXPECT_TRUE(senderOf(app).waitUntilSent(kDeliverySeconds));
    }
    expectWholeRounds(*server.store, 2);
    // The game's own file is as it was: one event a line, every one of them sent.
    const auto local = lines(dir.path() + "/game/analytics.jsonl");
    EXPECT_EQ(server.store->eventCount(), static_cast<int64_t>(local.size()));
    const auto first = nlohmann::ordered_json::parse(local.front());
    std::string keys;
    for (const auto& [key, value] : first.items()) keys += key + " ";
    EXPECT_EQ(keys, "event level frame time realtime ");
    const auto facets = server.store->facets();
    ASSERT_EQ(facets.size(), 1u);
    EXPECT_EQ(facets[0].build.rfind("native-", 0), 0u) << facets[0].build;
    EXPECT_EQ(facets[0].config.size(), 16u);
    EXPECT_EQ(facets[0].installs, 1);
}

TEST(GameSending, ACollectorKilledMidRoundLosesNoEvent) {
    TempDir dir;
    const std::string store = dir.path() + "/events.sqlite";
    auto server = std::make_unique<RunningCollector>(store);
    const int port = server->port;
    App app(headlessRounds(dir.path() + "/game", server->url(), 2));
    const std::string local = dir.path() + "/game/analytics.jsonl";
    // Into the first round's pour: level 1 done, level 2 begun.
    while (lines(local).size() < 4) ASSERT_TRUE(app.frame(app.options().frameTime()));
    ASSERT_TRUE(senderOf(app).waitUntilSent(kDeliverySeconds));
    EXPECT_EQ(server->store->eventCount(), 4);
    server->stop();

    play(app);  // both rounds end while nobody listens
    EXPECT_EQ(lines(local).size(), 24u);
    EXPECT_GT(senderOf(app).queued(), 0u);
    EXPECT_GT(lines(dir.path() + "/game/analytics-queue.jsonl").size(), 0u) << "the unsent events wait on disk";

    server = std::make_unique<RunningCollector>(store, port);  // back, on the same store
    ASSERT_EQ(server->port, port);
    EXPECT_TRUE(senderOf(app).waitUntilSent(kDeliverySeconds));
    EXPECT_EQ(server->store->eventCount(), 24);
    expectWholeRounds(*server->store, 2);
    EXPECT_EQ(lines(dir.path() + "/game/analytics-queue.jsonl").size(), 0u);
}

TEST(GameSending, AGameThatPlayedOfflineSendsAtItsNextStart) {
    TempDir dir;
    const std::string game = dir.path() + "/game";
    {
        // Nothing listens at this port yet.
        RunningCollector probe(dir.path() + "/probe.sqlite");
        const std::string url = probe.url();
        probe.stop();
        App app(headlessRounds(game, url, 1));
        play(app);
        EXPECT_FALSE(senderOf(app).waitUntilSent(0.2));
    }
    const auto queued = lines(game + "/analytics-queue.jsonl");
    ASSERT_EQ(queued.size(), 12u);
    RunningCollector server(dir.path() + "/events.sqlite");
    {
        App app(headlessRounds(game, server.url(), 1));
        EXPECT_TRUE(senderOf(app).waitUntilSent(kDeliverySeconds)) << "last run's events, before playing";
        EXPECT_EQ(server.store->eventCount(), 12);
        play(app);
        EXPECT_TRUE(senderOf(app).waitUntilSent(kDeliverySeconds));
    }
    expectWholeRounds(*server.store, 2);
    // Two sessions of one install.
    EXPECT_EQ(funnelOf(*server.store)["rounds_per_install"]["complete"].dump(), R"([{"rounds":2,"installs":1}])");
}

TEST(GameSending, EventsAfterADesignerFileReloadCarryTheNewFilesHash) {
    TempDir dir;
    RunningCollector server(dir.path() + "/events.sqlite");
    const std::string file = dir.path() + "/scene.json";
    std::filesystem::copy_file(defaultConfigPath(), file);
    Options o = headlessRounds(dir.path() + "/game", server.url(), 1);
    o.headless = false;  // --watch is the window's; the app itself runs the same without one
    o.watch = true;
    o.config = file;
    App app(o);
    const std::string local = dir.path() + "/game/analytics.jsonl";
    while (lines(local).size() < 3) ASSERT_TRUE(app.frame(o.frameTime()));
    auto edited = nlohmann::json::parse(std::ifstream(file));
    edited["stage2"]["smokeCount"] = 12;
    std::ofstream(file) << edited.dump();
    app.reloadDesignerFile();
    play(app);
    ASSERT_TRUE(senderOf(app).waitUntilSent(kDeliverySeconds));
    const auto facets = server.store->facets();
    ASSERT_EQ(facets.size(), 2u);
    const bool firstIsOld = facets[0].config == designerFileHash(readRegularFile(defaultConfigPath()).text);
    const Facet& before = facets[firstIsOld ? 0 : 1];
    const Facet& after = facets[firstIsOld ? 1 : 0];
    EXPECT_EQ(before.config, designerFileHash(readRegularFile(defaultConfigPath()).text));
    EXPECT_EQ(before.events, 3) << "the events before the reload keep the first file's hash";
    EXPECT_EQ(after.config, designerFileHash(readRegularFile(file).text));
    const Filter reloaded{"", after.config};
    EXPECT_EQ(funnelJson(server.store->funnelRows(reloaded), reloaded)["rounds_complete"], 1);
}

AnalyticsEvent level(int n) { return {AnalyticsEvent::Type::LevelStarted, n}; }

TEST(GameSending, PastItsBoundTheQueueDropsTheOldestEvents) {
    TempDir dir;
    AnalyticsSender::Policy small;
    small.maxQueued = 5;
    small.lingerSeconds = 0;
    RunningCollector probe(dir.path() + "/probe.sqlite");
    const std::string url = probe.url();
    probe.stop();
    {
        AnalyticsSender offline({url, dir.path(), "00112233aabbccdd"}, small);
        for (int i = 1; i <= 8; ++i) offline.post(level(1 + i % 5));
        EXPECT_FALSE(offline.waitUntilSent(0.2));
    }
    const auto queued = lines(AnalyticsSender::queuePath(dir.path()));
    ASSERT_EQ(queued.size(), 5u);
    for (size_t i = 0; i < queued.size(); ++i)
        EXPECT_EQ(nlohmann::json::parse(queued[i])["event"]["seq"], i + 3) << "the newest five stay";

    RunningCollector server(dir.path() + "/events.sqlite");
    AnalyticsSender online({server.url(), dir.path(), "00112233aabbccdd"}, small);
    EXPECT_TRUE(online.waitUntilSent(kDeliverySeconds));
    EXPECT_EQ(server.store->eventCount(), 5);
}

TEST(GameSending, ABatchTheCollectorRefusesIsNotSentAgain) {
    TempDir dir;
    RunningCollector server(dir.path() + "/events.sqlite");
    // Not a designer-file hash: the collector refuses every batch of this session.
    AnalyticsSender sender({server.url(), dir.path(), "not-a-hash"}, {});
    sender.post(level(1));
    EXPECT_TRUE(sender.waitUntilSent(kDeliverySeconds));
    EXPECT_EQ(sender.queued(), 0u);
    EXPECT_EQ(server.store->eventCount(), 0);
    EXPECT_EQ(lines(AnalyticsSender::queuePath(dir.path())).size(), 0u);
}

}  // namespace
}  // namespace rs::collector

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "EventStore.h"
#include "Funnel.h"
#include "PostgresServer.h"
#include "Rounds.h"

namespace rs::collector {
namespace {

using testing::hexId;
using testing::roundBatch;
using testing::RoundPlan;

enum class Backend { Sqlite, Postgres };

class StoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Postgres) {
            PostgresServer& pg = sharedPostgres();
            ASSERT_TRUE(pg.running()) << pg.problem();
            where_ = pg.freshDatabase();
        } else {
            char pattern[] = "/tmp/ringsmith-store-XXXXXX";
            ASSERT_NE(::mkdtemp(pattern), nullptr);
            dir_ = pattern;
            where_ = dir_ + "/events.sqlite";
        }
        store_ = openStore(where_);
    }
    void TearDown() override {
        store_.reset();
        if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
    }
    nlohmann::ordered_json funnel(const Filter& f = {}) { return funnelJson(store_->funnelRows(f), f); }

    std::string dir_, where_;
    std::unique_ptr<EventStore> store_;
};

// Three installs: A plays two rounds, B stops after the pour has begun, C
// plays one round with another designer file.
void storeKnownRounds(EventStore& store) {
    const std::string a = hexId('a'), b = hexId('b'), c = hexId('c');
    store.insert(roundBatch({a, hexId('1'), "web-aaaa", "00112233aabbccdd", 1, 0, {10, 8, 6, 20, 4}}), 1);
    store.insert(roundBatch({a, hexId('1'), "web-aaaa", "00112233aabbccdd", 2, 12, {20, 8, 6, 30, 4}}), 2);
    RoundPlan quit{b, hexId('2'), "web-aaaa", "00112233aabbccdd", 1, 0, {40, 8, 6, 20, 4}, 1};
    store.insert(roundBatch(quit), 3);
    store.insert(roundBatch({c, hexId('3'), "web-bbbb", "ffffffffffffffff", 1, 0, {30, 8, 6, 20, 4}}), 4);
}

TEST_P(StoreTest, CountsTheFunnelTimesAndRoundsOfKnownRounds) {
    storeKnownRounds(*store_);
    EXPECT_EQ(store_->eventCount(), 12 + 12 + 4 + 12);
    const auto all = funnel();
    EXPECT_EQ(all["rounds_started"], 4);
    EXPECT_EQ(all["rounds_complete"], 3);
    const int started[5] = {4, 4, 3, 3, 3}, complete[5] = {4, 3, 3, 3, 3};
    for (int l = 0; l < 5; ++l) {
        EXPECT_EQ(all["levels"][l]["started"], started[l]) << "level " << l + 1;
        EXPECT_EQ(all["levels"][l]["complete"], complete[l]) << "level " << l + 1;
    }
    // The drop at each step: B went no further than the pour's start.
    EXPECT_EQ(all["steps"][3]["step"], "pouring started");
    EXPECT_EQ(all["steps"][4]["step"], "pouring complete");
    EXPECT_EQ(all["steps"][4]["drop"], 1);
    EXPECT_DOUBLE_EQ(all["steps"][4]["drop_share"].get<double>(), 0.25);
    // Rock smashing took 10, 20, 40 and 30 s: a distribution, not only a mean.
    const auto& smash = all["levels"][0]["seconds"];
    EXPECT_EQ(smash["count"], 4);
    EXPECT_DOUBLE_EQ(smash["median"].get<double>(), 25);
    EXPECT_DOUBLE_EQ(smash["min"].get<double>(), 10);
    EXPECT_DOUBLE_EQ(smash["max"].get<double>(), 40);
    EXPECT_DOUBLE_EQ(smash["p25"].get<double>(), 17.5);
    int64_t binned = 0;
    for (const auto& n : smash["bins"]) binned += n.get<int64_t>();
    EXPECT_EQ(binned, 4);
    // Polishing: 20, 30 and 20 s (B never polished).
    EXPECT_EQ(all["levels"][3]["seconds"]["count"], 3);
    EXPECT_DOUBLE_EQ(all["levels"][3]["seconds"]["median"].get<double>(), 20);
    // Rounds completed per install: B none, C one, A two.
    const auto& rpi = all["rounds_per_install"];
    EXPECT_EQ(rpi["installs"], 3);
    EXPECT_EQ(rpi["complete"].dump(),
              R"([{"rounds":0,"installs":1},{"rounds":1,"installs":1},{"rounds":2,"installs":1}])");
}

TEST_P(StoreTest, FiltersByBuildAndDesignerFile) {
    storeKnownRounds(*store_);
    const struct {
        Filter filter;
        int started, complete, installs;
    } cases[] = {
        {{"web-aaaa", ""}, 3, 2, 2},
        {{"", "00112233aabbccdd"}, 3, 2, 2},
        {{"", "ffffffffffffffff"}, 1, 1, 1},
        {{"web-bbbb", "ffffffffffffffff"}, 1, 1, 1},
        {{"web-aaaa", "ffffffffffffffff"}, 0, 0, 0},
        {{"no-such-build", ""}, 0, 0, 0},
        // Quotes and SQL in a filter are only values to compare.
        {{"x' OR '1'='1", ""}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto f = funnel(c.filter);
        EXPECT_EQ(f["rounds_started"], c.started) << c.filter.build << " " << c.filter.config;
        EXPECT_EQ(f["rounds_complete"], c.complete) << c.filter.build << " " << c.filter.config;
        EXPECT_EQ(f["rounds_per_install"]["installs"], c.installs) << c.filter.build << " " << c.filter.config;
    }
    const std::vector<Facet> facets = store_->facets();
    ASSERT_EQ(facets.size(), 2u);
    EXPECT_EQ(facets[0].build, "web-aaaa");
    EXPECT_EQ(facets[0].installs, 2);
    EXPECT_EQ(facets[1].config, "ffffffffffffffff");
}

TEST_P(StoreTest, StoresARepeatedOrOverlappingBatchOnce) {
    const Batch whole = roundBatch({hexId('a'), hexId('1')});
    Batch firstHalf = whole;
    firstHalf.events.resize(6);
    EXPECT_EQ(store_->insert(firstHalf, 1), 6u);
    EXPECT_EQ(store_->insert(firstHalf, 2), 0u);  // a retry after a lost reply
    EXPECT_EQ(store_->insert(whole, 3), 6u);      // the retry grew: only the new half is added
    EXPECT_EQ(store_->eventCount(), 12);
    // The same places in another session or install are other events.
    Batch other = whole;
    other.session = hexId('2');
    EXPECT_EQ(store_->insert(other, 4), 12u);
    other.install = hexId('b');
    EXPECT_EQ(store_->insert(other, 5), 12u);
    EXPECT_EQ(funnel()["rounds_complete"], 3);
}

// Collectors behind a load balancer: several stores on one database, batches
// (some of them the same) from several threads.
TEST_P(StoreTest, SeveralCollectorsShareOneStore) {
    if (GetParam() == Backend::Sqlite) store_.reset();  // the file is opened afresh by each
    std::vector<std::unique_ptr<EventStore>> collectors;
    for (int i = 0; i < 3; ++i) collectors.push_back(openStore(where_));
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&, i] {
            for (int r = 0; r < 10; ++r) {
                // Every collector gets the rounds of install 'a'; each also its own.
                collectors[i]->insert(
                    roundBatch({hexId('a'), hexId('1'), "web-aaaa", "00112233aabbccdd", r + 1, r * 12}), r);
                collectors[i]->insert(roundBatch({hexId(static_cast<char>('b' + i)), hexId('2'), "web-aaaa",
                                                  "00112233aabbccdd", r + 1, r * 12}),
                                      r);
            }
        });
    for (auto& t : threads) t.join();
    for (auto& c : collectors) {
        EXPECT_EQ(c->eventCount(), 4 * 10 * 12);
        EXPECT_EQ(funnelJson(c->funnelRows({}), {})["rounds_complete"], 40);
    }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, StoreTest, ::testing::Values(Backend::Sqlite));
INSTANTIATE_TEST_SUITE_P(Postgres, StoreTest, ::testing::Values(Backend::Postgres));

TEST(StoreName, NeverShowsAPassword) {
    const struct {
        std::string where, shown;
    } cases[] = {
        {"/var/lib/events.sqlite", "/var/lib/events.sqlite"},
        {"postgresql://collector:s3cret@db.example:5432/events", "postgresql://collector:***@db.example:5432/events"},
        {"postgres://collector@db/events", "postgres://collector@db/events"},
        {"postgresql://db/events?user=c&password=s3cret&sslmode=require",
         "postgresql://db/events?user=c&password=***&sslmode=require"},
        {"postgresql://u:p%40ss@db/events?password=s3cret", "postgresql://u:***@db/events?password=***"},
    };
    for (const auto& c : cases) EXPECT_EQ(redactedStoreName(c.where), c.shown);
}

TEST(StoreName, AFailedConnectionSaysWhereButNotThePassword) {
    try {
        // Port 1 on loopback: nothing listens there.
        openStore("postgresql://collector:s3cret@127.0.0.1:1/events?connect_timeout=2");
        FAIL() << "a store with no server opened";
    } catch (const StoreError& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.find("s3cret"), std::string::npos) << what;
        EXPECT_NE(what.find("postgresql://collector:***@127.0.0.1:1/events"), std::string::npos) << what;
    }
}

}  // namespace
}  // namespace rs::collector

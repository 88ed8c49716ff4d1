/*
 * Runs a real collector on a loopback port and talks to it over HTTP, checking statuses, bodies
 * and headers as a client sees them. Batches come from roundBatch, are turned into JSON by wire
 * and are posted to /api/events; the tests then look into the store directly or ask /api/funnel.
 * The fixture is built anew for each test, so stored events and used-up allowances do not carry
 * over. Time for the allowance moves only when a test sets server.now.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "CollectorFixture.h"
#include "Rounds.h"

namespace rs::collector {
namespace {

using namespace testing;

// A batch as the game writes it on the wire.
std::string wire(const Batch& b) {
    // An ordered_json keeps the keys in the order they are added here, where the plain json type
    // would sort them by name.
    nlohmann::ordered_json j{{"install", b.install}, {"session", b.session}, {"build", b.build}, {"config", b.config}};
    j["events"] = nlohmann::ordered_json::array();
    for (const Event& e : b.events) {
        nlohmann::ordered_json x{{"seq", e.seq}, {"event", e.event}};
        // Whether wins is set decides between the round and the level form. Losses is then read
        // without a test of its own, so an event with wins must have losses too.
        if (e.wins) {
            x["round"] = e.number;
            x["wins"] = *e.wins;
            x["losses"] = *e.losses;
        } else {
            x["level"] = e.number;
        }
        x["frame"] = e.frame;
        x["time"] = e.time;
        x["realtime"] = e.realtime;
        j["events"].push_back(x);
    }
    return j.dump();
}

class CollectorHttp : public ::testing::Test {
protected:
    // The order of these members matters. The client needs the port that the server's constructor
    // has bound, and destruction runs backwards, so the server stops and closes its store before
    // the directory is removed.
    TempDir dir;
    // A small allowance per install, so that a flood is a few batches.
    RunningCollector server{dir.path() + "/events.sqlite", 0, 1, 30};
    httplib::Client client{"127.0.0.1", server.port};
    const std::string round = wire(roundBatch({hexId('a'), hexId('1')}));
};

TEST_F(CollectorHttp, StoresABatchAndARepeatOfItOnce) {
    ASSERT_GT(server.port, 0);
    auto r = client.Post("/api/events", round, "application/json");
    // The result is empty when no HTTP answer came at all, so it must be tested before r is
    // dereferenced.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "{\"stored\":12,\"duplicates\":0}\n");
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*");
    // A page's beacon sends text/plain.
    r = client.Post("/api/events", round, "text/plain;charset=UTF-8");
    // Sending the same 12 events twice makes 24, which stays within the allowance of 30, so the
    // second answer is about duplicates and not a refusal for flooding.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "{\"stored\":0,\"duplicates\":12}\n");
    EXPECT_EQ(server.store->eventCount(), 12);
    r = client.Get("/api/funnel");
    ASSERT_TRUE(r);
    const auto f = nlohmann::json::parse(r->body);
    EXPECT_EQ(f["rounds_started"], 1);
    EXPECT_EQ(f["rounds_complete"], 1);
    // The list counts from 0, so index 4 is the fifth and last level.
    EXPECT_EQ(f["levels"][4]["complete"], 1);
}

// Each bad request: its 4xx, one line saying why, nothing of it stored.
TEST_F(CollectorHttp, RefusesEachBadBatchWithItsStatusAndALine) {
    // Only the last of the 12 events is spoiled, by a name of the same length. The eleven good
    // ones before it must not be stored either, which the count of 0 at the end confirms.
    std::string lastBad = round;
    lastBad.replace(lastBad.rfind("round_complete"), 14, "round_finished");
    std::string wrongType = round;
    wrongType.replace(wrongType.find("\"level\":1"), 9, "\"level\":true");
    // The install with an escaped newline checks that the answer stays on one line even when the
    // input holds a line break. The two oversized bodies, one byte over and four times the limit,
    // must get the same status and words.
    const struct {
        std::string type, body;
        int status;
        std::string why;
    } cases[] = {
        {"application/json", "{\"events\": [", 400, "the batch is not JSON"},
        {"application/json", wrongType, 400, "events[0].level must be a whole number"},
        {"application/json", lastBad, 400, "events[11].event \"round_finished\" is not one of the game's"},
        {"application/json", "{\"install\":\"a\\nb\"}", 400, "install must be"},
        {"application/x-www-form-urlencoded", round, 415, "application/json or text/plain"},
        {"application/json", std::string(kMaxBatchBytes + 1, ' '), 413, "over 65536 bytes"},
        {"application/json", std::string(kMaxBatchBytes * 4, ' '), 413, "over 65536 bytes"},
    };
    for (const auto& c : cases) {
        const auto r = client.Post("/api/events", c.body, c.type.c_str());
        ASSERT_TRUE(r) << c.why;
        EXPECT_EQ(r->status, c.status) << c.why;
        EXPECT_NE(r->body.find(c.why), std::string::npos) << r->body;
        // The first newline must also be the last character, so the body is one finished line.
        EXPECT_EQ(r->body.find('\n'), r->body.size() - 1) << "one line: " << r->body;
    }
    EXPECT_EQ(server.store->eventCount(), 0);
}

TEST_F(CollectorHttp, AFloodFromOneInstallIsRefusedUntilItsAllowanceComesBack) {
    // 30 events at once, one more a second: two rounds' batches pass, the third does not.
    for (int i = 0; i < 2; ++i) {
        // The last number moves on by 12, the size of a batch, so the second batch is stored as
        // new events and not counted as a repeat. Together they use 24 of the 30 allowed.
        const auto r = client.Post(
            "/api/events", wire(roundBatch({hexId('a'), hexId('1'), "web-aaaa", "00112233aabbccdd", i + 1, i * 12})),
            "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << r->body;
    }
    const std::string third = wire(roundBatch({hexId('a'), hexId('1'), "web-aaaa", "00112233aabbccdd", 3, 24}));
    auto r = client.Post("/api/events", third, "application/json");
    ASSERT_TRUE(r);
    // Only 6 of the allowance are left for 12 events. The batch is refused whole, with no 6 of
    // them taken, and the count stays at 24.
    EXPECT_EQ(r->status, 429);
    EXPECT_EQ(r->body, "too many events from this install; send again later\n");
    EXPECT_EQ(server.store->eventCount(), 24);
    // Another install is not held back by the first one's flood.
    r = client.Post("/api/events", wire(roundBatch({hexId('b'), hexId('2')})), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // At one event a second, 20 seconds bring back 20, enough for a batch of 12 even without what
    // was left over.
    server.now = 20;  // 20 s later the first has 20 events again... not yet 12 + 6 left over
    r = client.Post("/api/events", third, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // Four batches of 12 got through: three from the first install and one from the second.
    EXPECT_EQ(server.store->eventCount(), 48);
}

TEST_F(CollectorHttp, AnswersAPagesPreflightAndServesTheDesignersPage) {
    // A browser asks this way before a page of another origin may post application/json. Without
    // the matching Allow headers in the answer it would not send the batch.
    httplib::Headers preflight{{"Origin", "http://127.0.0.1:8080"},
                               {"Access-Control-Request-Method", "POST"},
                               {"Access-Control-Request-Headers", "content-type"}};
    auto r = client.Options("/api/events", preflight);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 204);
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Methods"), "POST");
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Headers"), "Content-Type");

    r = client.Get("/");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(r->body.find("<title>Ringsmith: where players go</title>"), std::string::npos);

    // The store is empty here, and a build it has never seen gives zero counts, not an error. The
    // third query unescapes to x' OR 1=1, whose quote, blanks and equals sign are outside the
    // permitted characters.
    const struct {
        std::string path;
        int status;
        std::string body;
    } gets[] = {
        {"/api/facets", 200, "[]\n"},
        {"/api/funnel?build=web-aaaa&config=00112233aabbccdd", 200, "\"rounds_started\":0"},
        {"/api/funnel?build=x%27%20OR%201%3D1", 400, "build and config are letters, digits and ._+-"},
        {"/nowhere", 404, "no such page: try / or /api/funnel\n"},
    };
    for (const auto& g : gets) {
        r = client.Get(g.path.c_str());
        ASSERT_TRUE(r) << g.path;
        EXPECT_EQ(r->status, g.status) << g.path;
        EXPECT_NE(r->body.find(g.body), std::string::npos) << g.path << ": " << r->body;
    }
}

}  // namespace
}  // namespace rs::collector

/*
 * Gives parseBatch the JSON text of whole batches and checks either the parsed fields or the line
 * left in why. Good and bad bodies are mostly built by batchWith from the same valid head, so that
 * a refusal comes from the one part a case changes. The last test goes just past the limits on
 * events and bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "Batch.h"

namespace rs::collector {
namespace {

const std::string kInstall = "0123456789abcdef0123456789abcdef";
const std::string kSession = "fedcba9876543210fedcba9876543210";

// Both arguments go in as raw JSON text, so a case can pass something that is no event. The extra
// text lands between config and events and must bring its own leading comma.
std::string batchWith(const std::string& events, const std::string& extra = "") {
    return "{\"install\":\"" + kInstall + "\",\"session\":\"" + kSession +
           "\",\"build\":\"web-1a2b\",\"config\":\"00112233aabbccdd\"" + extra + ",\"events\":[" + events + "]}";
}
// Holds seq 0 while kRound holds seq 1, so the two can share a batch, whereas this one used twice
// collides with itself.
const std::string kLevel = R"({"seq":0,"event":"level_started","level":1,"frame":0,"time":0.0,"realtime":0.0})";
const std::string kRound =
    R"({"seq":1,"event":"round_started","round":1,"wins":-1,"losses":-1,"frame":3,"time":0.05,"realtime":0.05})";

TEST(Batch, TakesTheGamesEventsWithTheirNumbers) {
    std::string why;
    const auto b = parseBatch(batchWith(kLevel + "," + kRound), why);
    ASSERT_TRUE(b) << why;
    EXPECT_EQ(b->install, kInstall);
    EXPECT_EQ(b->build, "web-1a2b");
    ASSERT_EQ(b->events.size(), 2u);
    EXPECT_EQ(b->events[0].event, "level_started");
    // One field, number, holds the level for a level event and the round for a round event. What
    // tells them apart is wins, which is empty for a level; a wins of -1 is a value, not a missing
    // one.
    EXPECT_EQ(b->events[0].number, 1);
    EXPECT_FALSE(b->events[0].wins);
    EXPECT_EQ(b->events[1].number, 1);
    EXPECT_EQ(b->events[1].wins, -1);
    EXPECT_EQ(b->events[1].frame, 3);
    EXPECT_DOUBLE_EQ(b->events[1].time, 0.05);
}

// Each bad batch is refused whole, with one line that names what is wrong.
TEST(Batch, RefusesEachFaultWithALineNamingIt) {
    // The why here is only a part of the expected line. In the case with the letter g, the text up
    // to the install value is 12 characters long, so replace(12, 32, ...) swaps exactly the 32
    // digits and leaves the JSON well formed.
    const struct {
        std::string body, why;
    } cases[] = {
        {"", "not JSON"},
        {"{\"install\":", "not JSON"},
        {"[1,2]", "must be a JSON object"},
        {batchWith(kLevel).replace(12, 32, std::string(32, 'g')), "install must be 32 to 32 lowercase hex"},
        {"{\"session\":\"" + kSession + "\",\"build\":\"b\",\"config\":\"00112233aabbccdd\",\"events\":[]}",
         "install is missing"},
        {batchWith(kLevel, ",\"name\":\"Ann\""), "name is not a field of a batch"},
        {batchWith(""), "events is empty"},
        {batchWith("42"), "events[0] must be an object"},
        {batchWith(R"({"seq":0,"event":"level_won","level":1,"frame":0,"time":0,"realtime":0})"),
         "event \"level_won\" is not one of the game's"},
        {batchWith(R"({"seq":0,"event":"level_started","level":"1","frame":0,"time":0,"realtime":0})"),
         "events[0].level must be a whole number"},
        {batchWith(R"({"seq":0,"event":"level_started","level":6,"frame":0,"time":0,"realtime":0})"),
         "events[0].level must be 1 to 5"},
        {batchWith(R"({"seq":0,"event":"level_started","level":1,"frame":0,"time":"soon","realtime":0})"),
         "events[0].time must be a number"},
        {batchWith(R"({"seq":0,"event":"level_started","level":1,"frame":0,"time":-1,"realtime":0})"),
         "events[0].time must be seconds"},
        {batchWith(R"({"seq":0,"event":"round_started","round":1,"frame":0,"time":0,"realtime":0})"),
         "events[0].wins is missing"},
        {batchWith(R"({"seq":0,"event":"level_started","level":1,"frame":0,"time":0,"realtime":0,"email":"a@b"})"),
         "events[0].email is not a field of level_started"},
        {batchWith(kLevel + "," + kLevel), "events[1].seq 0 is given twice"},
        {batchWith(R"({"seq":-1,"event":"level_started","level":1,"frame":0,"time":0,"realtime":0})"),
         "events[0].seq must be 0 to"},
        {batchWith(kLevel).replace(batchWith(kLevel).find("web-1a2b"), 8, "web 1a2b"), "build must be 1 to 64"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(parseBatch(c.body, why)) << c.body;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.body << "\n  said: " << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    }
}

TEST(Batch, RefusesTooManyEventsAndTooManyBytes) {
    // The loop runs to kMaxBatchEvents inclusive, which makes 501 events against a limit of 500.
    // Their seq values differ and they come to about 39,000 bytes, so the count is the only thing
    // wrong.
    std::string events;
    for (size_t i = 0; i <= kMaxBatchEvents; ++i)
        events += (i ? "," : "") + std::string(R"({"seq":)") + std::to_string(i) +
                  R"(,"event":"level_started","level":1,"frame":0,"time":0,"realtime":0})";
    std::string why;
    EXPECT_FALSE(parseBatch(batchWith(events), why));
    EXPECT_NE(why.find("at most 500 a batch"), std::string::npos) << why;
    // Blanks are not JSON either, yet the size must be what is reported, so the length has to be
    // tested before parsing.
    EXPECT_FALSE(parseBatch(std::string(kMaxBatchBytes + 1, ' '), why));
    EXPECT_NE(why.find("bytes; at most"), std::string::npos) << why;
}

}  // namespace
}  // namespace rs::collector

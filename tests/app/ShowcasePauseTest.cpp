// The showcase opened in the middle of a recorded game: the round stands
// still under it, no touch on it reaches the round, and once it is closed the
// game goes on from the very frame it left, to the recording's own events.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Showcase.h"
#include "core/CornerLayout.h"
#include "overlay/RingShowcase.h"
#include "platform/input/InputScript.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/services/TempDir.h"
#include "scene/designer/Config.h"

namespace rs::test {
namespace {

namespace fs = std::filesystem;
const fs::path kFixtures = fs::path(RINGSMITH_ASSETS_DIR) / ".." / "tests" / "round" / "fixtures";

// The player: a recorded game, and taps of the test's own on top of it. The
// recording waits while the showcase is open (it was made without one).
class Player final : public InputSource {
public:
    explicit Player(ScriptInput script) : script_(std::move(script)) {}
    // Appends the recording's events for this frame, then the queued taps, and empties the queue
    // so that a tap is delivered once. With recordingPlays off, script_ is not asked at all, so
    // its events are held back while the taps still arrive.
    void poll(uint64_t frame, std::vector<PointerEvent>& out) override {
        if (recordingPlays) script_.poll(frame, out);
        out.insert(out.end(), taps_.begin(), taps_.end());
        taps_.clear();
    }
    // Only queues the event until the next poll, which is why the test runs a frame between a
    // press and its release.
    void push(PointerEvent::Type type, Vec2 at) { taps_.push_back({type, at}); }
    bool recordingPlays = true;

private:
    ScriptInput script_;
    std::vector<PointerEvent> taps_;
};

// Reads one JSON object a line and drops realtime, so that the comparison with the recording does
// not depend on it. A file that cannot be opened gives an empty list; a line that is not JSON
// throws.
std::vector<nlohmann::json> events(const fs::path& p) {
    std::vector<nlohmann::json> out;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        nlohmann::json e = nlohmann::json::parse(line);
        e.erase("realtime");
        out.push_back(e);
    }
    return out;
}

TEST(ShowcasePause, TheRoundStandsStillUnderItAndGoesOnAsRecorded) {
    TempDir dir;
    nlohmann::json config = nlohmann::json::parse(readFile(defaultConfigPath()));
    config["director"]["TEST_level_3"] = false;
    config["stage2"]["mechanicType"] = false;
    std::ofstream(dir.file("scene.json")) << config.dump(2);
    Options o;
    o.headless = true;
    o.rounds = 3;
    o.seed = 5;
    o.config = dir.file("scene.json");
    o.dataDir = dir.file("data");
    Services services;
    services.screenOverlay = true;
    App app(o, services);
    Player player(ScriptInput::fromFile((kFixtures / "freeing-off-touch.input").string()));
    app.setPlayerInput(&player);
    World& game = app.world();
    const float dt = o.frameTime();
    const CornerLayout row(game.screen());

    // Between the recording's first two touches (up at 45, down again at 62).
    while (game.time().frameCount() < 50) app.frame(dt);
    player.push(PointerEvent::Type::Down, row.iconCentre(2));
    app.frame(dt);
    player.push(PointerEvent::Type::Up, row.iconCentre(2));
    app.frame(dt);
    ASSERT_TRUE(app.showcaseOpen());
    player.recordingPlays = false;
    // Taken once the showcase is open and before the next frame, as the state the touches below
    // must leave alone.
    const uint64_t frame = game.time().frameCount();
    const double time = game.time().time();
    const Vec3 camera = game.find("Main Camera")->transform().position();
    const size_t objects = game.objectCount();
    const uint64_t rounds = static_cast<uint64_t>(app.completedRounds());
    const size_t eventsBefore = events(dir.file("data/analytics.jsonl")).size();
    RingShowcase& shelf = *app.showcase()->shelf();
    EXPECT_EQ(shelf.rings, 0) << "a first round: nothing kept yet";

    // Drags and taps all over the showcase, the count's corner too.
    for (int k = 0; k < 6; ++k) {
        // The start point runs from (60, 200) at k = 0 to (410, 750) at k = 5. Each drag moves up
        // to 180 in y and is let go where it began.
        const Vec2 at{60.0f + 70.0f * k, 200.0f + 110.0f * k};
        player.push(PointerEvent::Type::Down, at);
        app.frame(dt);
        for (int i = 0; i < 10; ++i) {
            player.push(PointerEvent::Type::Move, {at.x, at.y + 20.0f * i});
            app.frame(dt);
        }
        player.push(PointerEvent::Type::Up, at);
        app.frame(dt);
    }
    player.push(PointerEvent::Type::Down, (row.countMin() + row.countMax()) * 0.5f);
    app.frame(dt);
    player.push(PointerEvent::Type::Up, (row.countMin() + row.countMax()) * 0.5f);
    for (int i = 0; i < 30; ++i) app.frame(dt);
    EXPECT_TRUE(app.showcaseOpen());
    // Frame count and time are compared exactly: a single step of dt under the showcase would fail
    // here.
    EXPECT_EQ(game.time().frameCount(), frame);
    EXPECT_EQ(game.time().time(), time);
    EXPECT_EQ(game.find("Main Camera")->transform().position().y, camera.y);
    EXPECT_EQ(game.objectCount(), objects);
    EXPECT_FALSE(game.input().pointerHeld());
    EXPECT_EQ(events(dir.file("data/analytics.jsonl")).size(), eventsBefore);

    // One margin and half an icon in from the far edge on both axes. With a width of 720, a margin
    // of 20 and a size of 80, x would be 720 - 20 - 40 = 660.
    const Vec2 cross{row.width - row.margin - 0.5f * row.size, row.height - row.margin - 0.5f * row.size};
    player.push(PointerEvent::Type::Down, cross);
    app.frame(dt);
    player.push(PointerEvent::Type::Up, cross);
    app.frame(dt);
    EXPECT_FALSE(app.showcaseOpen());
    EXPECT_EQ(game.time().frameCount(), frame) << "closed in a frame of its own";
    // Switched on only after the closing frame, which did not advance the game, so the recording
    // is back for the first frame the game plays.
    player.recordingPlays = true;
    app.frame(dt);
    EXPECT_EQ(game.time().frameCount(), frame + 1) << "the round goes on from the frame it stood at";
    EXPECT_EQ(static_cast<uint64_t>(app.completedRounds()), rounds);

    // Bounds a game that does not end: 60 * 60 * 6 = 21600 further frames, six minutes at 60 a
    // second. Otherwise the loop stops when app.frame returns false.
    const uint64_t cap = game.time().frameCount() + 60 * 60 * 6;
    while (app.frame(dt) && game.time().frameCount() < cap) {}
    const std::vector<nlohmann::json> want = events(kFixtures / "freeing-off-touch.analytics.jsonl");
    const std::vector<nlohmann::json> got = events(dir.file("data/analytics.jsonl"));
    // Stops at the first difference, so the failure names the event where the games part. The size
    // check after it catches a list that is merely shorter or longer.
    for (size_t i = 0; i < want.size() && i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "event " << i;
    EXPECT_EQ(got.size(), want.size());
}

}  // namespace
}  // namespace rs::test

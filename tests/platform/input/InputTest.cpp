/*
 * Feeds pointer events into a World and checks the pointer state that the game would see after
 * each tick. Events are either pushed straight into the Input or come from a source set on it:
 * fixed lists per frame, a text script, or a script mixed with stray events. Down, up and cancel
 * show for a single tick, so the tests read the state after every one. An up or cancel that
 * arrives in the same frame as its down waits for the next tick, and many expected values here
 * rest on that delay.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/input/InputScript.h"
#include "platform/input/StrayInput.h"
#include "platform/scene/World.h"

using namespace rs;

// Both events are queued before the first tick, yet the up waits for the second, so code that
// looks once a frame cannot miss a quick tap. The position waits too: it stays at the down's (10,
// 20) until the up is taken.
TEST(Input, ATapBetweenTwoFramesIsSeenDownThenUp) {
    World w;
    Input& in = w.input();
    in.push({PointerEvent::Type::Down, {10, 20}});
    in.push({PointerEvent::Type::Up, {12, 22}});
    w.tick(0.1f);
    EXPECT_TRUE(in.pointerDown());
    EXPECT_TRUE(in.pointerHeld());
    EXPECT_FALSE(in.pointerUp());
    EXPECT_EQ(in.pointerPosition(), Vec2(10, 20));
    w.tick(0.1f);
    EXPECT_FALSE(in.pointerDown());
    EXPECT_FALSE(in.pointerHeld());
    EXPECT_TRUE(in.pointerUp());
    EXPECT_EQ(in.pointerPosition(), Vec2(12, 22));
    w.tick(0.1f);
    EXPECT_FALSE(in.pointerUp() || in.pointerDown() || in.anyHeld());
}

namespace {

// Feeds one list of events per frame, as a window or a touch screen would.
class FrameFeed final : public InputSource {
public:
    explicit FrameFeed(std::vector<std::vector<PointerEvent>> frames) : frames_(std::move(frames)) {}
    void poll(uint64_t, std::vector<PointerEvent>& out) override {
        // Appends, leaving whatever is already in out. Past the last list it adds nothing, which
        // leaves the pointer to events pushed by the test.
        if (next_ < frames_.size()) out.insert(out.end(), frames_[next_].begin(), frames_[next_].end());
        ++next_;
    }

private:
    std::vector<std::vector<PointerEvent>> frames_;
    size_t next_ = 0;
};

// "D", "H", "U", "C" for went down, held, went up, was cancelled, then the x position.
std::string stateOf(const Input& in) {
    // "DH7" is a touch that began this frame at x = 7, and a bare "2" is an idle pointer last seen
    // at x = 2. The position is cut to a whole number.
    return std::string(in.pointerDown() ? "D" : "") + (in.pointerHeld() ? "H" : "") + (in.pointerUp() ? "U" : "") +
           (in.pointerCancelled() ? "C" : "") + std::to_string(static_cast<int>(in.pointerPosition().x));
}

}  // namespace

// The rules behind the table: a down while held counts as a move, an up or cancel without a touch
// is ignored along with its position, and an event with a coordinate that is not finite is dropped
// whole. For down 1, up 2, down 3 in one frame, the first tick takes the down, the second the up
// and the third the new down, giving DH1, U2, DH3.
TEST(Input, AnySequenceOfEventsLeavesThePointerUsable) {
    using T = PointerEvent::Type;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        std::vector<std::vector<PointerEvent>> frames;
        // One entry per tick; its length, not that of frames, sets how long the case runs.
        std::vector<std::string> seen;
    } cases[] = {
        {"a second down while held moves",
         {{{T::Down, {1, 0}}}, {{T::Down, {2, 0}}}, {{T::Move, {3, 0}}}, {{T::Up, {4, 0}}}},
         {"DH1", "H2", "H3", "U4"}},
        {"two downs in one frame", {{{T::Down, {1, 0}}, {T::Down, {2, 0}}}, {{T::Up, {3, 0}}}}, {"DH2", "U3"}},
        {"down, up, down in one frame",
         {{{T::Down, {1, 0}}, {T::Up, {2, 0}}, {T::Down, {3, 0}}}, {}, {}, {{T::Up, {4, 0}}}},
         {"DH1", "U2", "DH3", "U4"}},
        {"an up without a down",
         {{{T::Up, {5, 0}}}, {{T::Up, {6, 0}}, {T::Down, {7, 0}}}, {{T::Up, {8, 0}}}},
         {"0", "DH7", "U8"}},
        {"positions that are not numbers",
         {{{T::Down, {nan, 0}}, {T::Down, {1, inf}}},
          {{T::Down, {1, 0}}},
          {{T::Move, {-inf, 0}}, {T::Move, {2, 0}}},
          {{T::Up, {0, nan}}},
          {{T::Up, {3, 0}}}},
         {"0", "DH1", "H2", "H2", "U3"}},
        {"a cancel ends the touch without a release",
         {{{T::Down, {1, 0}}}, {{T::Move, {2, 0}}}, {{T::Cancel, {2, 0}}}, {}},
         {"DH1", "H2", "C2", "2"}},
        {"a cancel in the frame of the down comes a frame later",
         {{{T::Down, {1, 0}}, {T::Cancel, {1, 0}}}, {}},
         {"DH1", "C1"}},
        {"a cancel or an up after a cancel means nothing",
         {{{T::Down, {1, 0}}}, {{T::Cancel, {2, 0}}}, {{T::Cancel, {3, 0}}, {T::Up, {4, 0}}}},
         {"DH1", "C2", "2"}},
        {"many downs, then many ups",
         {{{T::Down, {1, 0}}, {T::Down, {2, 0}}, {T::Down, {3, 0}}},
          {{T::Up, {4, 0}}, {T::Up, {5, 0}}, {T::Up, {6, 0}}}},
         {"DH3", "U4"}},
    };
    for (const auto& c : cases) {
        World w;
        FrameFeed feed(c.frames);
        w.input().setSource(&feed);
        std::vector<std::string> seen;
        for (size_t f = 0; f < c.seen.size(); ++f) {
            w.tick(1.0f / 60);
            seen.push_back(stateOf(w.input()));
        }
        EXPECT_EQ(seen, c.seen) << c.name;
        // Whatever came before, a plain tap still works.
        w.input().push({T::Down, {50, 0}});
        // The feed has run out, so the pushed down is the only event. Had the case left the
        // pointer held, this would read H50, without the D.
        w.tick(1.0f / 60);
        EXPECT_EQ(stateOf(w.input()), "DH50") << c.name;
        w.input().push({T::Up, {51, 0}});
        w.tick(1.0f / 60);
        EXPECT_EQ(stateOf(w.input()), "U51") << c.name;
    }
}

namespace {

// The pointer as a script drives it, described once a frame.
std::vector<std::string> playScript(const char* script, int frames, std::string (*describe)(const Input&)) {
    World w;
    ScriptInput s = ScriptInput::fromText(script);
    w.input().setSource(&s);
    std::vector<std::string> seen;
    for (int f = 0; f < frames; ++f) {
        w.tick(1.0f / 60);
        seen.push_back(describe(w.input()));
    }
    return seen;
}

}  // namespace

// A recorded cancel reads back as one: the replay of a turned screen does not strike.
TEST(Input, ScriptsCarryACancelledTouch) {
    // Frame 2 shows C without U, and frame 3, which has no line, is idle at the last position.
    EXPECT_EQ(playScript("0 down 5 0\n1 move 6 0\n2 cancel 6 0\n", 4, stateOf),
              (std::vector<std::string>{"DH5", "H6", "C6", "6"}));
}

TEST(Input, ADoubleDownInAScriptDoesNotStopLaterInput) {
    const std::vector<std::string> seen =
        playScript("1 down 10 0\n2 down 20 0\n3 move 30 0\n4 up 40 0\n6 down 60 0\n7 up 70 0\n", 8, stateOf);
    // The second down only moves the held pointer to 20. The single up at frame 4 then ends the
    // touch, so the down at frame 6 starts a fresh one.
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "DH10", "H20", "H30", "U40", "40", "DH60", "U70"}));
}

TEST(Input, ScriptLinesDriveTheFramesTheyName) {
    // Like stateOf, but the position only while the pointer is in use.
    const auto stateInUse = [](const Input& in) {
        return std::string(in.pointerDown() ? "D" : "") + (in.pointerHeld() ? "H" : "") + (in.pointerUp() ? "U" : "") +
               (in.pointerHeld() || in.pointerUp() ? std::to_string(int(in.pointerPosition().x)) : "");
    };
    const std::vector<std::string> seen =
        playScript("# a drag\n2 down 100 200\n3 move 110 190  # comment\n5 up 120 180\n", 7, stateInUse);
    // Frame 4 has no line, so the touch stays held at 110 until the up. Text after # is skipped,
    // on a line of its own or behind an event.
    EXPECT_EQ(seen, (std::vector<std::string>{"", "", "DH100", "H110", "H110", "U120", ""}));
}

TEST(Input, ScriptCoordinatesTakeEveryDecimalForm) {
    World w;
    // Also mixes line ends and separators: a CRLF, a tab between the coordinates and a last line
    // without a newline.
    ScriptInput s = ScriptInput::fromText("0 down +1.5 -2.\r\n1 move .25 1e1\n2 move 2.5E-1\t3e+1\n3 up 7 8");
    w.input().setSource(&s);
    std::vector<Vec2> seen;
    for (int f = 0; f < 4; ++f) {
        w.tick(1.0f / 60);
        seen.push_back(w.input().pointerPosition());
    }
    // Frame 2 reads 2.5E-1 as 0.25 and 3e+1 as 30; frame 3 shows that an up carries its position
    // too.
    const Vec2 expected[] = {{1.5f, -2.0f}, {0.25f, 10.0f}, {0.25f, 30.0f}, {7.0f, 8.0f}};
    for (int f = 0; f < 4; ++f) {
        EXPECT_FLOAT_EQ(seen[f].x, expected[f].x) << "frame " << f;
        EXPECT_FLOAT_EQ(seen[f].y, expected[f].y) << "frame " << f;
    }
}

// Lines are counted from 1 and frame numbers may not decrease. Coordinates must be plain decimals
// within float range: inf and 0x10, which strtof would take, are refused, and so is 1e99.
TEST(Input, MalformedScriptLinesNameTheFileAndLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"1 down 1 2\nx down 1 2\n", "s.txt:2: bad frame number \"x\""},
        {"1 press 1 2\n", "s.txt:1: unknown event \"press\""},
        {"1 down 1\n", "s.txt:1: missing or bad coordinates"},
        {"1 down 1 2 3\n", "s.txt:1: unexpected \"3\""},
        {"5 down 1 2\n4 up 1 2\n", "s.txt:2: frames must not go back"},
        {"-1 down 1 2\n", "s.txt:1: bad frame number \"-1\""},
        {"1 down 1.5px 2\n", "s.txt:1: missing or bad coordinates"},
        {"1 down 1 2px\n", "s.txt:1: unexpected \"px\""},
        {"1 down inf 2\n", "s.txt:1: missing or bad coordinates"},
        {"1 down 0x10 2\n", "s.txt:1: missing or bad coordinates"},
        {"1 down 1e 2\n", "s.txt:1: missing or bad coordinates"},
        {"1 down . 2\n", "s.txt:1: missing or bad coordinates"},
        {"1 down 1e99 2\n", "s.txt:1: missing or bad coordinates"},
        {"1 down 1,5 2\n", "s.txt:1: missing or bad coordinates"},
        {"2 down 1 2\r\n1 up 1 2\r\n", "s.txt:2: frames must not go back"},
    };
    for (const auto& c : cases) {
        try {
            ScriptInput::fromText(c.text, "s.txt");
            // Reached only when the script was accepted, since a refusal throws past it.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const InputScriptError& e) {
            // Compares only the start of the message, so the error may say more after the expected
            // text.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

TEST(Input, ARecordingReplaysTheSamePointerStates) {
    const std::string path = (std::filesystem::temp_directory_path() / "ringsmith-record-test.txt").string();
    std::vector<std::string> live, replayed;
    auto snapshot = [](const Input& in) {
        std::ostringstream s;
        // A stream prints six significant digits by default, so 1.3333333 is compared as 1.33333.
        s << in.pointerDown() << in.pointerHeld() << in.pointerUp() << ' ' << in.pointerPosition().x << ','
          << in.pointerPosition().y;
        return s.str();
    };
    {
        // The inner block ends the recorder's life before the file is read back, so nothing is
        // still waiting to be written.
        World w;
        InputRecorder rec(path);
        w.input().setObserver(&rec);
        // An empty frame first, so the recording must keep the frame numbers and not just the
        // order of events.
        w.tick(0.1f);
        w.input().push({PointerEvent::Type::Down, {1.25f, 2.5f}});
        w.input().push({PointerEvent::Type::Up, {1.3333333f, 2.5f}});  // deferred to the next frame
        // Three ticks cover the down, the deferred up and an idle frame.
        for (int i = 0; i < 3; ++i) {
            w.tick(0.1f);
            live.push_back(snapshot(w.input()));
        }
    }
    World w;
    ScriptInput s = ScriptInput::fromFile(path);
    w.input().setSource(&s);
    // Plays the empty frame that the live run did not snapshot either, keeping both lists in step.
    w.tick(0.1f);
    for (int i = 0; i < 3; ++i) {
        w.tick(0.1f);
        replayed.push_back(snapshot(w.input()));
    }
    EXPECT_EQ(live, replayed);
    std::remove(path.c_str());
}

TEST(Input, StrayEventsNeverStartOrEndATouch) {
    // One long press from frame 100 to 600, idle around it.
    World w;
    ScriptInput press = ScriptInput::fromText("100 down 5 5\n600 up 6 6\n");
    StrayInput stray(3, 540, 960);
    // The world polls only the stray source, which passes on the press's events among its own.
    // Each holds a pointer to a local object, so all of them must outlive the ticks.
    stray.setInner(&press);
    w.input().setSource(&stray);
    int downs = 0, ups = 0, heldFrames = 0, moves = 0;
    Vec2 last;
    for (int f = 0; f < 800; ++f) {
        w.tick(1.0f / 60);
        const Input& in = w.input();
        downs += in.pointerDown();
        ups += in.pointerUp();
        heldFrames += in.pointerHeld();
        // The press alone changes the position at most twice, at its down and its up, so a count
        // above 20 must come from stray events.
        moves += !(in.pointerPosition() == last);
        last = in.pointerPosition();
        EXPECT_TRUE(std::isfinite(last.x) && std::isfinite(last.y));
    }
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    // Held from frame 100 through 599; the frame of the up no longer counts as held, hence 600 -
    // 100.
    EXPECT_EQ(heldFrames, 500);
    EXPECT_GT(moves, 20) << "the stray events do move the pointer";
}

// A phone's drawing size can change between two frames (the draw scale, a
// turn): the frame's events already come in the new size while the zone's
// owner places it again only in that frame's update.
TEST(Input, AZoneKeepsItsPlaceOnTheScreenWhenTheDrawingSizeChanges) {
    World w;
    w.screen() = {780, 1688};
    w.tick(0.1f);
    Input& in = w.input();
    const int zone = in.addTapZone();
    // The zone is placed only once, at 780x1688. Every later size must be handled by scaling it,
    // as nothing in the loop sets it again.
    in.setTapZone(zone, {300, 1600}, {340, 1640});
    struct Case {
        int width, height;
        // In pixels of this case's size: 585 / 780 = 0.75 turns (320, 1620) into (240, 1215), and
        // 1170 / 780 = 1.5 turns it into (480, 2430).
        Vec2 at;
        bool claimed;
    };
    const Case cases[] = {
        {780, 1688, {320, 1620}, true},
        {585, 1266, {240, 1215}, true},   // the same spot at three quarters of the size
        {585, 1266, {320, 1620}, false},  // the old pixels are off the screen now
        {1170, 2532, {480, 2430}, true},
    };
    for (const Case& c : cases) {
        // The size changes before the events are pushed, and no tick runs in between, so the zone
        // has to follow within the very tick that takes the down.
        w.screen() = {c.width, c.height};
        in.push({PointerEvent::Type::Down, c.at});
        in.push({PointerEvent::Type::Up, c.at});
        w.tick(0.1f);
        // The up shares a frame with its down and so arrives in this second tick; the tap is
        // complete only now.
        w.tick(0.1f);
        // A tap must not linger after it is taken: the third case expects false right after the
        // second was claimed.
        EXPECT_EQ(in.takeTap(zone), c.claimed) << c.width << "x" << c.height;
        EXPECT_EQ(in.pointerUp(), !c.claimed) << "the game sees only what no zone took";
    }
}

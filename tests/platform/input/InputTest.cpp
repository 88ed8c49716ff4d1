#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/input/InputScript.h"
#include "platform/scene/World.h"

using namespace rs;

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

TEST(Input, ScriptLinesDriveTheFramesTheyName) {
    World w;
    ScriptInput s = ScriptInput::fromText("# a drag\n2 down 100 200\n3 move 110 190  # comment\n5 up 120 180\n");
    w.input().setSource(&s);
    std::vector<std::string> seen;
    for (int f = 0; f < 7; ++f) {
        w.tick(1.0f / 60);
        const Input& in = w.input();
        seen.push_back(std::string(in.pointerDown() ? "D" : "") + (in.pointerHeld() ? "H" : "") +
                       (in.pointerUp() ? "U" : "") + (in.pointerHeld() || in.pointerUp() ? std::to_string(int(in.pointerPosition().x)) : ""));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"", "", "DH100", "H110", "H110", "U120", ""}));
}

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
    };
    for (const auto& c : cases) {
        try {
            ScriptInput::fromText(c.text, "s.txt");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const InputScriptError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

TEST(Input, ARecordingReplaysTheSamePointerStates) {
    const std::string path = (std::filesystem::temp_directory_path() / "ringsmith-record-test.txt").string();
    std::vector<std::string> live, replayed;
    auto snapshot = [](const Input& in) {
        std::ostringstream s;
        s << in.pointerDown() << in.pointerHeld() << in.pointerUp() << ' ' << in.pointerPosition().x << ','
          << in.pointerPosition().y;
        return s.str();
    };
    {
        World w;
        InputRecorder rec(path);
        w.input().setObserver(&rec);
        w.tick(0.1f);
        w.input().push({PointerEvent::Type::Down, {1.25f, 2.5f}});
        w.input().push({PointerEvent::Type::Up, {1.3333333f, 2.5f}});  // deferred to the next frame
        for (int i = 0; i < 3; ++i) {
            w.tick(0.1f);
            live.push_back(snapshot(w.input()));
        }
    }
    World w;
    ScriptInput s = ScriptInput::fromFile(path);
    w.input().setSource(&s);
    w.tick(0.1f);
    for (int i = 0; i < 3; ++i) {
        w.tick(0.1f);
        replayed.push_back(snapshot(w.input()));
    }
    EXPECT_EQ(live, replayed);
    std::remove(path.c_str());
}

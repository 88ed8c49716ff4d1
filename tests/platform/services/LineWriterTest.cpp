/*
 * Checks the files written line by line for analytics events and recorded input, mainly when
 * writing goes wrong. The tests write through JsonLinesAnalytics, InputRecorder or a bare
 * LineWriter, end the writer's scope where they need its finished output, and then compare the
 * file's text or the captured warnings exactly. Trouble with such a file has to stay cheap: lines
 * may be lost, but the caller neither blocks nor gets a warning for each line.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/input/InputScript.h"
#include "platform/services/Analytics.h"
#include "platform/services/LineWriter.h"
#include "platform/services/Prefs.h"
#include "platform/services/TempDir.h"
#include "platform/time/Time.h"

using namespace rs;
using namespace rs::test;

TEST(Analytics, JsonLinesCarryTheFrameAndBothTimes) {
    TempDir d;
    Time t;
    t.beginFrame(0.5f);
    // Applies from the next frame on. The first frame adds 0.5 to both clocks; the second adds
    // 0.25 of real time but 0.25 x 2 = 0.5 of game time, giving 0.75 and 1.0 in frame 1.
    t.setTimeScale(2);
    t.beginFrame(0.25f);
    {
        JsonLinesAnalytics a(d.file("analytics.jsonl"));
        a.setClock(&t);
        a.levelStarted(1);
        a.roundStarted(1, -1, -1);
    }
    EXPECT_EQ(readFile(d.file("analytics.jsonl")),
              "{\"event\":\"level_started\",\"level\":1,\"frame\":1,\"time\":1.0,\"realtime\":0.75}\n"
              "{\"event\":\"round_started\",\"round\":1,\"wins\":-1,\"losses\":-1,\"frame\":1,\"time\":1.0,"
              "\"realtime\":0.75}\n");
}

// /dev/full takes the open and refuses every write, as a full disk does.
TEST(LineWriter, AFullDiskIsOneWarningPerFile) {
    testing::internal::CaptureStderr();
    {
        JsonLinesAnalytics analytics("/dev/full");
        analytics.levelStarted(1);
        analytics.roundStarted(1, -1, -1);
        analytics.levelComplete(1);
        InputRecorder record("/dev/full");
        // Opening succeeds, so ok() cannot reveal the full disk; the failure appears only when
        // lines are written.
        EXPECT_TRUE(record.ok());
        const std::vector<PointerEvent> events{{PointerEvent::Type::Down, {1, 2}}, {PointerEvent::Type::Up, {1, 2}}};
        record.observe(3, events);
        record.observe(4, events);
    }
    // Read after both writers are gone, so anything they print while closing counts as well. Three
    // events and two observed frames must still give just one warning for each file.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "ringsmith: warning: cannot write analytics file /dev/full (No space left on device); lines are being "
              "lost\n"
              "ringsmith: warning: cannot write record file /dev/full (No space left on device); lines are being "
              "lost\n");
}

TEST(LineWriter, APipeWithoutReaderDoesNotBlock) {
    TempDir d;
    const std::string path = d.file("analytics.jsonl");
    // Opening a pipe for writing normally waits until someone opens it for reading. Nobody does
    // here, so a writer that opened it the plain way would hang the test in its constructor.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    LineWriter w(path, LineWriter::Mode::Append, "analytics file");
    EXPECT_FALSE(w.isOpen());
    EXPECT_FALSE(w.openError().empty());
    // Writing to a writer that failed to open has to return quietly and drop the line.
    w.writeLine("dropped");
}

TEST(LineWriter, AppendKeepsAndReplaceStartsOver) {
    TempDir d;
    const std::string path = d.file("lines.txt");
    writeFile(path, "old\n");
    { LineWriter(path, LineWriter::Mode::Append, "file").writeLine("a"); }
    EXPECT_EQ(readFile(path), "old\na\n");
    { LineWriter(path, LineWriter::Mode::Replace, "file").writeLine("b"); }
    EXPECT_EQ(readFile(path), "b\n");
}

// Past its bound the file becomes FILE.1 and a new one starts: the two hold
// the latest events, whole lines only, and never more than twice the bound.
TEST(Analytics, TheFileIsBoundedByStartingAnother) {
    // In the last case the bound is shorter than any line. Each file then holds a single line, so
    // of six events the fifth is in the older file and the sixth in the latest.
    const struct {
        const char* name;
        uint64_t bound;
        int events;
    } cases[] = {{"under the bound", 4096, 10}, {"a few times over", 400, 40}, {"one line a file", 10, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        const std::string path = d.file("analytics.jsonl");
        {
            JsonLinesAnalytics a(path, c.bound);
            for (int i = 1; i <= c.events; ++i) a.levelStarted(i);
        }
        const std::string latest = readFile(path);
        const std::string before = readFile(path + ".1");
        const size_t longest = std::string(
                                   "{\"event\":\"level_started\",\"level\":40,\"frame\":0,\"time\":0.0,"
                                   "\"realtime\":0.0}\n")
                                   .size();
        // A line longer than the bound is still written whole, so the limit is the bound or the
        // longest possible line, whichever is greater.
        EXPECT_LE(latest.size(), std::max<size_t>(c.bound, longest));
        EXPECT_LE(before.size(), std::max<size_t>(c.bound, longest));
        EXPECT_NE(latest.find("\"level\":" + std::to_string(c.events) + ","), std::string::npos);
        EXPECT_EQ(latest.back(), '\n');
        const std::string all = before + latest;
        // The events kept are the last ones, in order, with none missing between.
        int first = c.events + 1;
        // Walks down from the newest event and stops at the first number missing. The comma in the
        // searched text keeps level 1 from matching inside level 10.
        for (int i = c.events; i >= 1 && all.find("\"level\":" + std::to_string(i) + ",") != std::string::npos; --i)
            first = i;
        size_t lines = 0;
        for (char ch : all) lines += ch == '\n';
        // Equal counts show that no older event is left beyond a gap and none was written twice.
        // With events 5 and 6 kept, 6 - 5 + 1 = 2 lines.
        EXPECT_EQ(lines, static_cast<size_t>(c.events - first + 1));
        // True only for the first case, where 10 x 60 = 600 is below 4096: nothing may be lost
        // there.
        if (static_cast<uint64_t>(c.events) * 60 < c.bound) {
            EXPECT_EQ(first, 1);
        }
        EXPECT_FALSE(std::filesystem::exists(path + ".2"));
    }
}

// On a nearly full disk the analytics give way, so the progress still saves.
TEST(Analytics, ANearlyFullDiskKeepsRoomForProgress) {
    TempDir d;
    const std::string disk = d.file("disk");
    std::filesystem::create_directory(disk);
    // The user check comes first, so without root no mount is attempted.
    if (::geteuid() != 0 || std::system(("mount -t tmpfs -o size=3m tmpfs " + disk + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "needs a small disk of its own (root and tmpfs)";
    // Unmounts on each way out of the test, including a failed ASSERT. Being declared after d, it
    // runs before the temporary directory is destroyed, and the inner block has closed its files
    // by then, as open ones would keep the disk busy.
    struct Unmount {
        std::string at;
        ~Unmount() { std::system(("umount " + at).c_str()); }
    } unmount{disk};
    {
        // 2.25 MiB of 3: less free than the room the analytics leave.
        const std::vector<char> filler((9u << 20) / 4, 'x');
        std::FILE* f = std::fopen((disk + "/filler").c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(filler.data(), 1, filler.size(), f);
        std::fclose(f);
        testing::internal::CaptureStderr();
        {
            JsonLinesAnalytics a(disk + "/analytics.jsonl");
            FilePrefs prefs(disk + "/prefs.json");
            // Both writers share the disk and take turns, so progress must go on saving while each
            // event is dropped. The preferences have to end with level 20, the last value set.
            for (int i = 1; i <= 20; ++i) {
                a.levelStarted(i);
                prefs.set("sv", "{\"level\":" + std::to_string(i) + "}");
            }
            EXPECT_FALSE(prefs.lastSaveFailed());
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(readFile(disk + "/analytics.jsonl"), "");
        EXPECT_EQ(readFile(disk + "/prefs.json"), "{\"sv\":\"{\\\"level\\\":20}\"}");
        // Twenty dropped events give one warning, and nothing is reported about the preferences.
        EXPECT_EQ(err, "ringsmith: warning: the disk of analytics file " + disk +
                           "/analytics.jsonl is nearly full; events are dropped to keep room for saving progress\n");
    }
}

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/input/InputScript.h"
#include "platform/services/Analytics.h"
#include "platform/services/LineWriter.h"
#include "platform/services/TempDir.h"
#include "platform/time/Time.h"

using namespace rs;
using namespace rs::test;

TEST(Analytics, JsonLinesCarryTheFrameAndBothTimes) {
    TempDir d;
    Time t;
    t.beginFrame(0.5f);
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
        EXPECT_TRUE(record.ok());
        const std::vector<PointerEvent> events{{PointerEvent::Type::Down, {1, 2}}, {PointerEvent::Type::Up, {1, 2}}};
        record.observe(3, events);
        record.observe(4, events);
    }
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
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    LineWriter w(path, LineWriter::Mode::Append, "analytics file");
    EXPECT_FALSE(w.isOpen());
    EXPECT_FALSE(w.openError().empty());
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

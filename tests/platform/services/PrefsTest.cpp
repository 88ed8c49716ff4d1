#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/services/Analytics.h"
#include "platform/services/Prefs.h"
#include "platform/scene/Time.h"

using namespace rs;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("ringsmith-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

std::string readFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(Prefs, ValuesSurviveAReload) {
    TempDir d;
    {
        FilePrefs p(d.file("prefs.json"));
        EXPECT_FALSE(p.has("sv"));
        p.set("sv", "{\"level\":3}");
        p.set("other", "x");
    }
    EXPECT_EQ(readFile(d.file("prefs.json")), "{\"other\":\"x\",\"sv\":\"{\\\"level\\\":3}\"}");
    FilePrefs again(d.file("prefs.json"));
    EXPECT_EQ(again.get("sv"), "{\"level\":3}");
    EXPECT_EQ(again.get("missing", "fallback"), "fallback");
}

TEST(Prefs, ACrashMidWriteLeavesTheOldFileWhole) {
    TempDir d;
    {
        FilePrefs p(d.file("prefs.json"));
        p.set("sv", "{\"level\":4}");
    }
    // What a crash between writing the temporary file and renaming it leaves behind.
    std::ofstream(d.file("prefs.json.tmp")) << "{\"sv\":\"{\\\"lev";
    FilePrefs p(d.file("prefs.json"));
    EXPECT_EQ(p.get("sv"), "{\"level\":4}");
    p.set("sv", "{\"level\":5}");
    EXPECT_FALSE(fs::exists(d.file("prefs.json.tmp")));
    EXPECT_EQ(FilePrefs(d.file("prefs.json")).get("sv"), "{\"level\":5}");
}

TEST(Prefs, AnUnwritableDirectoryKeepsValuesInMemory) {
    TempDir d;
    FilePrefs p(d.file("no-such-dir/prefs.json"));
    testing::internal::CaptureStderr();
    p.set("sv", "{\"level\":1}");
    p.set("sv", "{\"level\":2}");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(p.writable());
    EXPECT_EQ(p.get("sv"), "{\"level\":2}");
    EXPECT_NE(err.find("cannot write prefs file"), std::string::npos);
    EXPECT_EQ(err.find("cannot write prefs file"), err.rfind("cannot write prefs file")) << "one warning only";
}

TEST(Prefs, AFileThatIsNotAnObjectStartsEmpty) {
    TempDir d;
    std::ofstream(d.file("prefs.json")) << "[1,2";
    testing::internal::CaptureStderr();
    FilePrefs p(d.file("prefs.json"));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(p.has("sv"));
}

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

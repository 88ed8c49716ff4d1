#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/App.h"
#include "platform/services/Analytics.h"
#include "platform/services/Prefs.h"

using namespace rs;

// Built a step at a time (the browser's start), a broken designer file is
// found at the step that reads it, with the message the one-go start gives,
// and nothing of the game is left half made to play.
TEST(StepByStepStart, ABrokenDesignerFileStopsTheStepThatReadsIt) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ringsmith-" + std::to_string(::getpid()) + "-steps");
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "broken.json") << "{\"stage1\": {\"MaxDebris\": \"many\"}}";
    MemoryPrefs prefs;
    MemoryAnalytics analytics;
    Services s;
    s.prefs = &prefs;
    s.analytics = &analytics;
    Options o;
    o.config = (dir / "broken.json").string();
    o.dataDir = (dir / "data").string();

    std::string oneGo;
    try {
        App app(o, s);
    } catch (const UsageError& e) {
        oneGo = e.what();
    }
    ASSERT_FALSE(oneGo.empty()) << "the broken file was taken";

    App app(App::StepByStep{}, o, s);  // reads nothing yet
    EXPECT_FALSE(app.built());
    std::string stepped;
    try {
        while (app.buildStep()) {}
    } catch (const UsageError& e) {
        stepped = e.what();
    }
    EXPECT_EQ(stepped, oneGo);
    EXPECT_EQ(app.world().sceneLoads(), 0);
    EXPECT_FALSE(app.buildStep()) << "no step is left to run";
    std::filesystem::remove_all(dir);
}

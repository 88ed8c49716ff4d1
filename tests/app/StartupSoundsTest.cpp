#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/App.h"
#include "core/SoundController.h"
#include "platform/scene/Instance.h"
#include "platform/services/Analytics.h"
#include "platform/services/Prefs.h"

using namespace rs;

// The first frame does not wait for the synthesizer: the game's sounds are
// made over the frames after it, all of them within the first few.
TEST(StartupSounds, MadeOverTheFramesAfterTheFirst) {
    MemoryPrefs prefs;
    MemoryAnalytics analytics;
    Options o;
    o.seed = 3;
    o.dataDir =
        (std::filesystem::temp_directory_path() / ("ringsmith-" + std::to_string(::getpid()) + "-sounds")).string();
    Services s;
    s.prefs = &prefs;
    s.analytics = &analytics;
    App app(o, s);
    const SoundController* sound = instanceOf<SoundController>(app.world());
    ASSERT_NE(sound, nullptr);
    const AudioClipPtr cues[] = {sound->dragClip, sound->rubyClip, sound->stoneClip, sound->endClip,
                                 sound->drillEndClip};
    const auto madeCount = [&] {
        int n = 0;
        for (const AudioClipPtr& c : cues) n += c && c->made();
        return n;
    };
    EXPECT_EQ(madeCount(), 0) << "made while the scene was built";
    app.frame(1.0f / 60);
    EXPECT_EQ(madeCount(), 0) << "made in the first frame";
    // A step of synthesis a frame: spread over many frames, done within a second.
    int frames = 0;
    while (madeCount() < 5 && frames < 60) {
        app.frame(1.0f / 60);
        ++frames;
    }
    EXPECT_EQ(madeCount(), 5);
    EXPECT_GT(frames, 10) << "a step a frame, not a sound a frame";
    std::filesystem::remove_all(o.dataDir);
}

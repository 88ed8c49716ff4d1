/*
 * Plays one seeded round twice with the bot, with and without reduced motion, and compares the
 * two. playRound steps the app, reads the camera and the flashes out of the live scene after each
 * frame, and keeps their peaks beside the analytics events and the stored record. The calm round
 * must show three tenths of each peak and otherwise match.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/App.h"
#include "core/RoundContext.h"
#include "effects/FX_Boom.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Instance.h"
#include "platform/services/Analytics.h"
#include "platform/services/Prefs.h"
#include "stage1/Level_1.h"

using namespace rs;

namespace {

// One autoplayed round, with what the eye gets of its motion.
struct Round {
    float widestShake = 0;  // camera off its rest depth during a shake, world units
    float brightestBurst = 0;
    float brightestFinaleFlash = 0;
    // Pairing each event with its frame makes comparing two lists compare timing too.
    std::vector<std::pair<AnalyticsEvent, uint64_t>> events;  // with their frames
    std::string stored;
};

Round playRound(bool reducedMotion) {
    MemoryPrefs prefs;
    MemoryAnalytics analytics;
    Options o;
    o.autoplay = true;
    o.seed = 7;
    o.reducedMotion = reducedMotion;
    // The process id keeps parallel test processes apart. Both rounds of one process use the same
    // name, so each removes the directory when it is done.
    o.dataDir =
        (std::filesystem::temp_directory_path() / ("ringsmith-" + std::to_string(::getpid()) + "-motion")).string();
    Services s;
    s.prefs = &prefs;
    s.analytics = &analytics;
    Round r;
    {
        // The app ends with this block, before its directory is removed; prefs and analytics are
        // declared outside and outlive it.
        App app(o, s);
        Ref<GameObject> salut;  // the finale's fireworks launcher
        // At 60 frames a second this allows 240 seconds, so a stuck round fails the check below
        // instead of hanging.
        for (int frame = 0; frame < 60 * 240 && app.completedRounds() < 1; ++frame) {
            app.frame(1.0f / 60);
            RoundContext* d = instanceOf<RoundContext>(app.world());
            Level_1* l1 = instanceOf<Level_1>(app.world());
            // The rest depth is z = -2, so a camera at -1.98 counts as 0.02.
            if (l1 && l1->shaking() && d && d->CamTransform)
                r.widestShake = std::max(r.widestShake, std::fabs(d->CamTransform->position().z + 2));
            if (l1 && l1->RockParticlesParent) {
                Transform& parent = *l1->RockParticlesParent;
                for (int i = 0; i < parent.childCount(); ++i)
                    if (parent.child(i).gameObject().getComponent<FX_Boom>())
                        if (auto* m = parent.child(i).gameObject().getComponent<MeshRenderer>())
                            r.brightestBurst = std::max(r.brightestBurst, m->material().color.a);
            }
            if (!salut) salut = app.world().find("Salut");
            if (salut && salut->activeInHierarchy()) {
                GameObject& flash = salut->transform().child(0).gameObject();
                if (flash.activeInHierarchy())
                    r.brightestFinaleFlash =
                        std::max(r.brightestFinaleFlash, flash.getComponent<SpriteRenderer>()->color.a);
            }
        }
        EXPECT_EQ(app.completedRounds(), 1);
    }
    for (const AnalyticsEvent& e : analytics.events) r.events.push_back({e, e.frame});
    r.stored = prefs.get("sv");
    std::filesystem::remove_all(o.dataDir);
    return r;
}

}  // namespace

TEST(ReducedMotion, TonesDownTheShakeAndTheFlashesAndNothingElse) {
    const Round full = playRound(false), calm = playRound(true);
    // Without these floors, three peaks of 0 would pass the ratios below.
    ASSERT_GT(full.widestShake, 0.005f);
    ASSERT_GT(full.brightestBurst, 0.3f);
    ASSERT_GT(full.brightestFinaleFlash, 0.5f);
    // The tolerance follows the size of the shake: a full 0.05 asks for 0.015 give or take 0.001.
    // A fixed 0.01 could let a small shake pass untouched.
    EXPECT_NEAR(calm.widestShake, full.widestShake * 0.3f, full.widestShake * 0.02f);
    EXPECT_NEAR(calm.brightestBurst, full.brightestBurst * 0.3f, 0.01f);
    EXPECT_NEAR(calm.brightestFinaleFlash, full.brightestFinaleFlash * 0.3f, 0.01f);
    // The same round, frame for frame: the same events at the same frames, the same count.
    EXPECT_EQ(calm.events, full.events);
    EXPECT_EQ(calm.stored, full.stored);
}

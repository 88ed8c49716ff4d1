// The round's backbone: camera, light, the director with its services, and the hints.
#include <algorithm>
#include <string>
#include <vector>

#include "core/DeviceSwitches.h"
#include "core/GameController.h"
#include "core/GameSettings.h"
#include "core/RoundContext.h"
#include "core/RoundLayout.h"
#include "core/SaveController.h"
#include "core/SoundController.h"
#include "platform/render/Camera.h"
#include "platform/render/Text.h"
#include "platform/scene/World.h"
#include "scene/Clips.h"
#include "scene/Config.h"
#include "scene/ScenePart.h"

namespace rs {
namespace {

// Every per-class table is indexed by a class that ForceValues yields.
void checkPerClass(const Config& c, const char* field, size_t have, size_t classes) {
    if (have < classes)
        c.fail(field, "has " + std::to_string(have) + " entries, needs at least " + std::to_string(classes) +
                          " (one per entry of tuning.ForceValues)");
}

TuningValues readTuning(const Config& c) {
    TuningValues t;
    t.hammerModel = c.integer("tuning.hammerModel", 0, 2);
    t.hammerScale = c.number("tuning.hammerScale", 1.0f, 3.0f);
    // The counts are bounded so that a round stays playable on a phone.
    t.RockCount = c.integer("tuning.RockCount", 0, 12);
    t.goldValue = c.number("tuning.goldValue");
    t.ForceValues = c.numbers("tuning.ForceValues", 1);
    const size_t classes = t.ForceValues.size();
    t.RockPartCount = c.integers("tuning.RockPartCount", 0, 0, 100);
    checkPerClass(c, "tuning.RockPartCount", t.RockPartCount.size(), classes);
    // A rock that no strike can break keeps the first stage from ever ending.
    if (std::none_of(t.RockPartCount.begin(), t.RockPartCount.begin() + static_cast<std::ptrdiff_t>(classes),
                     [](int k) { return k >= 1; }))
        c.fail("tuning.RockPartCount", "needs at least one strength class that breaks 1 or more pieces off");
    t.GoldPartCount = c.integers("tuning.GoldPartCount", 0, 0, 50);
    checkPerClass(c, "tuning.GoldPartCount", t.GoldPartCount.size(), classes);
    t.HammerRadius = c.numbers("tuning.HammerRadius", 0);
    checkPerClass(c, "tuning.HammerRadius", t.HammerRadius.size(), classes);
    // Any number is a valid vibration: those without a kind play nothing.
    const std::vector<int> vibro = c.integers("tuning.VibroValues", 0);
    checkPerClass(c, "tuning.VibroValues", vibro.size(), classes);
    for (int v : vibro) t.VibroValues.push_back(static_cast<VibroType>(v));
    return t;
}

struct HintText {
    const char* name;
    const char* text;
    float height;  // of its centre, as a fraction of the screen height
};

// Each stage names its text by index. Each text sits where its stage's props
// leave the screen free: below the table while smashing and drilling, above
// the props otherwise (the pick comes up from below the gem's shell).
constexpr HintText kTexts[] = {
    {"Tutorial_Text_0", "Swipe and let go to smash the rocks!", 0.09f},
    {"Tutorial_Text_1", "Tap to pour the gold!", 0.86f},
    {"Tutorial_Text_2", "Press and hold to drill!", 0.09f},
    {"Tutorial_Text_3", "Rub the gem to make it shine!", 0.84f},
    {"Tutorial_Text_4", "Drag the gem into the ring!", 0.86f},
    {"Tutorial_Text_5", "Hold and drag to chip the rock away!", 0.86f},
    {"Tutorial_Text_6", "Swipe down to drill!", 0.09f},
};

// Where each finger starts its gesture: smashing and pouring, the gem, and
// the gem above the ring, touched at its lowest point so the hand under it
// leaves the gem in view.
constexpr Vec2 kFingerAnchors[] = {{0.6f, 0.5f}, {0.55f, 0.45f}, {0.5f, 0.6f}};

class CoreScene final : public ScenePart {
public:
    CoreScene(const Config& c, const GameClips& clips)
        : tuning_(readTuning(c)),
          TEST_level_3_(c.boolean("director.TEST_level_3")),
          knockVariants_(!c.has("sound.knockVariants") || c.boolean("sound.knockVariants")),
          extraSounds_(!c.has("sound.extraSounds") || c.boolean("sound.extraSounds")),
          CamPos_(c.vec3s("director.CamPos", 6)),
          CamRot_(c.vec3s("director.CamRot", 6)),
          clips_(clips) {
        if (CamRot_.size() != CamPos_.size())
            c.fail("director.CamRot", "has " + std::to_string(CamRot_.size()) + " entries, director.CamPos has " +
                                          std::to_string(CamPos_.size()) + "; they are pairs");
    }

    void build(SceneContext& ctx) override {
        World& w = ctx.world;

        GameObject& cam = w.createObject("Main Camera");
        ctx.camera = &cam.addComponent<Camera>();
        cam.transform().setPosition(CamPos_[0]);
        cam.transform().setLocalEulerAngles(CamRot_[0]);
        GameObject& light = w.createObject("Directional Light");
        light.addComponent<Light>();
        light.transform().setLocalEulerAngles({50, -30, 0});

        // The store first: everything after it may read the count on its first frame.
        w.createObject("SaveController").addComponent<SaveController>();

        GameSettings& settings = w.createObject("GameSettings").addComponent<GameSettings>();
        static_cast<TuningValues&>(settings) = tuning_;

        SoundController& sound = w.createObject("SoundController").addComponent<SoundController>();
        sound.dragClip = clips_.drag;
        sound.rubyClip = clips_.ruby;
        sound.stoneClip = clips_.stone;
        sound.endClip = clips_.end;
        sound.drillEndClip = clips_.drillEnd;
        if (knockVariants_) sound.stoneVariants = clips_.stoneVariants;
        sound.pourClip = clips_.pour;
        sound.pokeClip = clips_.poke;
        sound.fireworksClip = clips_.fireworks;
        sound.extraSounds = extraSounds_;

        GameController& director = w.createObject("GameController").addComponent<GameController>();
        RoundContext& round = director.gameObject().addComponent<RoundContext>();
        round.TEST_level_3 = TEST_level_3_;
        round.CamTransform = Ref<Transform>(&cam.transform());
        for (size_t k = 0; k < CamPos_.size(); ++k)
            round.cameraKeys.push_back(
                {k < std::size(layout::kCameraKeys) ? layout::kCameraKeys[k] : "key " + std::to_string(k), CamPos_[k],
                 CamRot_[k]});
        director.round = round;
        ctx.director = &director;
        ctx.round = &round;

        GameObject& hints = w.createObject("Hints");
        for (size_t i = 0; i < 3; ++i) {
            GameObject& f = w.createObject("Finger_" + std::to_string(i), &hints.transform());
            ScreenImage& img = f.addComponent<ScreenImage>();
            img.anchor = kFingerAnchors[i];
            f.setActive(false);
            round.Fingers.emplace_back(&f);
        }
        for (const HintText& h : kTexts) {
            GameObject& o = w.createObject(h.name, &hints.transform());
            Text& t = o.addComponent<Text>();
            t.text = h.text;
            t.anchor = {0.5f, h.height};
            t.heightFraction = 0.04f;
            o.setActive(false);
            round.Tutorial_Text.emplace_back(&o);
        }

        GameObject& switches = w.createObject("Switches");
        ScreenImage* icons[2] = {};
        for (int i = 0; i < 2; ++i) {
            GameObject& o = w.createObject(i == 0 ? "SoundSwitch" : "VibrationSwitch", &switches.transform());
            ScreenImage& img = o.addComponent<ScreenImage>();
            img.shape = i == 0 ? ScreenImage::Shape::Speaker : ScreenImage::Shape::Vibration;
            img.animate = false;
            img.color = {1, 1, 1, 0.9f};
            img.outline = {0.05f, 0.04f, 0.03f, 0.75f};
            icons[i] = &img;
        }
        DeviceSwitches& ds = switches.addComponent<DeviceSwitches>();
        ds.SoundIcon = icons[0];
        ds.VibrationIcon = icons[1];
    }

private:
    TuningValues tuning_;
    bool TEST_level_3_;
    bool knockVariants_;
    bool extraSounds_;
    std::vector<Vec3> CamPos_;
    std::vector<Vec3> CamRot_;
    GameClips clips_;
};

}  // namespace

std::unique_ptr<ScenePart> makeCoreScene(World&, const Config& config, const GameClips& clips) {
    return std::make_unique<CoreScene>(config, clips);
}

}  // namespace rs

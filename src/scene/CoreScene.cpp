// The round's backbone: camera, light, the director with its services, and the hints.
#include <algorithm>
#include <string>
#include <vector>

#include "core/DeviceSwitches.h"
#include "core/GameController.h"
#include "core/GameSettings.h"
#include "core/RoundContext.h"
#include "core/SaveController.h"
#include "core/SoundController.h"
#include "platform/render/Camera.h"
#include "platform/render/Text.h"
#include "platform/scene/World.h"
#include "scene/ScenePart.h"
#include "scene/StageTable.h"
#include "scene/designer/Config.h"
#include "scene/sounds/Clips.h"

namespace rs {
namespace {

// Every per-class table is indexed by a class that ForceValues yields.
void checkPerClass(const Config& c, const char* field, size_t have, size_t classes) {
    // Only a list that is too short fails. With three entries in ForceValues, a list of two is
    // refused, while a list of four passes and keeps its extra entry.
    if (have < classes)
        c.fail(field, "has " + std::to_string(have) + " entries, needs at least " + std::to_string(classes) +
                          " (one per entry of tuning.ForceValues)");
}

// ForceValues sets the number of strength classes, so it is read before the per-class lists that
// are measured against it. Each limit is checked as its field is read, and the result is a plain
// value that build() can copy without the config.
TuningValues readTuning(const Config& c) {
    TuningValues t;
    t.hammerModel = c.integer("tuning.hammerModel", 0, 2);
    t.hammerScale = c.number("tuning.hammerScale", 1.0f, 3.0f);
    // The counts are bounded so that a round stays playable on a phone.
    t.RockCount = c.integer("tuning.RockCount", 0, 12);
    t.goldValue = c.number("tuning.goldValue", 0.001f, 1.0f);
    t.ForceValues = c.numbers("tuning.ForceValues", 1, 0.0f, 10.0f);
    // Designers add a strength class by adding a force here. Going from three forces to four makes
    // the four lists below need four entries each.
    const size_t classes = t.ForceValues.size();
    t.RockPartCount = c.integers("tuning.RockPartCount", 0, 0, 100);
    // Must come before the scan below, which walks exactly this many entries: a shorter list would
    // send it past the end. Entries beyond the classes are left out of that scan, so {0, 0, 5}
    // with two classes still counts as unbreakable.
    checkPerClass(c, "tuning.RockPartCount", t.RockPartCount.size(), classes);
    // A rock that no strike can break keeps the first stage from ever ending.
    if (std::none_of(t.RockPartCount.begin(), t.RockPartCount.begin() + static_cast<std::ptrdiff_t>(classes),
                     [](int k) { return k >= 1; }))
        c.fail("tuning.RockPartCount", "needs at least one strength class that breaks 1 or more pieces off");
    // Unlike the rock's list, this one may be zero for every class; only its length and range are
    // checked.
    t.GoldPartCount = c.integers("tuning.GoldPartCount", 0, 0, 50);
    checkPerClass(c, "tuning.GoldPartCount", t.GoldPartCount.size(), classes);
    t.HammerRadius = c.numbers("tuning.HammerRadius", 0, 0.01f, 3.0f);
    checkPerClass(c, "tuning.HammerRadius", t.HammerRadius.size(), classes);
    // Any number is a valid vibration: those without a kind play nothing.
    const std::vector<int> vibro = c.integers("tuning.VibroValues", 0);
    checkPerClass(c, "tuning.VibroValues", vibro.size(), classes);
    for (int v : vibro) t.VibroValues.push_back(static_cast<VibroType>(v));
    return t;
}

// Where each finger starts its gesture: smashing and pouring, the gem, and
// the gem above the ring, touched at its lowest point so the hand under it
// leaves the gem in view.
constexpr Vec2 kFingerAnchors[] = {{0.6f, 0.5f}, {0.55f, 0.45f}, {0.5f, 0.6f}};

// Reads all it needs from the config and the stage table while it is constructed, so a bad field
// shows up before any object exists. build() then works from the stored members alone.
class CoreScene final : public ScenePart {
public:
    CoreScene(const Config& c, const GameClips& clips, const StageTable& stages)
        : tuning_(readTuning(c)),
          TEST_level_3_(c.boolean("director.TEST_level_3")),
          cameraKeyNames_(cameraKeyNames(stages)),
          hintTexts_(hintTexts(stages)),
          knockVariants_(c.boolean("sound.knockVariants")),
          extraSounds_(c.boolean("sound.extraSounds")),
          CamPos_(c.vec3s("director.CamPos", cameraKeyNames_.size(), -50.0f, 50.0f)),
          CamRot_(c.vec3s("director.CamRot", cameraKeyNames_.size(), -360.0f, 360.0f)),
          clips_(clips) {
        // build() walks both lists with one index, bounded by the positions. Fewer rotations would
        // be read past their end, and surplus ones would never be used.
        if (CamRot_.size() != CamPos_.size())
            c.fail("director.CamRot", "has " + std::to_string(CamRot_.size()) + " entries, director.CamPos has " +
                                          std::to_string(CamPos_.size()) + "; they are pairs");
    }

    // Runs ahead of the other parts and fills ctx.camera, ctx.director and ctx.round, which they
    // look up. Objects that must wait for their moment, such as fingers and hint lines, are made
    // here but switched off.
    void build(SceneContext& ctx) override {
        World& w = ctx.world;

        GameObject& cam = w.createObject("Main Camera");
        ctx.camera = &cam.addComponent<Camera>();
        // The first key doubles as the camera's starting pose, so the lists must hold at least one
        // pair.
        cam.transform().setPosition(CamPos_[0]);
        cam.transform().setLocalEulerAngles(CamRot_[0]);
        GameObject& light = w.createObject("Directional Light");
        light.addComponent<Light>();
        light.transform().setLocalEulerAngles({50, -30, 0});

        // The store first: everything after it may read the count on its first frame.
        w.createObject("SaveController").addComponent<SaveController>();

        GameSettings& settings = w.createObject("GameSettings").addComponent<GameSettings>();
        // Assigns through the base type, so only the tuning fields are overwritten and whatever
        // else the component holds stays as it was created.
        static_cast<TuningValues&>(settings) = tuning_;

        SoundController& sound = w.createObject("SoundController").addComponent<SoundController>();
        sound.dragClip = clips_.drag;
        sound.rubyClip = clips_.ruby;
        sound.stoneClip = clips_.stone;
        sound.endClip = clips_.end;
        sound.drillEndClip = clips_.drillEnd;
        // With the switch off the variants stay as the component made them, and stoneClip is the
        // only stone sound handed over.
        if (knockVariants_) sound.stoneVariants = clips_.stoneVariants;
        sound.pourClip = clips_.pour;
        sound.pokeClip = clips_.poke;
        sound.fireworksClip = clips_.fireworks;
        sound.extraSounds = extraSounds_;

        GameController& director = w.createObject("GameController").addComponent<GameController>();
        // Lives on the director's own object. The reference is kept because the fingers and hint
        // lines below are still to be added to it.
        RoundContext& round = director.gameObject().addComponent<RoundContext>();
        round.TEST_level_3 = TEST_level_3_;
        round.CamTransform = Ref<Transform>(&cam.transform());
        // Positions may outnumber the names the stages give. With five names and six positions,
        // the sixth pair becomes "key 5", as the count starts at zero.
        for (size_t k = 0; k < CamPos_.size(); ++k)
            round.cameraKeys.push_back(
                {k < cameraKeyNames_.size() ? cameraKeyNames_[k] : "key " + std::to_string(k), CamPos_[k], CamRot_[k]});
        director.round = round;
        ctx.director = &director;
        ctx.round = &round;

        GameObject& hints = w.createObject("Hints");
        // The index ties each finger to its anchor: Fingers[1] starts at {0.55, 0.45}, the gem's
        // place. Reordering either list would point a gesture at the wrong spot.
        for (size_t i = 0; i < 3; ++i) {
            GameObject& f = w.createObject("Finger_" + std::to_string(i), &hints.transform());
            ScreenImage& img = f.addComponent<ScreenImage>();
            img.anchor = kFingerAnchors[i];
            f.setActive(false);
            round.Fingers.emplace_back(&f);
        }
        // Each line sits where its stage's props leave the screen free.
        for (size_t i = 0; i < hintTexts_.size(); ++i) {
            // The order of hintTexts_ becomes the order of Tutorial_Text, so an index into one is
            // valid for the other. Lines are centred across the screen and differ only in height.
            const StageHintText& h = hintTexts_[i];
            GameObject& o = w.createObject("Tutorial_Text_" + std::to_string(i), &hints.transform());
            Text& t = o.addComponent<Text>();
            t.text = h.text;
            t.anchor = {0.5f, h.height};
            t.heightFraction = 0.04f;
            o.setActive(false);
            round.Tutorial_Text.emplace_back(&o);
        }

        GameObject& switches = w.createObject("Switches");
        ScreenImage* icons[2] = {};
        // Index 0 is sound and 1 is vibration, for the name, the shape and the slot in icons
        // alike; the two assignments after the loop depend on it.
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
    std::vector<std::string> cameraKeyNames_;  // in the order of the designer's lists
    std::vector<StageHintText> hintTexts_;
    bool knockVariants_;
    bool extraSounds_;
    // Must stay declared after cameraKeyNames_. Members are initialised in declaration order, and
    // the number of names is passed to the reads of both camera lists.
    std::vector<Vec3> CamPos_;
    std::vector<Vec3> CamRot_;
    // A copy, since build() can run after the holder that GameScene keeps the clips in has gone.
    GameClips clips_;
};

}  // namespace

// The world goes unused because every object is made in build(), through the context.
std::unique_ptr<ScenePart> makeCoreScene(World&, const Config& config, const GameClips& clips,
                                         const StageTable& stages) {
    return std::make_unique<CoreScene>(config, clips, stages);
}

}  // namespace rs

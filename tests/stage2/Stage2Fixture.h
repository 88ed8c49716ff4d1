#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/RoundContext.h"
#include "core/SaveController.h"
#include "core/SoundController.h"
#include "platform/scene/World.h"
#include "platform/services/Analytics.h"
#include "platform/services/Haptics.h"
#include "platform/services/Prefs.h"
#include "scene/SceneContext.h"
#include "scene/ScenePart.h"
#include "scene/designer/Config.h"
#include "scene/sounds/Clips.h"
#include "stage2/DrillingStage.h"
#include "stage2/Level_2.h"

namespace rs::test {

// The drilling stage's real objects (this part of scene 0) in a headless world
// at 60 fps, with a round context, a store and the cue player, and the ring placed
// where the round sequence leaves it when drilling begins.
class Stage2Fixture : public ::testing::Test {
protected:
    static constexpr float kDt = 1.0f / 60;
    MemoryPrefs prefs;
    MemoryAnalytics analytics;
    RecordingHaptics haptics;
    std::unique_ptr<World> world;
    std::unique_ptr<Config> config;
    std::unique_ptr<ScenePart> part;
    RoundContext* round = nullptr;
    Level_2* l2 = nullptr;
    Vec2 finger{270, 600};

    static std::string configText(bool drag) {
        return std::string(R"({"stage2": {"mechanicType": )") + (drag ? "true" : "false") +
               R"(, "smokeCount": 6, "SmokeDistance": 0.13,
                  "InstrumentPositions": [-2.44, -3.19, -3.45],
                  "InstrumentColors": [[0.6, 0.6, 0.6], [1.0, 0.3, 0.0]],
                  "MaxShavings": 400}})";
    }

    // Builds the stage; `before` may change Level_2's fields before it starts.
    void build(bool drag, int level = 0) {
        prefs.set("sv", "{\"level\":" + std::to_string(level) + "}");
        Services s;
        s.prefs = &prefs;
        s.analytics = &analytics;
        s.haptics = &haptics;
        world = std::make_unique<World>(s, 7);
        world->screen() = {540, 960};
        config = std::make_unique<Config>(Config::fromText(configText(drag), "test.json"));
        part = makeStage2Scene(*world, *config, makeGameClips());
        World& w = *world;
        w.beginBuild();
        w.createObject("SaveController").addComponent<SaveController>();
        SoundController& sc = w.createObject("SoundController").addComponent<SoundController>();
        const GameClips clips = makeGameClips();
        sc.drillEndClip = clips.drillEnd;
        round = &w.createObject("Round").addComponent<RoundContext>();  // no director: the round is not played here
        SceneContext ctx{w, *config};
        ctx.round = round;
        part->build(ctx);
        w.endBuild();
        l2 = dynamic_cast<DrillingStage&>(*ctx.stages.at(0).second).controller.get();
        // Where the lift-out leaves the ring and its drill.
        Transform& ring = *round->prop("CastRing");
        ring.setPosition({-0.82f, -0.1f, -4.61f});
        ring.setLocalEulerAngles({-180, -32.48f, -5.7f});
        ring.child(1).setLocalPosition({0.276f, -2.412f, 0});
        ring.gameObject().setActive(true);
        ring.child(1).gameObject().setActive(true);
        round->prop("CastRing_" + std::to_string(level % 3))->gameObject().setActive(true);
    }
    void begin() { l2->gameObject().setActive(true); }

    void tick(int frames = 1, float dt = kDt) {
        for (int i = 0; i < frames; ++i) world->tick(dt);
    }
    void press() { world->input().push({PointerEvent::Type::Down, finger}); }
    void release() { world->input().push({PointerEvent::Type::Up, finger}); }
    void moveBy(float dy) {
        finger.y += dy;
        world->input().push({PointerEvent::Type::Move, finger});
    }

    // The drag-controlled drill held just above the metal: no cutting, but
    // shavings, into a tray of 40.
    void holdThrowingShavings() {
        build(true);
        l2->MaxShavings = 40;
        begin();
        tick();
        press();
        tick();
        moveBy(-(rest() - metal()) * 120 + 2);
        tick();
    }

    // Frames until the drill first sits at or below the metal.
    int descend(int cap = 600) {
        int n = 0;
        while (y() > metal() + 1e-4f && n < cap) {
            tick();
            ++n;
        }
        return n;
    }

    float y() const { return l2->Instrument->localPosition().y; }
    float rest() const { return l2->InstrumentPositions[0]; }
    float metal() const { return l2->InstrumentPositions[1]; }
    float through() const { return l2->InstrumentPositions[2]; }
    int count(const std::string& name) const { return countIn(world->roots(), name); }

    template <class List>
    static int countIn(const List& list, const std::string& name) {
        int n = 0;
        for (Transform* t : list) {
            if (t->gameObject().name() == name && !t->gameObject().destroyPending()) ++n;
            n += countIn(t->children(), name);
        }
        return n;
    }
};

}  // namespace rs::test

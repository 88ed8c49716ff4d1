/*
 * Loads the whole game scene for a chosen level, switches the director off and collects pointers
 * to the freeing, polishing and setting stages. A test then picks a camera keyframe with view,
 * calls beginFreeing or beginPolishing to put the props in the state that stage starts from, and
 * plays it with pointer events and 1/60 s ticks. The pointers lead into objects of the loaded
 * scene, so they are good only while the world keeps it.
 */
#pragma once
#include <memory>
#include <string>

#include "core/GameController.h"
#include "core/RoundContext.h"
#include "core/SaveController.h"
#include "platform/render/Camera.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"
#include "platform/services/Haptics.h"
#include "platform/services/Prefs.h"
#include "scene/GameScene.h"
#include "stage1/Level_1.h"
#include "stage1/SmashingStage.h"
#include "stage3/FreeingStage.h"
#include "stage3/Level_3.h"
#include "stage4/Level_4.h"
#include "stage4/PolishingStage.h"
#include "stage4/RubyDrag.h"
#include "stage4/SettingStage.h"

namespace rs::test {

// The real scene 0 with the round held back (the director does not start),
// so a test can set up stages 3 and 4 the way the round sequence does.
struct Stage34Scene {
    static constexpr float kDt = 1.0f / 60;
    // The stores come before the world because it holds pointers to them and must be destroyed
    // first.
    MemoryPrefs prefs;
    RecordingHaptics haptics;
    std::unique_ptr<World> world;
    GameController* director = nullptr;
    RoundContext* d = nullptr;
    FreeingStage* freeing = nullptr;
    PolishingStage* polishing = nullptr;
    SettingStage* setting = nullptr;
    // Form and material repeat independently: level 5 gives form 2 (5 % 3) and material 1 (5 % 2).
    int form = 0, material = 0;

    explicit Stage34Scene(int level) : form(level % 3), material(level % 2) {
        // The save must be in the store before the scene loads, so that the scene plays the same
        // level that form and material were worked out from.
        prefs.set("sv", "{\"level\":" + std::to_string(level) + "}");
        Services s;
        s.prefs = &prefs;
        s.haptics = &haptics;
        world = std::make_unique<World>(s, 11);
        world->screen() = {540, 960};
        registerGameScene(*world, "");
        world->loadSceneNow(0);
        director = instanceOf<GameController>(*world);
        // Switched off before any tick; otherwise the round would start and work against the steps
        // a test sets up by hand.
        director->setEnabled(false);
        d = director->round.get();
        SmashingStage* smashing = nullptr;
        // Stages are recognised by type, so their order in the director's list does not matter;
        // one that is absent leaves its pointer null.
        for (const Ref<Stage>& s : director->stages) {
            if (auto* p = dynamic_cast<SmashingStage*>(s.get())) smashing = p;
            if (auto* p = dynamic_cast<FreeingStage*>(s.get())) freeing = p;
            if (auto* p = dynamic_cast<PolishingStage*>(s.get())) polishing = p;
            if (auto* p = dynamic_cast<SettingStage*>(s.get())) setting = p;
        }
        // Stage 1 is over by then: its controller (which shakes the camera) and props go.
        if (smashing) {
            world->destroy(smashing->controller->gameObject());
            world->destroy(*smashing->group);
        }
    }

    Camera& camera() { return *d->CamTransform->gameObject().getComponent<Camera>(); }
    // Camera keyframe k as the round sequence sets it.
    void view(int k) { d->setCamera(d->cameraKeys.at(static_cast<size_t>(k)).name); }
    Transform& gem() { return *d->prop("Gem"); }
    Transform& gemForm() { return gem().child(form); }

    // Round steps 13 and 14 with the gem-freeing stage on.
    void beginFreeing() {
        Level_3& l3 = *freeing->controller;
        // For level 5 this turns on holder child 4 (material 1 + 3), and the lines below turn on
        // form 2 and its layer 2 (material 1 + 1).
        l3.MyObject->child(material + 3).gameObject().setActive(true);
        l3.MyObject->child(0).child(form).gameObject().setActive(true);
        freeing->group->setActive(true);
        gemForm().gameObject().getComponent<MeshRenderer>()->setMaterial(d->GemMaterials[material]);
        gemForm().child(material + 1).gameObject().setActive(true);
        l3.gameObject().setActive(true);
        l3.GemMaterial = d->GemMaterials[material];
    }

    // Round step 13 with the stage skipped (and 16-17 for polishing).
    void beginPolishing() {
        Level_4& l4 = *polishing->controller;
        polishing->group->setActive(true);
        l4.Spaceship = gemForm().child(material + 1);
        // The gem changes parent here, but gemForm() finds it through the round's props, so the
        // calls below still reach it.
        gem().setParent(&polishing->group->transform());
        l4.Gem = gem();
        gemForm().child(0).gameObject().setActive(false);
        gemForm().gameObject().getComponent<MeshRenderer>()->setMaterial(d->GemMaterials[material]);
        gemForm().child(material + 1).gameObject().setActive(true);
        l4.gameObject().setActive(true);
    }

    // Counts the children left in the dirt holder of this round's layer, so a piece counts as
    // cleaned once it has left that holder.
    int dirtLeft() { return gemForm().child(material + 1).child(0).childCount(); }

    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->tick(kDt);
    }
    void press(Vec2 p) { world->input().push({PointerEvent::Type::Down, p}); }
    void move(Vec2 p) { world->input().push({PointerEvent::Type::Move, p}); }
    void release(Vec2 p) { world->input().push({PointerEvent::Type::Up, p}); }
};

}  // namespace rs::test

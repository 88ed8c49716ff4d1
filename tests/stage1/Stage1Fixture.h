/*
 * Builds a stage 1 scene in a fresh World and wires it to a Level_1 component, so a test can start
 * from known positions and settings. The constructor registers the object templates first, then
 * creates the scene objects, and last fills the controller's fields from both. A test then adds
 * rocks or pieces, pushes pointer events and advances time with tick, which drives the whole
 * world. The rock helpers and count share the controller's RockParticlesParent, so what the
 * helpers make is what count looks through.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/GameSettings.h"
#include "core/RoundContext.h"
#include "core/SaveController.h"
#include "core/SoundController.h"
#include "effects/FX_Boom.h"
#include "effects/Gold.h"
#include "effects/Ruby.h"
#include "platform/fx/ParticleEmitter.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/World.h"
#include "platform/services/Haptics.h"
#include "scene/designer/Config.h"
#include "stage1/Level_1.h"
#include "stage1/Rock.h"

namespace rs::test {

// A small hand-made stage 1: the services, a round context with no director
// to play it, a hammer, a camera, a crucible and tiny templates. With `running`
// false the controller stays switched off, so a test drives the rocks, the
// flights and the crucible by hand.
struct Stage1Fixture {
    static constexpr float kDt = 1.0f / 60;

    // Declared before world because the world is given its address: members are destroyed in
    // reverse order, so the haptics outlive the world that points at them.
    RecordingHaptics haptics;
    std::unique_ptr<World> world;
    // The raw pointers from here to plate refer to objects that live in world. They are filled by
    // the constructor and must not be used after world is gone or after a test destroys the object
    // behind them.
    GameSettings* settings = nullptr;
    RoundContext* round = nullptr;
    SaveController* save = nullptr;
    Level_1* level = nullptr;
    Transform* hammer = nullptr;
    Transform* strikePoint = nullptr;
    BoxCollider* hammerCollider = nullptr;
    Camera* cam = nullptr;
    Transform* aim = nullptr;
    Transform* tigelLevel = nullptr;
    Transform* plate = nullptr;
    MaterialPtr tigelMaterial;
    MaterialPtr gem0, gem1, gold;

    explicit Stage1Fixture(bool running, uint64_t seed = 1) {
        Services s;
        s.haptics = &haptics;
        world = std::make_unique<World>(s, seed);
        world->screen() = {540, 960};
        World& w = *world;
        // Has to come after world exists, since it writes to the world's resources, and before
        // Debris and GoldPiece are fetched for the controller further down.
        registerTemplates();

        save = &w.createObject("SaveController").addComponent<SaveController>();
        settings = &w.createObject("GameSettings").addComponent<GameSettings>();
        settings->hammerModel = 1;
        settings->hammerScale = 2;
        settings->RockCount = 0;
        settings->goldValue = 0.3f;
        // The five lists from here on have three entries each, rising from first to last, so a
        // test can tell from the outcome which entry was used.
        settings->ForceValues = {0.35f, 0.7f, 1.0f};
        settings->RockPartCount = {1, 2, 10};
        settings->GoldPartCount = {1, 2, 3};
        settings->HammerRadius = {0.6f, 0.9f, 1.3f};
        settings->VibroValues = {VibroType::hapticLight, VibroType::hapticMedium, VibroType::hapticHeavy};
        w.createObject("SoundController").addComponent<SoundController>();

        round = &w.createObject("Round").addComponent<RoundContext>();  // no director: the round is not played here
        gem0 = makeMaterial("gem0", ShaderKind::Gem, {1, 0, 0, 1});
        gem1 = makeMaterial("gem1", ShaderKind::Gem, {0, 0, 1, 1});
        round->GemMaterials = {gem0, gem1};
        plate = &w.createObject("Tarelka").transform();
        plate->setPosition({-0.921f, 1.29f, -2.37f});
        // The plate is registered under a name as well as kept in a field, so code that holds only
        // the round can look it up.
        round->addProp("Tarelka", *plate);

        GameObject& camObj = w.createObject("Camera");
        cam = &camObj.addComponent<Camera>();
        camObj.transform().setPosition({0, Level_1::kCameraHeight, -2});
        // A tilt of 77.5 degrees is 12.5 short of a right angle, so the view is steep but not
        // straight down and screen height still maps to some depth.
        camObj.transform().setLocalEulerAngles({77.5f, 0, 0});

        GameObject& h = w.createObject("Hammer");
        hammer = &h.transform();
        hammer->setPosition({0, 1.843f, -1.3f});
        hammer->setLocalEulerAngles({225, 0, 0});
        // The head, its collider box, the strike point and the models all hang below the hammer,
        // so moving or turning the hammer carries them along.
        GameObject& head = w.createObject("Head", hammer);
        GameObject& box = w.createObject("Box", &head.transform());
        box.setTag("hammer");
        hammerCollider = &box.addComponent<BoxCollider>();
        hammerCollider->setTrigger(true);
        hammerCollider->setEnabled(false);  // tests hand contacts to the pieces themselves
        strikePoint = &w.createObject("Strike", &head.transform()).transform();
        // Below the head in local space, but the hammer is turned 225 degrees about x, so the
        // offset of -1.3 becomes about +0.92 in both y and z. As built here the strike point is
        // therefore near (0, 2.76, -0.38), above the hammer's origin.
        strikePoint->setLocalPosition({0, -1.3f, 0});
        GameObject& models = w.createObject("Models", hammer);
        for (int i = 0; i < 3; ++i) w.createObject("Model " + std::to_string(i), &models.transform());

        aim = &w.createObject("FX_Aim").transform();
        tigelLevel = &w.createObject("TigelLevel").transform();
        tigelLevel->setPosition({0, 1.2f, -2.372f});
        tigelMaterial = makeMaterial("tigel", ShaderKind::Metal, {0, 0, 0, 1});
        gold = makeMaterial("gold", ShaderKind::Metal, {1, 0.8f, 0.2f, 1});

        GameObject& ctl = w.createObject("Level_1");
        level = &ctl.addComponent<Level_1>();
        // Only the component is switched off, and before the first tick. Its fields are still
        // filled below, because the helpers read them in both modes.
        if (!running) level->setEnabled(false);
        level->RockParticlesParent = &w.createObject("RockParticlesParent").transform();
        level->GoldParent = &w.createObject("GoldParent").transform();
        level->FX_Aim = aim;
        level->TigelColors = {{0.2f, 0.2f, 0.2f, 1}, {1, 0.5f, 0, 1}};
        level->TigelMaterial = tigelMaterial;
        level->TigelLevel = tigelLevel;
        level->GoldMaterial = gold;
        level->HammerCollider = hammerCollider;
        level->RockParticles = {&w.resources().get("Debris")};
        level->GoldParticles = {&w.resources().get("GoldPiece")};
        level->camTransform = &camObj.transform();
        level->cam = cam;
        level->Hammer = hammer;
        // The bounds the designers ship.
        const Config shipped = Config::load(defaultConfigPath());
        // Read from the default config rather than written here, so a changed limit there also
        // changes what tests of the limits run into.
        level->MaxRockPieces = shipped.integer("stage1.MaxRockPieces", 0, 1000);
        level->MaxDebris = shipped.integer("stage1.MaxDebris", 0, 1000);
    }

    // The factories hold the mesh and the stone material by shared pointer, which keeps both alive
    // after this method returns. Copies of the stone templates thus share one material, and a
    // change to it shows on all of them.
    void registerTemplates() {
        Resources& r = world->resources();
        auto mesh = std::make_shared<Mesh>();
        auto stone = makeMaterial("stone", ShaderKind::LitMatte, {0.5f, 0.4f, 0.3f, 1});
        r.add("Rock", [mesh, stone](World& w) -> GameObject& {
            GameObject& root = w.createObject("Rock");
            root.setLayer(8);
            root.addComponent<Rock>();
            root.addComponent<SphereCollider>();
            root.addComponent<RigidBody>().setUseGravity(false);
            for (int i = 0; i < 2; ++i) addChunk(w, root, mesh, stone);
            return root;
        });
        // The half scale of the root applies to the offsets too: the pieces at local x 0, 0.1 and
        // 0.2 stand 0, 0.05 and 0.1 from the root. They carry no Rock component.
        r.add("Rock_1", [mesh, stone](World& w) -> GameObject& {
            GameObject& root = w.createObject("Rock_1");
            root.transform().setLocalScale({0.5f, 0.5f, 0.5f});
            for (int i = 0; i < 3; ++i) {
                GameObject& p = w.createObject("Piece", &root.transform());
                p.setLayer(8);
                p.transform().setLocalPosition({0.1f * static_cast<float>(i), 0, 0});
                p.addComponent<MeshRenderer>(mesh, stone);
                p.addComponent<SphereCollider>();
                p.addComponent<RigidBody>();
            }
            return root;
        });
        // The number is captured by value because the factory runs long after the loop variable is
        // gone.
        for (int i = 1; i <= 4; ++i)
            r.add("FX_Dust_" + std::to_string(i),
                  [i](World& w) -> GameObject& { return w.createObject("FX_Dust_" + std::to_string(i)); });
        r.add("FX_Boom", [mesh](World& w) -> GameObject& {
            GameObject& o = w.createObject("FX_Boom");
            // This material is made inside the factory, so each boom has its own and fading one
            // leaves the others as they are.
            o.addComponent<MeshRenderer>(mesh, makeMaterial("boom", ShaderKind::Transparent, {1, 1, 1, 0.6f}));
            o.addComponent<FX_Boom>();
            return o;
        });
        for (const char* name : {"Ruby", "Ruby 1", "Ruby 2", "Ruby 3"})
            r.add(name, [mesh, n = std::string(name)](World& w) -> GameObject& {
                GameObject& o = w.createObject(n);
                // Made without a material; the ones meant for gems here are gem0 and gem1 in the
                // round's GemMaterials.
                o.addComponent<MeshRenderer>(mesh, nullptr);
                o.addComponent<Ruby>();
                return o;
            });
        r.add("Debris", [mesh, stone](World& w) -> GameObject& {
            GameObject& o = w.createObject("Debris");
            o.setLayer(8);
            o.addComponent<MeshRenderer>(mesh, stone);
            o.addComponent<RigidBody>();
            return o;
        });
        r.add("GoldPiece", [mesh](World& w) -> GameObject& {
            GameObject& o = w.createObject("GoldPiece");
            o.addComponent<MeshRenderer>(mesh, nullptr);
            o.addComponent<Gold>();
            GameObject& trail = w.createObject("Trail", &o.transform());
            trail.addComponent<ParticleEmitter>();
            // The trail starts inactive, so a new gold piece shows none until something activates
            // the child.
            trail.setActive(false);
            return o;
        });
    }

    // Static, so the template factories can call it without holding on to the fixture.
    static GameObject& addChunk(World& w, GameObject& root, std::shared_ptr<Mesh> mesh, MaterialPtr mat) {
        GameObject& c = w.createObject("Chunk", &root.transform());
        c.setLayer(8);
        c.addComponent<MeshRenderer>(std::move(mesh), std::move(mat));
        // With the collider off and the body kinematic, a chunk takes no contacts and does not
        // fall, so it stays in place on its rock. Both have to be switched before it can fly as a
        // separate body.
        c.addComponent<MeshCollider>().setEnabled(false);
        c.addComponent<RigidBody>().setKinematic(true);
        c.addComponent<Rock>().type = 1;
        return c;
    }

    // A whole rock with n chunks under the stage's parent, started by one frame.
    GameObject& wholeRock(int chunks, Vec3 at = {0.2f, 1.8f, 0.1f}) {
        GameObject& root = world->createObject("Rock", level->RockParticlesParent.get());
        root.transform().setPosition(at);
        root.addComponent<Rock>().type = 0;
        root.addComponent<SphereCollider>().setRadius(0.2f);
        root.addComponent<RigidBody>().setUseGravity(false);  // stays where the test put it
        auto mesh = std::make_shared<Mesh>();
        // The chunks share one mesh, but each gets a new material, unlike those of the Rock
        // template.
        for (int i = 0; i < chunks; ++i) addChunk(*world, root, mesh, makeMaterial("s", ShaderKind::LitMatte, {}));
        tick();
        return root;
    }
    // A loose piece of the given generation, started by one frame and made beatable.
    Rock& piece(int type, Vec3 at = {0.3f, 1.6f, -0.2f}) {
        GameObject& o = world->createObject("Piece", level->RockParticlesParent.get());
        o.transform().setPosition(at);
        o.addComponent<MeshRenderer>(std::make_shared<Mesh>(), nullptr);
        o.addComponent<SphereCollider>().setRadius(0.1f);
        o.addComponent<RigidBody>().setUseGravity(false);
        Rock& r = o.addComponent<Rock>();
        // Set before the tick, so the piece's first frame already runs with the right generation.
        r.type = type;
        tick();
        // This runs a second frame, so making a piece moves the whole world on by 2/60 s, while
        // wholeRock costs 1/60 s. Count both when checking times or when other objects are in
        // flight.
        takeUpTouch();
        return r;
    }
    // What a new touch does for the held pieces: they react again.
    void takeUpTouch() {
        // The flag is up for a single frame and then lowered, so later ticks do not count as
        // further touches.
        level->newIterationStated = true;
        tick();
        level->newIterationStated = false;
    }

    void tick(int frames = 1, float dt = kDt) {
        // Steps frame by frame rather than in one long step: tick(30) is 30 updates of 1/60 s,
        // half a second in all. A count of zero does nothing.
        for (int i = 0; i < frames; ++i) world->tick(dt);
    }
    // The pointer helpers only push an event; a tick is still needed for the stage to run with it.
    void down(Vec2 p) { world->input().push({PointerEvent::Type::Down, p}); }
    void move(Vec2 p) { world->input().push({PointerEvent::Type::Move, p}); }
    void up(Vec2 p) { world->input().push({PointerEvent::Type::Up, p}); }
    void cancel(Vec2 p) { world->input().push({PointerEvent::Type::Cancel, p}); }

    // Direct children of the stage's parent with that name.
    int countUnder(Transform* parent, const std::string& name) const {
        int n = 0;
        for (Transform* c : parent->children())
            if (c->gameObject().name() == name && !c->gameObject().destroyPending()) ++n;
        return n;
    }
    // Looks one level deep: chunks still attached to their rock are not counted, only what hangs
    // directly under the parent.
    int count(const std::string& name) const { return countUnder(level->RockParticlesParent.get(), name); }
};

}  // namespace rs::test

#pragma once
#include <memory>

#include "core/RoundContext.h"
#include "platform/audio/AudioSource.h"
#include "platform/fx/ParticleEmitter.h"
#include "platform/geometry/MeshBuilder.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/scene/World.h"
#include "stage4/Level_4.h"
#include "stage4/Polishing.h"
#include "stage4/RubyDrag.h"

namespace rs::test {

// A headless world with a round context with no director and a camera at the
// origin looking along +z; the screen is 540 x 960.
struct Stage4World {
    static constexpr float kDt = 0.02f;
    std::unique_ptr<World> world = std::make_unique<World>(Services{}, 3);
    RoundContext* round = nullptr;
    Camera* camera = nullptr;

    Stage4World() {
        world->screen() = {540, 960};
        world->beginBuild();
        GameObject& d = world->createObject("Director");
        round = &d.addComponent<RoundContext>();

        camera = &world->createObject("Camera").addComponent<Camera>();
        world->endBuild();
    }
    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->tick(kDt);
    }
    void press(Vec2 p) { world->input().push({PointerEvent::Type::Down, p}); }
    void move(Vec2 p) { world->input().push({PointerEvent::Type::Move, p}); }
    void release(Vec2 p) { world->input().push({PointerEvent::Type::Up, p}); }

    GameObject& sphere(const char* name, const char* tag, Vec3 at, float radius, bool meshCollider) {
        GameObject& o = world->createObject(name);
        o.setTag(tag);
        o.transform().setPosition(at);
        if (meshCollider) {
            o.addComponent<MeshCollider>().setSharedMesh(MeshBuilder::sphere(radius, 32, 24));
        } else {
            o.addComponent<SphereCollider>().setRadius(radius);
        }
        return o;
    }
};

// Stage 4 as the round hands it over: the gem, its polishing layer with the
// dirt, the brush with its spinning head, dust and sound.
struct Stage4Fixture : Stage4World {
    Level_4* level = nullptr;
    Transform* gem = nullptr;
    Transform* layer = nullptr;
    Transform* brush = nullptr;
    Transform* head = nullptr;
    ParticleEmitter* dust = nullptr;
    AudioSource* sound = nullptr;

    Stage4Fixture() {
        World& w = *world;
        w.beginBuild();
        GameObject& g = w.createObject("Gem");
        gem = &g.transform();
        GameObject& l = w.createObject("Polish", gem);
        layer = &l.transform();
        GameObject& dirt = w.createObject("Dirt", layer);
        for (int i = 0; i < 2; ++i) w.createObject("Piece", &dirt.transform()).setTag("sphere");

        GameObject& b = w.createObject("Brush");
        b.transform().setPosition({5, 5, 5});
        brush = &b.transform();
        GameObject& body = w.createObject("Body", brush);
        w.createObject("Handle", &body.transform());
        GameObject& h = w.createObject("Head", &body.transform());
        head = &h.transform();
        dust = &w.createObject("Dust", &body.transform()).addComponent<ParticleEmitter>();
        dust->rate = 7;
        sound = &w.createObject("Sound").addComponent<AudioSource>();

        GameObject& c = w.createObject("Level_4");
        level = &c.addComponent<Level_4>();
        level->PolishSound = sound;
        level->particles = dust;
        level->cam = camera;
        level->Brush = brush;
        level->Spaceship = layer;
        level->Gem = gem;
        w.endBuild();
    }

    // The aiming ray goes through the point 15 % of the screen height above
    // the finger: this finger puts it through screen point p.
    Vec2 fingerFor(Vec2 p) const { return {p.x, p.y - 0.15f * 960}; }
};

}  // namespace rs::test

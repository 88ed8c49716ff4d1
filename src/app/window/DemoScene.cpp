/*
 * Builds one self-running scene out of meshes, particles, text and sound, and registers it with
 * the world as scene 0. The builder creates the objects in order and hands references to the spark
 * emitter and the hint to a controller component at the end. From then on two small behaviours
 * drive the scene: one rotates its object each update, the other turns presses into a higher spark
 * rate and hides the hint while the pointer is held.
 */
#include "app/window/DemoScene.h"

#include "platform/audio/AudioSource.h"
#include "platform/audio/Synth.h"
#include "platform/fx/ParticleEmitter.h"
#include "platform/geometry/MeshBuilder.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Text.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"

namespace rs {
namespace {

// Turns its object steadily (the ring and the gem).
class DemoSpin final : public Behaviour {
public:
    explicit DemoSpin(Vec3 degreesPerSecond) : speed_(degreesPerSecond) {}
    // Scaling by the frame's time keeps the turn independent of the frame rate: at 40 degrees per
    // second, a 0.02 s frame turns the object by 0.8 degrees.
    void onUpdate() override { transform().rotate(speed_ * time().deltaTime()); }

private:
    Vec3 speed_;
};

// A tap throws a shower of sparks and hides the hint while the finger is down.
class DemoTap final : public Behaviour {
public:
    DemoTap(ParticleEmitter& sparks, GameObject& hint) : sparks_(sparks), hint_(hint) {}
    void onUpdate() override {
        if (input().pointerDown()) {
            for (int i = 0; i < 40; ++i) burstLeft_ = 40;
        }
        // The rate may change every frame: high for a moment after a tap.
        sparks_.rate = burstLeft_ > 0 ? 400.0f : 25.0f;
        // Counted down after the rate is chosen, so the update that sees the press is already a
        // burst update and exactly 40 updates run at the high rate. The count is in updates, not
        // seconds: about 0.67 s at 60 frames per second. A press during a burst sets it back to 40
        // rather than adding to it.
        if (burstLeft_ > 0) --burstLeft_;
        hint_.setActive(!input().pointerHeld());
    }

private:
    // Borrowed, not owned: the emitter and the hint must live as long as this component keeps
    // updating.
    ParticleEmitter& sparks_;
    GameObject& hint_;
    int burstLeft_ = 0;
};

// Both layers are made 2.25 s long, the loop plus its fade, because seamlessLoop needs the extra
// 0.25 s beyond the 2 s that repeat. Changing one length without the other layers' would leave
// them unequal.
AudioClipPtr furnaceHum() {
    using namespace synth;
    const float loop = 2.0f, fade = 0.25f;
    Samples roar = brownNoise(loop + fade, 7, 1.0f);
    lowPass(roar, 500);
    normalize(roar, 0.5f);
    // At 55 Hz a 2 s loop holds 110 whole cycles, so the tone ends in the phase it began with and
    // the seam does not click.
    Samples hum = tone(Wave::Sine, loopFrequency(55, loop), loop + fade, 0.25f);
    mix(roar, hum);
    Samples s = seamlessLoop(roar, loop, fade);
    // Levelled again at the end, since adding the hum to the noise has changed the peak.
    normalize(s, 0.35f);
    return makeClip("FurnaceHum", std::move(s));
}

// Everything is created between beginBuild and endBuild. Objects that others hang from or refer to
// come first: the crucible before its children, the sparks and the hint before the controller.
void buildDemo(World& w) {
    w.beginBuild();
    GameObject& cam = w.createObject("Main Camera");
    Camera& camera = cam.addComponent<Camera>();
    camera.fieldOfView = 50;
    camera.background = {0.16f, 0.14f, 0.17f, 1};
    cam.transform().setPosition({0, 3.2f, -6.2f});
    cam.transform().lookAt({0, 0.7f, 0.4f});

    GameObject& sun = w.createObject("Light");
    sun.addComponent<Light>();
    sun.transform().setEulerAngles({48, 28, 0});

    auto stone = makeMaterial("Stone", ShaderKind::LitMatte, {0.42f, 0.39f, 0.36f, 1});
    auto wood = makeMaterial("Wood", ShaderKind::LitMatte, {0.58f, 0.36f, 0.2f, 1});
    auto gold = makeMaterial("Gold", ShaderKind::Metal, {1.0f, 0.77f, 0.32f, 1});
    gold->smoothness = 0.85f;
    auto steel = makeMaterial("Steel", ShaderKind::Metal, {0.56f, 0.57f, 0.62f, 1});
    steel->smoothness = 0.55f;
    auto molten = makeMaterial("Molten", ShaderKind::Metal, {1.0f, 0.45f, 0.1f, 1});
    molten->emission = {0.55f, 0.2f, 0.02f, 1};
    auto ruby = makeMaterial("Ruby", ShaderKind::Gem, {0.92f, 0.08f, 0.22f, 1});
    auto glass = makeMaterial("Glass", ShaderKind::Transparent, {0.55f, 0.8f, 1.0f, 0.35f});

    GameObject& ground = w.createObject("Ground");
    ground.addComponent<MeshRenderer>(MeshBuilder::plane(40, 40, 8, 8), stone);

    GameObject& table = w.createObject("Anvil");
    table.addComponent<MeshRenderer>(MeshBuilder::box({1.4f, 0.6f, 0.9f}), wood);
    // Half the box's height of 0.6, so it stands on the ground at y = 0.
    table.transform().setPosition({1.3f, 0.3f, 1.2f});
    table.transform().setEulerAngles({0, -15, 0});

    // The crucible: a lathed steel cup with a glowing melt inside.
    GameObject& crucible = w.createObject("Crucible");
    // The profile runs as radius and height: out along the bottom, up the outer wall, over the rim
    // and down inside to a floor at 0.12. Each corner is listed twice, so the segments on either
    // side of it have points of their own.
    crucible.addComponent<MeshRenderer>(MeshBuilder::lathe({{0, 0},
                                                            {0.45f, 0},
                                                            {0.45f, 0},
                                                            {0.6f, 0.9f},
                                                            {0.6f, 0.9f},
                                                            {0.5f, 0.9f},
                                                            {0.5f, 0.9f},
                                                            {0.38f, 0.12f},
                                                            {0.38f, 0.12f},
                                                            {0, 0.12f}},
                                                           40),
                                        steel);
    crucible.transform().setPosition({-1.3f, 0, 1.2f});
    GameObject& melt = w.createObject("Melt", &crucible.transform());
    // At the melt's height of 0.72 the cup's inner wall has a radius of about 0.47 and the outer
    // one 0.57. A disc of 0.52 therefore ends inside the steel, leaving no gap and not poking
    // through. Check this again when the profile or the height changes.
    melt.addComponent<MeshRenderer>(MeshBuilder::cylinder(0.52f, 0.52f, 0.04f, 40), molten);
    melt.transform().setLocalPosition({0, 0.72f, 0});
    GameObject& glow = w.createObject("Glow", &crucible.transform());
    SpriteRenderer& g = glow.addComponent<SpriteRenderer>();
    g.color = {1.0f, 0.55f, 0.15f, 0.45f};
    g.size = {2.2f, 2.2f};
    g.additive = true;
    glow.transform().setLocalPosition({0, 0.95f, 0});

    GameObject& sparksObj = w.createObject("Sparks", &crucible.transform());
    sparksObj.transform().setLocalPosition({0, 0.8f, 0});
    ParticleEmitter& sparks = sparksObj.addComponent<ParticleEmitter>();
    // Only the starting value: DemoTap writes the rate on every update, so a new idle rate must be
    // set there as well.
    sparks.rate = 25;
    sparks.lifetime = 1.1f;
    sparks.lifetimeJitter = 0.3f;
    sparks.speed = 2.6f;
    sparks.speedJitter = 0.4f;
    sparks.shape = ParticleEmitter::Shape::Cone;
    sparks.coneAngle = 28;
    sparks.shapeRadius = 0.3f;
    // Pulls the sparks back down: one thrown straight up at 2.6 peaks about 0.75 higher after 0.58
    // s, and is nearly back at its starting height when its 1.1 s are over.
    sparks.gravity = {0, -4.5f, 0};
    sparks.startSize = 0.09f;
    sparks.endSize = 0.02f;
    sparks.startColor = {1, 0.85f, 0.4f, 1};
    // Alpha ends at zero, so a spark fades out instead of vanishing at full brightness.
    sparks.endColor = {1, 0.3f, 0.05f, 0};
    sparks.blend = ParticleEmitter::Blend::Additive;

    GameObject& smokeObj = w.createObject("Smoke", &crucible.transform());
    smokeObj.transform().setLocalPosition({0, 1.0f, 0});
    ParticleEmitter& smoke = smokeObj.addComponent<ParticleEmitter>();
    smoke.rate = 6;
    smoke.lifetime = 3;
    smoke.speed = 0.5f;
    smoke.shape = ParticleEmitter::Shape::Cone;
    smoke.coneAngle = 12;
    smoke.shapeRadius = 0.25f;
    // Points upward and slightly sideways, unlike the sparks' gravity, so the smoke gathers speed
    // as it rises and drifts to one side.
    smoke.gravity = {0.05f, 0.15f, 0};
    smoke.startSize = 0.4f;
    smoke.endSize = 1.5f;
    smoke.startColor = {0.5f, 0.47f, 0.45f, 0.45f};
    smoke.endColor = {0.6f, 0.58f, 0.56f, 0};

    // The ring with its gem, turning.
    GameObject& ring = w.createObject("Ring");
    ring.addComponent<MeshRenderer>(MeshBuilder::torus(0.55f, 0.11f, 48, 16), gold);
    ring.transform().setPosition({0.15f, 1.25f, 0.4f});
    ring.transform().setEulerAngles({70, 0, 0});
    ring.addComponent<DemoSpin>(Vec3{0, 0, 40});
    GameObject& gem = w.createObject("Gem");
    // Flat shading gives each triangle a single normal, which makes the coarse sphere look like a
    // cut stone.
    gem.addComponent<MeshRenderer>(MeshBuilder::flatShaded(*MeshBuilder::icosphere(0.3f, 1)), ruby);
    gem.transform().setPosition({0.15f, 2.1f, 0.4f});
    gem.transform().setLocalScale({1, 1.25f, 1});
    gem.addComponent<DemoSpin>(Vec3{0, 60, 0});

    // Pebbles: one mesh, one material, drawn in one instanced call.
    auto pebble = MeshBuilder::icosphere(0.12f, 1);
    for (int i = 0; i < 7; ++i) {
        GameObject& p = w.createObject("Pebble");
        p.addComponent<MeshRenderer>(pebble, stone);
        // The row runs from x = -1.6 to 1.4 in steps of 0.5, and odd pebbles sit 0.15 further
        // along z, so it does not look ruled.
        p.transform().setPosition(
            {-1.6f + 0.5f * static_cast<float>(i), 0.08f, -0.9f + 0.15f * static_cast<float>(i % 2)});
        // Flattened to 0.7, a pebble reaches about 0.084 below its centre at 0.08, so it sits just
        // in the ground rather than hovering.
        p.transform().setLocalScale({1.2f, 0.7f, 1});
    }

    GameObject& bubble = w.createObject("Glass");
    bubble.addComponent<MeshRenderer>(MeshBuilder::sphere(0.45f, 32, 20), glass);
    bubble.transform().setPosition({0.9f, 0.45f, -0.6f});

    GameObject& title = w.createObject("Title");
    Text& t = title.addComponent<Text>();
    t.text = "Ringsmith";
    t.anchor = {0.5f, 0.92f};
    t.heightFraction = 0.06f;
    t.color = {1, 0.86f, 0.5f, 1};
    GameObject& hint = w.createObject("Hint");
    Text& h = hint.addComponent<Text>();
    h.text = "Tap anywhere to throw sparks from the crucible";
    h.anchor = {0.5f, 0.12f};
    h.heightFraction = 0.035f;
    // A child of the hint, so that hiding the hint takes the finger away with the text.
    GameObject& finger = w.createObject("Finger", &hint.transform());
    ScreenImage& f = finger.addComponent<ScreenImage>();
    f.anchor = {0.5f, 0.3f};

    GameObject& hum = w.createObject("Hum");
    AudioSource& src = hum.addComponent<AudioSource>();
    src.clip = furnaceHum();
    src.loop = true;
    src.playOnStart = true;
    src.setVolume(0.5f);

    // The controller has an object of its own: on the hint, it would be switched off together with
    // it and could not bring it back.
    GameObject& director = w.createObject("Demo");
    director.addComponent<DemoTap>(sparks, hint);
    w.endBuild();
}

}  // namespace

// The number is the one to pass when loading the scene; registering does not build it.
void registerDemoScene(World& world) { world.registerScene(0, buildDemo); }

}  // namespace rs

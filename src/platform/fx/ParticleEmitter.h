#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Random.h"
#include "platform/math/Vec3.h"
#include "platform/memory/BlockAllocator.h"
#include "platform/scene/Component.h"

namespace rs {

// Emits billboard particles, simulated on the CPU (headless too) and drawn
// in one instanced call per emitter.
class ParticleEmitter final : public Component {
public:
    enum class Shape { Point, Sphere, Cone };
    enum class Blend { Alpha, Additive };

    ParticleEmitter() = default;
    // With a seed of its own the emitter takes no draw from the world's
    // generator: an effect added to a spawned object leaves the game's random
    // draws as they were.
    explicit ParticleEmitter(uint64_t ownSeed) : ownSeed_(ownSeed) {}

    float rate = 10;           // particles per second; may change every frame
    int burst = 0;             // emitted at once when playing starts
    float lifetime = 1;        // seconds
    float lifetimeJitter = 0;  // +- fraction of lifetime
    float speed = 1;
    float speedJitter = 0;
    float startSize = 0.1f, endSize = 0.1f;
    Color startColor{1, 1, 1, 1}, endColor{1, 1, 1, 0};
    Vec3 gravity{0, 0, 0};  // acceleration, world units/s^2
    Shape shape = Shape::Point;
    float shapeRadius = 0.1f;  // sphere radius, cone base radius
    float coneAngle = 25;      // degrees around the object's +y
    bool worldSpace = true;
    Blend blend = Blend::Alpha;
    int maxParticles = 500;  // storage is reserved up front: no allocation while running
    bool playOnStart = true;

    void play();
    // No new particles; the ones alive live out their time.
    void stop();
    void clear();
    // As if just added: no particles, a fresh seed from the world, not begun.
    void restart();
    bool isPlaying() const { return playing_; }
    int aliveCount() const { return static_cast<int>(particles_.size()); }
    uint64_t emittedCount() const { return emitted_; }

    struct Particle {
        Vec3 position;  // world or local, per worldSpace
        Vec3 velocity;
        float age;
        float life;
    };
    using Particles = std::vector<Particle, BlockAllocator<Particle>>;
    const Particles& particles() const { return particles_; }
    // Advanced once per frame by the world's effects step.
    void simulate(float dt);
    Color colorAt(const Particle& p) const;
    float sizeAt(const Particle& p) const;

protected:
    void onAttach() override;
    void onDetach() override;

private:
    void emitOne(float age);
    Particles particles_;
    Random rng_;            // its own, so effects never shift the game's random draws
    uint64_t ownSeed_ = 0;  // 0: seeded from the world's generator
    float emitCarry_ = 0;
    bool playing_ = false;
    bool begun_ = false;
    uint64_t emitted_ = 0;
};

}  // namespace rs

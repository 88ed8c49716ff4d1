#include "platform/fx/ParticleEmitter.h"

#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {

void ParticleEmitter::onAttach() {
    // Seeded from the world's generator once, in creation order: deterministic.
    rng_.reseed(ownSeed_ ? ownSeed_ : world().random().next());
    world().emitters().add(this);
}
void ParticleEmitter::onDetach() { world().emitters().remove(this); }

void ParticleEmitter::play() {
    playing_ = true;
    begun_ = true;
    for (int i = 0; i < burst; ++i) emitOne(0);
}
void ParticleEmitter::stop() {
    playing_ = false;
    begun_ = true;
}
void ParticleEmitter::clear() { particles_.clear(); }
void ParticleEmitter::restart() {
    rng_.reseed(world().random().next());
    particles_.clear();
    emitCarry_ = 0;
    playing_ = false;
    begun_ = false;
    emitted_ = 0;
}

void ParticleEmitter::emitOne(float age) {
    const int cap = std::max(0, maxParticles);
    if (static_cast<int>(particles_.size()) >= cap) return;
    if (particles_.capacity() < static_cast<size_t>(cap)) particles_.reserve(static_cast<size_t>(cap));
    Vec3 dir;
    Vec3 offset;
    switch (shape) {
        case Shape::Point:
        case Shape::Sphere: {
            // Uniform direction on the sphere.
            const float z = rng_.range(-1.0f, 1.0f);
            const float a = rng_.range(0.0f, 2 * kPi);
            const float r = std::sqrt(std::max(0.0f, 1 - z * z));
            dir = {r * std::cos(a), z, r * std::sin(a)};
            // Cube root: uniform through the ball's volume, not bunched at the centre.
            if (shape == Shape::Sphere) offset = dir * (shapeRadius * std::cbrt(rng_.value()));
            break;
        }
        case Shape::Cone: {
            // Out of a disc of shapeRadius around +y, leaning outward up to coneAngle.
            const float a = rng_.range(0.0f, 2 * kPi);
            const float tilt = rng_.range(0.0f, coneAngle) * kDeg2Rad;
            dir = {std::sin(tilt) * std::cos(a), std::cos(tilt), std::sin(tilt) * std::sin(a)};
            const float rr = shapeRadius * std::sqrt(rng_.value());
            offset = {rr * std::cos(a), 0, rr * std::sin(a)};
            break;
        }
    }
    const float spd = speed * (1 + rng_.range(-speedJitter, speedJitter));
    const float life = lifetime * (1 + rng_.range(-lifetimeJitter, lifetimeJitter));
    Particle p{offset, dir * spd, 0, life > 0.001f ? life : 0.001f};
    if (worldSpace) {
        const Transform& t = transform();
        p.position = t.transformPoint(offset);
        p.velocity = t.rotation() * p.velocity;
    }
    // Born part-way through the frame: spread over it rather than bunched at its end.
    if (age > 0 && age < p.life) {
        p.age = age;
        p.position += p.velocity * age;
    }
    particles_.push_back(p);
    ++emitted_;
}

void ParticleEmitter::simulate(float dt) {
    if (!begun_ && playOnStart) play();
    // Gravity is a world acceleration; local particles feel it turned into the emitter's frame.
    const Vec3 g = worldSpace ? gravity : transform().inverseTransformDirection(gravity);
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.life) {
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity += g * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (playing_ && enabled() && rate > 0 && dt > 0 && std::isfinite(rate)) {
        emitCarry_ += rate * dt;
        // No more than the pool can take, however large the rate or the frame.
        emitCarry_ = std::min(emitCarry_, static_cast<float>(std::max(0, maxParticles)) + 1.0f);
        const float interval = 1.0f / rate;
        // The n-th pending particle was due (carry - n) intervals before now.
        while (emitCarry_ >= 1) {
            emitCarry_ -= 1;
            emitOne(emitCarry_ * interval);
        }
    }
}

Color ParticleEmitter::colorAt(const Particle& p) const { return lerp(startColor, endColor, p.age / p.life); }
float ParticleEmitter::sizeAt(const Particle& p) const { return rs::lerp(startSize, endSize, p.age / p.life); }

}  // namespace rs

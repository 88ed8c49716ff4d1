#include "platform/fx/ParticleEmitter.h"

#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {

void ParticleEmitter::onAttach() { world().emitters().add(this); }
void ParticleEmitter::onDetach() { world().emitters().remove(this); }

void ParticleEmitter::play() {
    playing_ = true;
    begun_ = true;
    for (int i = 0; i < burst; ++i) emitOne();
}
void ParticleEmitter::stop() { playing_ = false; begun_ = true; }
void ParticleEmitter::clear() { particles_.clear(); }

void ParticleEmitter::emitOne() {
    if (static_cast<int>(particles_.size()) >= maxParticles) return;
    Random& rng = world().random();
    Vec3 dir;
    Vec3 offset;
    switch (shape) {
        case Shape::Point:
        case Shape::Sphere: {
            // Uniform direction on the sphere.
            const float z = rng.range(-1.0f, 1.0f);
            const float a = rng.range(0.0f, 2 * kPi);
            const float r = std::sqrt(std::max(0.0f, 1 - z * z));
            dir = {r * std::cos(a), z, r * std::sin(a)};
            if (shape == Shape::Sphere) offset = dir * (shapeRadius * rng.value());
            break;
        }
        case Shape::Cone: {
            const float a = rng.range(0.0f, 2 * kPi);
            const float tilt = rng.range(0.0f, coneAngle) * kDeg2Rad;
            dir = {std::sin(tilt) * std::cos(a), std::cos(tilt), std::sin(tilt) * std::sin(a)};
            const float rr = shapeRadius * std::sqrt(rng.value());
            offset = {rr * std::cos(a), 0, rr * std::sin(a)};
            break;
        }
    }
    const float spd = speed * (1 + rng.range(-speedJitter, speedJitter));
    const float life = lifetime * (1 + rng.range(-lifetimeJitter, lifetimeJitter));
    Particle p{offset, dir * spd, 0, life > 0.001f ? life : 0.001f};
    if (worldSpace) {
        const Transform& t = transform();
        p.position = t.transformPoint(offset);
        p.velocity = t.rotation() * p.velocity;
    }
    particles_.push_back(p);
    ++emitted_;
}

void ParticleEmitter::simulate(float dt) {
    if (!begun_ && playOnStart) play();
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.life) {
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (playing_ && enabled()) {
        emitCarry_ += rate * dt;
        while (emitCarry_ >= 1) {
            emitCarry_ -= 1;
            emitOne();
        }
    }
}

Color ParticleEmitter::colorAt(const Particle& p) const { return lerp(startColor, endColor, p.age / p.life); }
float ParticleEmitter::sizeAt(const Particle& p) const { return rs::lerp(startSize, endSize, p.age / p.life); }

}  // namespace rs

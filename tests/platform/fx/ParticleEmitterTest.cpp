/*
 * Checks how a particle emitter spawns, moves, ages and limits its particles, by ticking a world
 * and reading the emitter's counters and particle pool. Most tests set the emitter's public fields
 * first and then either let it start by itself on the first tick or turn that off and call play(),
 * which spawns a burst at once. Tests that need exact numbers use a burst of one with rate 0, so a
 * single particle can be followed by hand. The last two cover random draws: emitters take their
 * seed from the world unless given their own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/fx/ParticleEmitter.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {
namespace {

constexpr float kDt = 1.0f / 60;

struct EmitterFixture : ::testing::Test {
    World world;
    GameObject& obj = world.createObject("fx");
    ParticleEmitter& e = obj.addComponent<ParticleEmitter>();
    // Rounds to the nearest frame count, because a float quotient can land just below a whole
    // number and a plain cast would then lose a frame: 0.3 s at 1/60 must give 18 ticks.
    void run(float seconds, float dt = kDt) {
        const int frames = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < frames; ++i) world.tick(dt);
    }
};

TEST_F(EmitterFixture, EmitsRateTimesTime) {
    struct Case {
        float rate, seconds, dt;
    };
    // The steps lie on both sides of one particle per tick: 90 per second at 1/3 s is 30 a tick,
    // while 5 per second at 1/144 s is about 0.035. The latter reaches its 20 particles only if
    // the fraction is carried from tick to tick.
    const Case cases[] = {{10, 2, kDt}, {400, 1, kDt}, {30, 3, 1.0f / 30}, {5, 4, 1.0f / 144}, {90, 1, 1.0f / 3}};
    for (const Case& c : cases) {
        World w;
        auto& em = w.createObject("fx").addComponent<ParticleEmitter>();
        em.rate = c.rate;
        // Longer than the longest case, with a cap far above the largest total, so nothing dies or
        // is refused and the alive count must equal the emitted count.
        em.lifetime = 100;
        em.maxParticles = 100000;
        const int frames = static_cast<int>(std::lround(c.seconds / c.dt));
        for (int i = 0; i < frames; ++i) w.tick(c.dt);
        const double expected = c.rate * c.seconds;
        EXPECT_NEAR(static_cast<double>(em.emittedCount()), expected, 1.0 + expected * 0.01)
            << "rate " << c.rate << " over " << c.seconds << " s at dt " << c.dt;
        EXPECT_EQ(em.aliveCount(), static_cast<int>(em.emittedCount()));
    }
}

TEST_F(EmitterFixture, RateFollowsChangesEveryFrame) {
    e.lifetime = 100;
    // Ramp 0 -> 120 per second over one second: about 60 particles.
    for (int i = 0; i < 60; ++i) {
        // Each tick adds rate / 60 particles, so the sum is 2 * (0 + 1 + ... + 59) / 60 = 2 * 1770
        // / 60 = 59, a little under the ideal 60 because the ramp starts at 0.
        e.rate = 120.0f * i / 60;
        world.tick(kDt);
    }
    EXPECT_NEAR(static_cast<double>(e.emittedCount()), 59, 2);
    e.rate = 0;
    const uint64_t before = e.emittedCount();
    run(1);
    EXPECT_EQ(e.emittedCount(), before) << "rate 0 emits nothing";
    // Counted as negative emission, this half second would owe 25 particles, and the 30 due from
    // the next half second would shrink to 5.
    e.rate = -50;
    run(0.5f);
    e.rate = 60;
    run(0.5f);
    EXPECT_NEAR(static_cast<double>(e.emittedCount() - before), 30, 1.5) << "a negative rate leaves no debt";
}

TEST_F(EmitterFixture, StopEndsEmissionAndTheLivingFinishTheirTime) {
    e.rate = 100;
    e.lifetime = 0.5f;
    run(1);
    // 100 per second living 0.5 s settles at about 50 alive.
    ASSERT_GT(e.aliveCount(), 40);
    e.stop();
    const uint64_t emitted = e.emittedCount();
    const int alive = e.aliveCount();
    world.tick(kDt);
    EXPECT_EQ(e.emittedCount(), emitted) << "no new particles after stop";
    EXPECT_GT(e.aliveCount(), alive / 2) << "stop does not kill the living";
    EXPECT_FALSE(e.isPlaying());
    run(0.25f);
    EXPECT_GT(e.aliveCount(), 0);
    // Ticks since stop() are now 1 + 15 + 18 = 34, about 0.57 s, which outlasts even a particle
    // born just before the stop.
    run(0.3f);
    EXPECT_EQ(e.aliveCount(), 0) << "all gone once a lifetime has passed";
    EXPECT_EQ(e.emittedCount(), emitted);
}

TEST_F(EmitterFixture, SteadyRunAllocatesNothingAndRespectsTheCap) {
    e.rate = 1000;
    e.lifetime = 0.4f;
    // Below the 1000 * 0.4 = 400 particles that rate and lifetime would sustain, so the pool stays
    // full and the cap is what limits it. It is set before the first tick, after which the pool's
    // storage must not move.
    e.maxParticles = 300;
    world.tick(kDt);
    const ParticleEmitter::Particle* storage = e.particles().data();
    EXPECT_GE(e.particles().capacity(), 300u);
    for (int i = 0; i < 600; ++i) {
        world.tick(kDt);
        ASSERT_LE(e.aliveCount(), 300);
    }
    EXPECT_EQ(e.particles().data(), storage) << "the pool was reserved once";
    EXPECT_EQ(e.aliveCount(), 300);
    // One tick at this rate asks for over 16 million particles.
    e.rate = 1e9f;  // an absurd rate is bounded by the pool, not looped through
    world.tick(kDt);
    EXPECT_LE(e.aliveCount(), 300);
}

TEST_F(EmitterFixture, SizeAndColorOverLife) {
    e.rate = 0;
    e.burst = 1;
    e.lifetime = 1;
    e.startSize = 0.2f;
    e.endSize = 1.0f;
    e.startColor = {1, 0, 0, 1};
    e.endColor = {0, 0, 1, 0};
    // The emitter must not also start itself on the first tick, or a second burst could join the
    // particle under test.
    e.playOnStart = false;
    e.play();
    ASSERT_EQ(e.aliveCount(), 1);
    // Half of the one-second life, so size is 0.2 + 0.5 * (1.0 - 0.2) = 0.6 and the color channels
    // that change are midway.
    run(0.5f);
    const auto& p = e.particles()[0];
    EXPECT_NEAR(e.sizeAt(p), 0.6f, 0.02f);
    const Color c = e.colorAt(p);
    EXPECT_NEAR(c.r, 0.5f, 0.02f);
    EXPECT_NEAR(c.b, 0.5f, 0.02f);
    EXPECT_NEAR(c.a, 0.5f, 0.02f);
}

TEST_F(EmitterFixture, GravityAndSpeed) {
    e.rate = 0;
    e.burst = 1;
    e.speed = 0;
    e.lifetime = 10;
    e.gravity = {0, -10, 0};
    e.playOnStart = false;
    e.play();
    run(1);
    const auto& p = e.particles()[0];
    EXPECT_NEAR(p.velocity.y, -10, 0.01f);
    // Velocity is updated before position, so after 60 ticks y = -10 * (1 + 2 + ... + 60) / 3600 =
    // -5.08 rather than the exact -5.
    EXPECT_NEAR(p.position.y, -5, 0.2f);  // semi-implicit Euler: within a frame's step
}

TEST_F(EmitterFixture, ShapesPlaceAndAimParticles) {
    struct Case {
        ParticleEmitter::Shape shape;
        const char* name;
    };
    const Case cases[] = {{ParticleEmitter::Shape::Point, "point"},
                          {ParticleEmitter::Shape::Sphere, "sphere"},
                          {ParticleEmitter::Shape::Cone, "cone"}};
    for (const Case& c : cases) {
        World w;
        GameObject& o = w.createObject("fx");
        // Away from the origin, so a spawn position that ignored the object's transform would show
        // up as an offset of 3.
        o.transform().setPosition({3, 0, 0});
        auto& em = o.addComponent<ParticleEmitter>();
        em.shape = c.shape;
        em.shapeRadius = 0.5f;
        em.coneAngle = 20;
        em.speed = 2;
        em.rate = 0;
        em.burst = 400;
        em.lifetime = 10;
        em.playOnStart = false;
        em.play();
        ASSERT_EQ(em.aliveCount(), 400) << c.name;
        // The largest y a unit direction can have, so the minimum starts from a value that any
        // particle can lower.
        float minUp = 1;
        Vec3 meanDir;
        for (const auto& p : em.particles()) {
            const Vec3 off = p.position - Vec3{3, 0, 0};
            const float r = off.length();
            // Divides out the speed of 2, leaving a direction of length 1. No tick has run since
            // play(), so position and velocity are still those at birth.
            const Vec3 dir = p.velocity * 0.5f;
            EXPECT_NEAR(dir.length(), 1, 1e-3f) << c.name;
            meanDir += dir * (1.0f / 400);
            if (c.shape == ParticleEmitter::Shape::Point) {
                EXPECT_LT(r, 1e-4f);
            } else {
                EXPECT_LE(r, 0.5f + 1e-4f) << c.name;
            }
            if (c.shape == ParticleEmitter::Shape::Cone) {
                // The cone's particles start on a flat disc at the object's height, not throughout
                // a volume.
                EXPECT_NEAR(off.y, 0, 1e-4f);
            }
            minUp = std::min(minUp, dir.y);
        }
        if (c.shape == ParticleEmitter::Shape::Cone) {
            EXPECT_GE(minUp, std::cos(20 * kDeg2Rad) - 1e-3f) << "within the cone's angle around +y";
        } else {
            // The mean of 400 evenly spread unit vectors has a length of about 1 / sqrt(400) =
            // 0.05, so 0.15 leaves room for chance yet catches a favoured direction.
            EXPECT_LT(meanDir.length(), 0.15f) << c.name << ": directions spread all round";
        }
    }
}

TEST_F(EmitterFixture, WorldSpaceParticlesStayBehindLocalOnesFollow) {
    for (bool worldSpace : {true, false}) {
        World w;
        GameObject& o = w.createObject("fx");
        auto& em = o.addComponent<ParticleEmitter>();
        em.worldSpace = worldSpace;
        em.speed = 0;
        em.rate = 0;
        em.burst = 1;
        em.lifetime = 10;
        em.playOnStart = false;
        o.transform().setPosition({1, 0, 0});
        em.play();
        // Moved after the burst: a world-space particle keeps x = 1, while a local one is stored
        // relative to the object and has to be transformed before it can be compared.
        o.transform().setPosition({5, 0, 0});
        w.tick(kDt);
        const Vec3 p = em.particles()[0].position;
        const Vec3 seen = worldSpace ? p : o.transform().transformPoint(p);
        EXPECT_NEAR(seen.x, worldSpace ? 1.0f : 5.0f, 1e-4f) << (worldSpace ? "world" : "local");
    }
}

TEST_F(EmitterFixture, LocalGravityStillPullsDownInTheWorld) {
    e.worldSpace = false;
    e.rate = 0;
    e.burst = 1;
    e.speed = 0;
    e.lifetime = 10;
    e.gravity = {0, -10, 0};
    e.playOnStart = false;
    // If gravity were applied along the object's own axes, the particle would drift about 5
    // sideways in the world and not fall. It has to be turned into local space for a local
    // particle.
    obj.transform().setEulerAngles({0, 0, 90});  // the emitter lies on its side
    e.play();
    run(1);
    const Vec3 worldPos = obj.transform().transformPoint(e.particles()[0].position);
    EXPECT_NEAR(worldPos.y, -5, 0.2f);
    EXPECT_NEAR(worldPos.x, 0, 1e-3f);
}

TEST_F(EmitterFixture, PlayOnStartAndInactiveObjects) {
    e.rate = 60;
    e.lifetime = 100;
    run(1);
    EXPECT_NEAR(static_cast<double>(e.emittedCount()), 60, 1.5) << "plays by itself";

    World w;
    auto& quiet = w.createObject("a").addComponent<ParticleEmitter>();
    quiet.playOnStart = false;
    for (int i = 0; i < 60; ++i) w.tick(kDt);
    EXPECT_EQ(quiet.emittedCount(), 0u);

    // The rate is still 60, so a running emitter would add about 60 more in this second.
    obj.setActive(false);
    const uint64_t before = e.emittedCount();
    run(1);
    EXPECT_EQ(e.emittedCount(), before) << "an inactive object's emitter is frozen";
}

TEST_F(EmitterFixture, SameSeedSameParticles) {
    auto positions = [](uint64_t seed) {
        // The emitter gets no seed of its own, so the world's seed decides its draws.
        World w({}, seed);
        auto& em = w.createObject("fx").addComponent<ParticleEmitter>();
        // Sphere placement and speed jitter make each x depend on random draws, so two seeds can
        // be told apart.
        em.shape = ParticleEmitter::Shape::Sphere;
        em.rate = 100;
        em.speedJitter = 0.5f;
        for (int i = 0; i < 30; ++i) w.tick(kDt);
        std::vector<float> xs;
        for (const auto& p : em.particles()) xs.push_back(p.position.x);
        return xs;
    };
    EXPECT_EQ(positions(7), positions(7));
    EXPECT_NE(positions(7), positions(8));
}

// An emitter with a seed of its own leaves the world's generator alone, so an
// effect added to a spawned prop shifts none of the game's random draws.
TEST(ParticleEmitterSeed, AnOwnSeedTakesNoDrawFromTheWorld) {
    // Same seed for all three worlds, so their next draws differ only if a different number was
    // taken before.
    World plain(Services{}, 42), decorated(Services{}, 42);
    plain.createObject("a").addComponent<ParticleEmitter>();
    decorated.createObject("a").addComponent<ParticleEmitter>();
    decorated.createObject("glint").addComponent<ParticleEmitter>(uint64_t{7});
    World other(Services{}, 42);
    other.createObject("a").addComponent<ParticleEmitter>();
    other.createObject("b").addComponent<ParticleEmitter>();
    // Read once from each world, since the call itself advances the generator. One emitter seeded
    // by the world in plain and decorated leaves both at the same point; the second one in other
    // moves it a draw further.
    const uint64_t next = plain.random().next();
    EXPECT_EQ(next, decorated.random().next());
    EXPECT_NE(next, other.random().next()) << "an emitter seeded by the world takes a draw";
}

}  // namespace
}  // namespace rs

#include "stage2/Level_2.h"

#include <algorithm>
#include <iterator>

#include "core/ObjectPool.h"
#include "core/RoundContext.h"
#include "core/SoundController.h"
#include "platform/audio/AudioSource.h"
#include "platform/fx/ParticleEmitter.h"
#include "platform/math/Math.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"
#include "platform/services/Haptics.h"

namespace rs {

namespace {
// The drill never goes deeper than this, whatever the scene's heights say.
constexpr float kLowest = -3.5f;
// The bit's heat, 0 cold to 1 glowing, changes at these rates per second: it
// rises while the bit cuts metal, falls fast out of the work or let go, and
// slowly while the hold control keeps it spinning above the metal.
constexpr float kHeatRise = 0.3f;
constexpr float kCoolingFree = 0.6f;
constexpr float kCoolingAbove = 0.2f;
constexpr int kShavingsPerBatch = 10;
constexpr const char* kShavingNames[] = {"Ring_Particle_1", "Ring_Particle_2", "Ring_Particle_3", "Ring_Particle_4",
                                         "Ring_Particle_5", "Ring_Particle_6", "Ring_Particle_7"};

// d is recomputed from the deepest point through progress, so a drill resting
// at the bottom of the hole can read a hair above it; within this it touches.
constexpr float kTouch = 1e-5f;
bool above(float y, float d) { return y > d + kTouch; }

// A shaving slower than this, in units per second, lies still (a curl on a
// slope creeps at about a tenth).
constexpr float kRestingSpeed = 0.25f;

void setActiveIfChanged(GameObject& obj, bool on) {
    if (obj.activeSelf() != on) obj.setActive(on);
}
// The glow of the bit at full heat, added to its lit colour.
constexpr Color kHeatGlow{0.95f, 0.38f, 0.06f, 0};
// The heat is felt in this many steps on its way to full.
constexpr int kHeatSteps = 4;
}  // namespace

Level_2::Level_2() = default;
Level_2::~Level_2() = default;

void Level_2::onCreate() {
    if (!claimInstance(*this)) return;
}

float Level_2::depth() const {
    return InstrumentPositions[1] + (InstrumentPositions[2] - InstrumentPositions[1]) * progress;
}

void Level_2::onStart() {
    // A second controller is on its way out: only the registered one drills.
    if (instanceOf<Level_2>(world()) != this) return;
    // The scene's hole may be any form's: the grandparent holds one form per child.
    Transform& forms = *Hole->parent()->parent();
    Hole = &forms.child(instanceOf<RoundContext>(world())->form()).child(0);

    progress = 0;
    maxValY = InstrumentPositions[0];

    FX_Smoke.clear();
    if (smokeCount <= 0) return;
    FX_Smoke.reserve(static_cast<size_t>(smokeCount));
    Transform* centre = &Hole->child(0);
    for (int i = 0; i < smokeCount; ++i) {
        GameObject& copy = instantiate("FX_Smoke_Parent", centre);
        ParticleEmitter* smoke = copy.transform().child(0).gameObject().getComponent<ParticleEmitter>();
        FX_Smoke.emplace_back(smoke);
        copy.transform().setLocalEulerAngles({0, static_cast<float>(i) * 360.0f / static_cast<float>(smokeCount), 0});
        smoke->transform().setLocalPosition({SmokeDistance, 0, 0});
        smoke->rate = 0;
    }
}

void Level_2::onUpdate() {
    if (instanceOf<Level_2>(world()) != this) return;
    Input& in = input();
    const float dt = time().deltaTime();
    const float rest = InstrumentPositions[0];

    if (in.pointerDown()) lasMousePosY = in.pointerPosition().y;

    const bool acting = canAct && (endAnimStarted || in.pointerHeld());
    if (acting) {
        const float y = Instrument->localPosition().y;
        const float d = depth();
        if (mechanicType) {
            if (above(y, d) || progress >= 1) {
                heatFloat = clamp01(heatFloat - kCoolingFree * dt);
                delta = 0.125f * static_cast<float>(world().screen().height);
            } else {
                delta = static_cast<float>(world().screen().height);
                heatFloat = clamp01(heatFloat + kHeatRise * dt);
                if (heatFloat >= 1 && !heatAnimStarted) startRoutine("HeatAnim");
            }
            v = (in.pointerPosition().y - lasMousePosY) / delta;
        } else {
            if (progress >= 1) {
                heatFloat = clamp01(heatFloat - kCoolingFree * dt);
                delta = -12;
            } else if (above(y, d)) {
                heatFloat = clamp01(heatFloat - kCoolingAbove * dt);
                delta = -0.8f;
            } else {
                // Hold control never overheats: the heat just stays at 1.
                delta = -0.05f;
                heatFloat = clamp01(heatFloat + kHeatRise * dt);
            }
            v = delta * dt;
        }

        const float y2 = clamp(y + v, kLowest, rest);
        Instrument->setLocalPosition({0, y2, 0});
        if (y2 < maxValY) maxValY = y2;

        // Only a new deepest point drills further; d still uses the old progress.
        if (maxValY < d) {
            progress =
                clamp01(1 - (maxValY - InstrumentPositions[2]) / (InstrumentPositions[1] - InstrumentPositions[2]));
            if (progress < 1) {
                Hole->setLocalScale({1, 1 - progress, 1});
            } else {
                Hole->gameObject().setActive(false);
                if (!endAnimStarted) startRoutine("EndAnim");
                mechanicType = false;
                if (!level_2_ended) instanceOf<SoundController>(world())->PlayClip(SoundType::drillEnd);
                instanceOf<RoundContext>(world())->nextLevel = true;
                level_2_ended = true;
                // The round removes the sound's object a little later.
                if (AudioSource* sound = DrillSound.get()) sound->stop();
            }
            // A buzz as the bit first bites.
            if (progress < 1 && !bitten) {
                bitten = true;
                heatStepFelt = static_cast<int>(heatFloat * kHeatSteps);
                world().haptics().heavy();
            }
        }
        // Then one at each step of the heat while it cuts: a pulse that means
        // something, not one every fifth of a second.
        const int heatStep = static_cast<int>(heatFloat * kHeatSteps);
        if (bitten && progress < 1 && heatStep > heatStepFelt) {
            heatStepFelt = heatStep;
            if (heatStep >= kHeatSteps)
                world().haptics().heavy();
            else
                world().haptics().medium();
        }

        lasMousePosY = in.pointerPosition().y;
        instrumentFloat = clamp01(instrumentFloat + 4 * dt);
    } else {
        // Released (or locked): the drill cools, spins down and rises to rest.
        heatFloat = clamp01(heatFloat - kCoolingFree * dt);
        instrumentFloat = clamp01(instrumentFloat - 0.5f * dt);
        v = 5 * dt;
        Instrument->setLocalPosition({0, clamp(Instrument->localPosition().y + v, kLowest, rest), 0});
    }

    const float y = Instrument->localPosition().y;
    const float d = depth();

    if (y - 0.17f < d && progress < 1) {
        if (particleFloat < 0.02f) {
            particleFloat += dt;
        } else {
            throwShavings();
            particleFloat = 0;
        }
    }

    // A drill that cooled is felt heating again.
    heatStepFelt = std::min(heatStepFelt, static_cast<int>(heatFloat * kHeatSteps));
    InstrumentMaterial->color = lerp(InstrumentColors[0], InstrumentColors[1], heatFloat);
    // Heat reads as glow, not as a tint: the bit lights up, faintly warm at
    // first and bright once hot (the square keeps a cool bit dark).
    InstrumentMaterial->emission = kHeatGlow * (heatFloat * heatFloat);

    // Pitch -90 stands the bit upright; the roll turns it about its own long axis.
    bitTurn = wrapDegrees(bitTurn - 1000.0f * instrumentFloat * dt);
    Instrument->child(0).setLocalEulerAngles({-90, 0, bitTurn});

    const bool sparks = heatFloat > 0.25f && !above(y, d) && in.anyHeld() && progress < 1 && !heatAnimStarted;
    setActiveIfChanged(FX_Sparks->gameObject(), sparks);
    FX_Sparks->setPosition(Hole->child(1).position());

    const float smokeRate = heatFloat > 0.25f ? 30 + 60 * (heatFloat - 0.25f) / 0.75f : 0.0f;
    for (const Ref<ParticleEmitter>& smoke : FX_Smoke) smoke->rate = smokeRate;

    if (in.anyHeld() && !level_2_ended && !above(y, d)) {
        if (soundFloat < 0.2f)
            soundFloat += dt;
        else
            soundFloat = 0.2f;
    } else {
        if (soundFloat > 0)
            soundFloat -= dt;
        else
            soundFloat = 0;
    }
    if (!level_2_ended)
        if (AudioSource* sound = DrillSound.get()) sound->setVolume(2 * soundFloat);
}

int Level_2::liveShavings() const {
    int n = 0;
    for (const Transform* piece : RingParticles->children())
        if (!piece->gameObject().destroyPending()) ++n;
    return n;
}

// A full tray gives up its oldest shaving that lies still, or else its oldest:
// the ones still in flight are the show. Only the first `thrown` children have
// flown: the batch being thrown has not had its push yet and stands still.
void Level_2::makeRoomForShaving(int thrown) {
    GameObject* oldest = nullptr;
    const Transform::Children& pieces = RingParticles->children();
    for (int i = 0; i < thrown && i < static_cast<int>(pieces.size()); ++i) {
        GameObject& obj = pieces[static_cast<size_t>(i)]->gameObject();
        if (obj.destroyPending()) continue;
        const RigidBody* body = obj.getComponent<RigidBody>();
        if (!body || body->velocity().length() < kRestingSpeed) {
            destroy(obj);
            return;
        }
        if (!oldest) oldest = &obj;
    }
    if (oldest) destroy(*oldest);
}

void Level_2::throwShavings() {
    Transform* parent = RingParticles.get();
    const Vec3 at = Hole->child(1).position();
    int live = liveShavings();
    const int thrown = parent->childCount();
    for (int i = 0; i < kShavingsPerBatch; ++i) {
        if (live < MaxShavings)
            ++live;
        else
            makeRoomForShaving(thrown);
        const int k = random().range(1, kShavingKinds + 1);
        GameObject& piece = shavingPool(k - 1).take(parent);
        piece.transform().setPosition(at);
        const float x = random().range(-70.0f, 70.0f);
        const float up = random().range(100.0f, 120.0f);
        const float z = random().range(-70.0f, 70.0f);
        piece.getComponent<RigidBody>()->addForce({x, up, z});
    }
}

ObjectPool& Level_2::shavingPool(int kind) {
    static_assert(std::size(kShavingNames) == static_cast<size_t>(kShavingKinds));
    std::unique_ptr<ObjectPool>& pool = shavingPools[static_cast<size_t>(kind)];
    if (!pool) pool = std::make_unique<ObjectPool>(world(), kShavingNames[kind]);
    return *pool;
}

bool Level_2::prewarmShavings(int budget) {
    // The kinds are drawn evenly: a share and a half each covers a full tray.
    const int perKind = (MaxShavings * 3 / 2 + kShavingKinds - 1) / kShavingKinds;
    // A full tray, plus a batch going away this frame as the next one comes.
    if (RingParticles) RingParticles->reserveChildren(static_cast<size_t>(MaxShavings + 2 * kShavingsPerBatch));
    bool full = true;
    for (int kind = 0; kind < kShavingKinds; ++kind) full = shavingPool(kind).prewarm(perKind, budget) && full;
    return full;
}

Routine Level_2::HeatAnim() {
    canAct = false;
    heatAnimStarted = true;
    float t = 0;
    do {
        t += time().deltaTime();
        heatFloat = 1 - 0.5f * t;
        co_await nextFrame();
    } while (t < 2);
    // A finger still on the screen must not jerk the drill when control returns.
    lasMousePosY = input().pointerPosition().y;
    heatFloat = 0;
    heatAnimStarted = false;
    // A hole that broke through meanwhile keeps the drill locked for good.
    if (!endAnimStarted) canAct = true;
}

Routine Level_2::EndAnim() {
    endAnimStarted = true;
    co_await seconds(1);
    canAct = false;
}

Routine Level_2::routineNamed(std::string_view name) {
    if (name == "EndAnim") return EndAnim();
    if (name == "HeatAnim") return HeatAnim();
    return {};
}

void Level_2::SelectLevel(int num) { world().loadScene(num); }

}  // namespace rs

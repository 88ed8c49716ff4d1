/*
 * Runs the hammer stage: holding a touch winds the hammer up, letting go swings it down, and the
 * impact throws the rock pieces about and shakes the camera. One number, windUp, serves in turn as
 * the charge while held, the length of the fall and, zeroed at the impact, the progress of the
 * return; strikeCharge keeps the charge beyond that. Each release raises shootNum, which the
 * routine begun in onStart waits on to drop further rocks. Landed gold enters through PlusGold,
 * and onUpdate eases the crucible's surface up to it.
 */
#include "stage1/Level_1.h"

#include <string>

#include "core/GameSettings.h"
#include "core/ObjectPool.h"
#include "core/RoundContext.h"
#include "core/SoundController.h"
#include "effects/FX_Boom.h"
#include "platform/math/Math.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Instance.h"
#include "platform/scene/Resources.h"
#include "platform/scene/World.h"
#include "platform/services/Haptics.h"
#include "stage1/Rock.h"

namespace rs {

namespace {
constexpr Color kLightEarth{0.50980395f, 0.3647059f, 0.3019608f, 1};
constexpr Color kDarkEarth{0.27450982f, 0.20392157f, 0.1764706f, 1};
}  // namespace

Level_1::Level_1() = default;
Level_1::~Level_1() = default;

void Level_1::prewarmEffects() {
    // As many as a stage of fast strikes has in the air at once: a flight
    // lasts about 3 s, a cloud 3 s, and the small pieces break in numbers.
    constexpr int kGoldPerKind = 64;
    // Indexed by dust type in the loop below, so dustPools must not hold more than these four
    // entries.
    constexpr std::array<int, 4> kDustPerType{6, 8, 16, 40};
    for (size_t kind = 0; kind < GoldParticles.size(); ++kind) goldPool(static_cast<int>(kind)).prewarm(kGoldPerKind);
    for (int type = 0; type < static_cast<int>(dustPools.size()); ++type)
        dustPool(type).prewarm(kDustPerType[static_cast<size_t>(type)]);
}

// Pools are made on first use, so takeGold works without prewarmEffects. The kind must be an index
// into GoldParticles. A returned reference outlives a later resize, because the vector moves only
// the owning pointers.
ObjectPool& Level_1::goldPool(int kind) {
    if (goldPools.size() < GoldParticles.size()) goldPools.resize(GoldParticles.size());
    std::unique_ptr<ObjectPool>& pool = goldPools[static_cast<size_t>(kind)];
    if (!pool) pool = std::make_unique<ObjectPool>(world(), GoldParticles[static_cast<size_t>(kind)]->name);
    return *pool;
}

ObjectPool& Level_1::dustPool(int rockType) {
    std::unique_ptr<ObjectPool>& pool = dustPools[static_cast<size_t>(rockType)];
    if (!pool) pool = std::make_unique<ObjectPool>(world(), "FX_Dust_" + std::to_string(rockType + 1));
    return *pool;
}

GameObject& Level_1::takeGold(int kind) { return goldPool(kind).take(GoldParent.get()); }

GameObject& Level_1::takeDust(int rockType) { return dustPool(rockType).take(RockParticlesParent.get()); }

void Level_1::onCreate() {
    if (!claimInstance(*this)) return;
}

void Level_1::onStart() {
    // A second controller is on its way out: it must not spawn rocks or touch the hammer meanwhile.
    if (instanceOf<Level_1>(world()) != this) return;
    Physics& physics = world().physics();
    physics.ignoreLayerCollision(8, 8, true);
    physics.ignoreLayerCollision(0, 8, true);
    TigelMaterial->color = TigelColors[0];

    const GameSettings& settings = *instanceOf<GameSettings>(world());
    Transform& models = Hammer->child(1);
    // Exactly the child whose index matches is shown; an index outside the range would hide them
    // all.
    for (int i = 0; i < models.childCount(); ++i) models.child(i).gameObject().setActive(i == settings.hammerModel);
    models.setLocalScale(Vec3{0.5f, 0.5f, 0.5f} * settings.hammerScale);
    startRoutine(StartAnim());
}

Routine Level_1::routineNamed(std::string_view name) {
    if (name == "StartAnim") return StartAnim();
    if (name == "TigelCoroutine") return TigelCoroutine();
    return {};
}

// Gives each child its own shade between the two earths. The random number is drawn before the
// renderer is tested, so a child without one still uses up a draw.
void Level_1::Tint(GameObject& cluster) {
    World& w = cluster.world();
    for (Transform* child : cluster.transform().children()) {
        auto* r = child->gameObject().getComponent<MeshRenderer>();
        const float t = w.random().range(0.0f, 1.0f);
        if (r) r->material().color = lerp(kLightEarth, kDarkEarth, t);
    }
}

GameObject& Level_1::spawnRock(bool tintFirst) {
    GameObject& rock = instantiate("Rock", RockParticlesParent.get());
    if (tintFirst) Tint(rock);
    const float x = random().range(-0.67f, 0.67f);
    const float z = random().range(-0.67f, 0.67f);
    rock.transform().setPosition({x, 4.78f, z});
    if (!tintFirst) Tint(rock);
    return rock;
}

// The parent also holds dust and impact effects, hence the test for a Rock; an object already
// marked for destruction can still be a child and is left out.
int Level_1::stonesOnTable() const {
    int n = 0;
    for (const Transform* t : RockParticlesParent->children()) {
        const GameObject& obj = t->gameObject();
        if (!obj.destroyPending() && obj.getComponent<Rock>()) ++n;
    }
    return n;
}

Routine Level_1::StartAnim() {
    for (int i = 0; i < instanceOf<GameSettings>(world())->RockCount; ++i) {
        spawnRock(false);
        co_await seconds(0.2);
    }
    for (;;) {
        // The goal counts from the strikes made so far, at least three ahead: at 4 strikes the
        // next rock waits for the 7th or later. With the table full, the turn is skipped and a new
        // goal drawn, not retried in the next frame.
        const int shootCount = shootNum + random().range(0, 3) + 3;
        co_await waitWhile([this, shootCount] { return shootNum < shootCount; });
        // Missed strikes must not pile rocks up without end.
        if (stonesOnTable() >= MaxRockPieces) continue;
        GameObject& rock = spawnRock(true);
        rock.getComponent<Rock>()->isNew = true;
    }
}

void Level_1::onUpdate() {
    if (instanceOf<Level_1>(world()) != this) return;
    // The clock starts with the first release. Leaving stage 0 stops only the hammer; the shake
    // and the crucible carry on. The shake steps after the hammer, so it has the last word on the
    // camera and moves in the very frame of the impact.
    if (shootNum > 0) timer += time().deltaTime();
    if (stage == 0) hammerLogic();
    camShakeStep();
    TigelAnim();
}

void Level_1::placeCamera(Vec2 shake) {
    camTransform->setPosition({Hammer->position().x * 0.15f + shake.x, kCameraHeight, shake.y - 2});
}

void Level_1::hammerLogic() {
    const float dt = time().deltaTime();
    if (swingingDown) {
        // The fall takes as long as the charge is large: at 10 per second, a charge of 0.5 lasts
        // about 0.05 s. The impact follows in the first frame that finds swing past windUp.
        if (swing <= windUp) {
            swing += 10 * dt;
            // A charge of 0 goes straight to the end angle, also in a frame of no time (0 / 0).
            const float r = windUp > 0 ? swing / windUp : 1.0f;
            Hammer->setLocalEulerAngles({lerp(hammerRotX, 270, r), 0, 0});
            cam->fieldOfView = lerp(camFieldOfView, 60, r);
            // The head can hit only in the part of the fall beyond 180 degrees; the collider then
            // stays on until takeUpTouch switches it off.
            if (Hammer->localEulerAngles().x > 180) HammerCollider->setEnabled(true);
        } else {
            impact();
        }
        return;
    }
    if (swingingBack) {
        // Here windUp is the return's progress, from the 0 set by impact up to 1, about a sixth of
        // a second.
        if (windUp < 1) {
            windUp += 6 * dt;
            Hammer->setLocalEulerAngles({lerp(270, 225, windUp), 0, 0});
        } else {
            Hammer->setLocalEulerAngles({225, 0, 0});
            swingingBack = false;
        }
        return;
    }

    const bool passed = level_1_passed;
    Input& in = input();
    if (!passed && in.pointerDown()) takeUpTouch();
    if (!passed && in.pointerHeld()) {
        // A touch that began during the strike or the return starts from here.
        if (!newIterationStated) takeUpTouch();
        // The drag is measured from where the touch was taken up, so the hammer doesn't jump to
        // the finger. Both axes are divided by the screen's width, which keeps their scale equal.
        v = (in.pointerPosition() - mouseStartPos) /
            (static_cast<float>(world().screen().width) * kScreenWidthsPerUnit);
        Hammer->setPosition({clamp(hammerStartPos.x + v.x, kGripMinX, kGripMaxX), 1.843f,
                             clamp(hammerStartPos.z + v.y, kGripMinZ, kGripMaxZ)});
        FX_Aim->setPosition(aimPointFor(Hammer->position()));
        // A full charge takes about 1.2 s; half a second gives 0.425.
        windUp = clamp01(windUp + 0.85f * dt);
        Hammer->setLocalEulerAngles({225 - 90 * HalfSmoothTo(0, 1, windUp), 0, 0});
        cam->fieldOfView = lerp(60, 65, windUp);
        placeCamera(shake.offset());
    }
    if (!passed && in.pointerUp() && !ended) release();
    if (!passed && in.pointerCancelled() && newIterationStated) callOffSwing();
}

void Level_1::takeUpTouch() {
    mouseStartPos = input().pointerPosition();
    hammerStartPos = Hammer->position();
    windUp = 0;
    newIterationStated = true;
    HammerCollider->setEnabled(false);
}

// The touch was taken away mid-swing: the hammer goes back to rest unstruck.
void Level_1::callOffSwing() {
    newIterationStated = false;
    windUp = 0;
    Hammer->setLocalEulerAngles({225, 0, 0});
    cam->fieldOfView = 60;
}

void Level_1::release() {
    swingingDown = true;
    // Copied now because impact clears windUp before RockPartsJump needs the charge.
    strikeCharge = windUp;
    swing = 0;
    const Vec3 rot = Hammer->localEulerAngles();
    hammerRotX = rot.x;
    hammerRotY = rot.y;
    newIterationStated = false;
    instanceOf<SoundController>(world())->PlayClip(SoundType::stone);
    shake.arm(windUp, world().motionScale());
    camFieldOfView = cam->fieldOfView;
    crushed = false;
    shootNum += 1;
    const GameSettings& settings = *instanceOf<GameSettings>(world());
    // The class chosen here sets the collider's size now and the vibration at the impact, so it
    // must be a valid index into both HammerRadius and VibroValues.
    hammerVal = settings.StrengthClass(windUp);
    const float r = settings.HammerRadius[static_cast<size_t>(hammerVal)];
    HammerCollider->setSize({0.7f, r * 0.5f, r * 0.5f});
}

void Level_1::impact() {
    Hammer->setLocalEulerAngles({270, 0, 0});
    swingingDown = false;
    swingingBack = true;

    GameObject& boom = instantiate("FX_Boom", RockParticlesParent.get());
    // Must be read before windUp is zeroed below, or every cloud would get a scale of 0.
    boom.getComponent<FX_Boom>()->scale = windUp;
    Vec3 at = Hammer->child(0).child(1).position();
    at.y = 1.508f;
    boom.transform().setPosition(at);

    Haptics& haptics = world().haptics();
    switch (instanceOf<GameSettings>(world())->VibroValues[static_cast<size_t>(hammerVal)]) {
        case VibroType::hapticLight: haptics.light(); break;
        case VibroType::hapticMedium: haptics.medium(); break;
        case VibroType::hapticHeavy: haptics.heavy(); break;
        case VibroType::vumoDefault: haptics.vibrate(); break;
        default: break;
    }

    windUp = 0;
    shake.start();
    RockPartsJump();
}

void Level_1::camShakeStep() {
    if (!shake.active()) return;
    placeCamera(shake.advance(time().deltaTime()) ? shake.offset() : Vec2{0, 0});
}

void Level_1::RockPartsJump() {
    for (const Ref<RigidBody>& body : rockParticleList) {
        // The sideways push ignores the charge, while the upward one grows with it: a charge of
        // 0.5 gives 37.5 to 97.5.
        const float a = random().range(-20.0f, 20.0f);
        const float b = random().range(0.5f, 1.3f);
        const float c = random().range(-20.0f, 20.0f);
        // The list keeps every piece ever made; one whose object has gone is passed over.
        if (RigidBody* rb = body.get()) rb->addForce({a, strikeCharge * 150 * b, c});
    }
}

// The class keeps its own names for the shared easings.
float Level_1::HalfSmoothTo(float x, float y, float t) { return halfSmoothTo(x, y, t); }
float Level_1::HalfSmoothFrom(float x, float y, float t) { return halfSmoothFrom(x, y, t); }

// The crucible.

void Level_1::PlusGold() {
    if (!tigelCoroutineStarted) startRoutine(TigelCoroutine());
    crucible.land(instanceOf<GameSettings>(world())->goldValue);
}

void Level_1::TigelAnim() {
    float shown = 0;
    if (crucible.advance(time().deltaTime(), shown)) UpdateTigel(shown);
}

void Level_1::UpdateTigel(float tigelLevelFloat) {
    // The scale is recorded even once nextLevel is set, when the surface itself is no longer
    // moved. A level of 0.1 gives a scale of 0.5 and a height of 1.3186.
    surfaceScale_ = Crucible::surfaceScaleFor(tigelLevelFloat);
    if (instanceOf<RoundContext>(world())->nextLevel) return;
    TigelLevel->setPosition({0, tigelLevelFloat * 0.166f + 1.302f, -2.372f});
    TigelLevel->setLocalScale({surfaceScale_, surfaceScale_, surfaceScale_});
}

Routine Level_1::TigelCoroutine() {
    tigelCoroutineStarted = true;
    float t = 0;
    while (t < 3) {
        t += time().deltaTime();
        TigelMaterial->color = lerp(TigelColors[0], TigelColors[1], t / 3);
        co_await nextFrame();
    }
    // The last step can overshoot 3 s, so the end colour is set exactly.
    TigelMaterial->color = TigelColors[1];
}

void Level_1::SelectLevel(int num) { world().loadScene(num); }

}  // namespace rs

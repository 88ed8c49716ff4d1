#pragma once
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vec2.h"
#include "platform/math/Vec3.h"
#include "platform/memory/BlockAllocator.h"
#include "platform/render/Material.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "stage1/CameraShake.h"
#include "stage1/Crucible.h"

namespace rs {

class BoxCollider;
class Camera;
class GameObject;
class ObjectPool;
class RigidBody;
class Transform;
struct Template;

// Stage 1: turns the finger into aiming, a wind-up and a hammer strike, spawns
// the rocks, shakes the camera at each impact and keeps the crucible's fill.
class Level_1 final : public Behaviour {
public:
    // The grip is dragged within these bounds, a world unit per quarter of the
    // screen's width; the head comes down this far ahead of it (+z), where the
    // aim marker shows the strike.
    static constexpr float kGripMinX = -1.3f, kGripMaxX = 1.3f, kGripMinZ = -2.9f, kGripMaxZ = 0.24f;
    static constexpr float kScreenWidthsPerUnit = 0.25f;
    // The camera's height over the work: the whole table in view on every phone,
    // so no rock lands half off the picture.
    static constexpr float kCameraHeight = 6.8f;
    static constexpr float kStrikeAhead = 1.3f;
    // Where the aim marker stands for the grip at this place.
    static Vec3 aimPointFor(Vec3 grip) { return {grip.x, 1.528338f, grip.z + kStrikeAhead}; }

    // Set by the scene.
    Ref<Transform> RockParticlesParent;
    Ref<Transform> RubyParent;
    Ref<Transform> FX_Aim;
    std::vector<Color> TigelColors;
    MaterialPtr TigelMaterial;
    Ref<Transform> TigelLevel;
    MaterialPtr GoldMaterial;
    Ref<BoxCollider> HammerCollider;
    std::vector<const Template*> RockParticles;
    std::vector<const Template*> GoldParticles;
    Ref<Transform> camTransform;
    Ref<Camera> cam;
    Ref<Transform> Hammer;
    // Stones (whole rocks and the pieces broken off them) on the table at most;
    // the spawner passes over a rock while that many lie there.
    int MaxRockPieces = 0;
    // Debris pieces made in the stage at most; a break past it throws none. Each
    // is a body the strikes keep awake, so this bounds the physics of a phone's frame.
    int MaxDebris = 0;

    // Shared with the rocks and the flights.
    std::vector<Ref<RigidBody>, BlockAllocator<Ref<RigidBody>>> rockParticleList;
    int hammerVal = 0;
    Ref<Transform> ruby;
    float timer = 0;
    Ref<Transform> GoldParent;
    float strikeCharge = 0;  // the charge of the last strike
    bool crushed = false;
    bool newIterationStated = false;
    int shootNum = 0;
    // Set by the round once the stage is over: touches are ignored from then on.
    bool level_1_passed = false;

    Level_1();
    ~Level_1() override;
    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    // The gold flights and dust clouds the strikes throw out come from pools,
    // built while the round loads.
    void prewarmEffects();
    GameObject& takeGold(int kind);
    GameObject& takeDust(int rockType);

    // Loads the scene with this index, for a control that calls it.
    void SelectLevel(int num);

    Routine StartAnim();
    void RockPartsJump();
    static float HalfSmoothTo(float x, float y, float t);
    static float HalfSmoothFrom(float x, float y, float t);

    // The crucible.
    void PlusGold();
    void TigelAnim();
    void UpdateTigel(float tigelLevelFloat);
    Routine TigelCoroutine();

    // Gives every direct child's renderer its own random earth tone.
    static void Tint(GameObject& cluster);

    // Read-outs for tools and tests.
    float charge() const { return windUp; }
    bool striking() const { return swingingDown; }
    bool returning() const { return swingingBack; }
    bool shaking() const { return shake.active(); }
    float shakeDuration() const { return shake.duration(); }
    float fillTarget() const { return crucible.fillTarget(); }
    float surfaceScale() const { return surfaceScale_; }

protected:
    Routine routineNamed(std::string_view name) override;

private:
    void hammerLogic();
    void takeUpTouch();
    void release();
    void callOffSwing();
    void impact();
    void camShakeStep();
    void placeCamera(Vec2 shake);
    GameObject& spawnRock(bool tintFirst);
    ObjectPool& goldPool(int kind);
    ObjectPool& dustPool(int rockType);
    int stonesOnTable() const;

    Vec2 mouseStartPos;
    Vec2 v;
    Vec3 hammerStartPos;
    bool swingingDown = false;  // the strike: down to the rock
    bool swingingBack = false;  // and back up
    float windUp = 0;           // the charge, 0..1, wound up while the finger drags
    float swing = 0;            // how far the strike has come, up to the charge
    float hammerRotX = 0;
    float hammerRotY = 0;
    float camFieldOfView = 0;
    bool ended = false;
    bool tigelCoroutineStarted = false;
    Crucible crucible;
    float surfaceScale_ = 0;  // the gold surface's size for the level last shown
    CameraShake shake;
    int stage = 0;
    std::vector<std::unique_ptr<ObjectPool>, BlockAllocator<std::unique_ptr<ObjectPool>>>
        goldPools;                                         // one per gold template
    std::array<std::unique_ptr<ObjectPool>, 4> dustPools;  // one per rock type
};

}  // namespace rs

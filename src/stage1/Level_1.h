#pragma once
#include <string_view>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vec2.h"
#include "platform/math/Vec3.h"
#include "platform/render/Material.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

class BoxCollider;
class Camera;
class GameObject;
class RigidBody;
class Transform;
struct Template;

// Stage 1: turns the finger into aiming, a wind-up and a hammer strike, spawns
// the rocks, shakes the camera at each impact and keeps the crucible's fill.
class Level_1 final : public Behaviour {
public:
    static Ref<Level_1> instance;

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
    int MaxRockPieces = 120;

    // Shared with the rocks and the flights.
    std::vector<Ref<RigidBody>> rockParticleList;
    int hammerVal = 0;
    Ref<Transform> ruby;
    float timer = 0;
    Ref<Transform> GoldParent;
    float hammerAnimFloat2 = 0;
    bool crushed = false;
    bool newIterationStated = false;
    int shootNum = 0;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    Routine MainAnim();
    Routine StartAnim();
    void RockPartsJump();
    void SelectLevel(int num);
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
    float charge() const { return hammerAnimFloat; }
    bool striking() const { return hammerAnimBool; }
    bool returning() const { return hammerAnimBool1; }
    bool shaking() const { return camShake; }
    float shakeDuration() const { return camShakeFloat3; }
    float fillTarget() const { return TIGEL_LEVEL; }
    float surfaceScale() const { return tigelScale; }

protected:
    Routine routineNamed(std::string_view name) override;

private:
    void hammerLogic();
    void takeUpTouch();
    void release();
    void impact();
    void camShakeStep();
    void placeCamera(float shakeX, float shakeZ);
    GameObject& spawnRock(bool tintFirst);
    int stonesOnTable() const;

    Vec2 mouseStartPos;
    Vec2 v;
    Vec3 hammerStartPos;
    bool hammerAnimBool = false;
    bool hammerAnimBool1 = false;
    float hammerAnimFloat = 0;
    float hammerAnimFloat1 = 0;
    float hammerRotX = 0;
    float hammerRotY = 0;
    float camFieldOfView = 0;
    bool ended = false;
    bool tigelCoroutineStarted = false;
    float TIGEL_LEVEL = 0;
    float tigelAnimFloat = 0;
    bool tigelAnimBool = false;
    float tigelAnimFloat2 = 0;
    float tigelScale = 0;
    bool camShake = false;
    float camShakeFloat = 0;
    float camShakeFloat1 = 0;
    float camShakeFloat2 = 0;
    float camShakeFloat3 = 0;
    int stage = 0;
};

}  // namespace rs

#pragma once
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/math/Color.h"
#include "platform/memory/BlockAllocator.h"
#include "platform/render/Material.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

class AudioSource;
class ObjectPool;
class ParticleEmitter;
class Transform;

// Stage 2: the player lowers the spinning drill into the cast ring until the
// hole is through. Drives the drill's height, heat colour, smoke, sparks,
// shavings, sound and buzz, and tells the director when the hole is done.
class Level_2 final : public Behaviour {
public:
    // Set by the scene.
    Ref<AudioSource> DrillSound;
    bool mechanicType = false;   // true: drag control, false: hold control
    bool level_2_ended = false;  // the hole is through: the drill is done for the round
    int smokeCount = 4;          // editor range 4 to 24
    float SmokeDistance = 0;     // editor range 0 to 0.4
    Ref<Transform> FX_Sparks;
    Ref<Transform> RingParticles;
    std::vector<Ref<ParticleEmitter>, BlockAllocator<Ref<ParticleEmitter>>> FX_Smoke;  // rebuilt on the first frame
    MaterialPtr InstrumentMaterial;
    std::vector<Color> InstrumentColors;     // [0] cold, [1] full heat
    std::vector<float> InstrumentPositions;  // [0] rest, [1] metal surface, [2] through
    Ref<Transform> Instrument;
    Ref<Transform> Hole;  // any form's hole; the first frame picks this round's
    int MaxShavings = 0;  // shavings under RingParticles at once; past it the oldest resting one makes room

    // Written by code.
    float progress = 0;
    float maxValY = 0;

    Level_2();
    ~Level_2() override;
    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    // Builds each kind's pool up to its share of MaxShavings, parked, at most
    // `budget` shavings a call; true once every pool holds its share.
    bool prewarmShavings(int budget);

    // Loads the scene with this index, for a control that calls it.
    void SelectLevel(int num);

    Routine EndAnim();
    Routine HeatAnim();

    // Read-outs for tools and tests.
    float heat() const { return heatFloat; }
    float sound() const { return soundFloat; }
    float spin() const { return instrumentFloat; }
    bool acceptsInput() const { return canAct; }
    bool overheated() const { return heatAnimStarted; }
    bool breakingThrough() const { return endAnimStarted; }
    // The working depth: the local height of the bottom of the hole.
    float depth() const;

protected:
    Routine routineNamed(std::string_view name) override;

private:
    static constexpr int kShavingKinds = 7;  // Ring_Particle_1 to _7, drawn evenly

    void throwShavings();
    ObjectPool& shavingPool(int kind);
    int liveShavings() const;
    void makeRoomForShaving(int thrown);

    float lasMousePosY = 0;
    float v = 0;
    float delta = 0;
    bool canAct = true;
    bool endAnimStarted = false;
    bool heatAnimStarted = false;
    float heatFloat = 0;
    float soundFloat = 0;
    float particleFloat = 0;
    bool bitten = false;   // the bit has cut into the metal: its first buzz is felt
    int heatStepFelt = 0;  // the last step of the heat a buzz marked (cooling lowers it)
    float instrumentFloat = 0;
    float bitTurn = 0;  // accumulated turn of the bit about its long axis, degrees
    // One per kind of shaving: a removed shaving waits there to be thrown again.
    std::array<std::unique_ptr<ObjectPool>, kShavingKinds> shavingPools;
};

}  // namespace rs

#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Vec2.h"
#include "platform/math/Vec3.h"
#include "platform/render/Material.h"
#include "platform/render/Text.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

class GameObject;
class Transform;

// One camera keyframe: world position and local Euler angles.
struct CameraKey {
    std::string name;
    Vec3 position;
    Vec3 rotation;
};

// The round's variant from the count of completed rounds: one of three ring
// forms and one of two gem materials.
constexpr int formOf(int level) { return level % 3; }
constexpr int materialOf(int level) { return level % 2; }

// What the stages of one round share, one per world: this round's variant,
// the done signal, the hints, the camera keys and the props that pass from
// stage to stage, all by name.
class RoundContext final : public Behaviour {
public:
    // The stage being played sets it when its play has ended.
    bool nextLevel = false;

    // This round's variant: the stored count of completed rounds when the round was made.
    // The one place the stages and the scene read the round count from.
    int level = 0;
    int form() const { return formOf(level); }
    int material() const { return materialOf(level); }
    bool TEST_level_3 = false;  // the gem-freeing stage is played
    std::vector<MaterialPtr> GemMaterials;
    std::vector<MaterialPtr> PolishMaterials;  // the designers keep them here; the round does not read them

    // Hints: the current stage's finger and text come back after this long untouched.
    static constexpr float kHintDelay = 3;  // seconds of game time
    std::vector<Ref<GameObject>> Fingers;
    std::vector<Ref<GameObject>> Tutorial_Text;
    int fingerType = 0;
    float fingerFloat = 0;
    int tutorialText = 0;
    bool ended = false;      // no stage waits for the player: hints off
    bool speedAnim = false;  // taps speed up time (the pouring)
    std::string playing;     // the stage whose hints are up, by name
    void setFinger(int f);
    // The current finger shows this motion.
    void showGesture(ScreenImage::Gesture g, Vec2 reach);
    void showText(int x);

    // Camera keys by name.
    Ref<Transform> CamTransform;
    std::vector<CameraKey> cameraKeys;
    const CameraKey& cameraKey(std::string_view name) const;
    void setCamera(std::string_view key);
    const std::string& currentCamera() const { return currentCamera_; }
    // Both blended with SmoothLerp, parameter clamped.
    void blendCamera(std::string_view from, std::string_view to, float u);
    // The move the entering stage makes while the props change hands; the
    // timed phase that carries it calls followCamera with its parameter.
    void beginCameraMove(std::string_view from, std::string_view to);
    void followCamera(float u);
    void followCameraPosition(float u);
    void followCameraRotation(float u);

    // Props handed from stage to stage.
    void addProp(std::string name, Transform& t);
    Transform* prop(std::string_view name) const;

    // Gives the gem form of this round its material and shows its polishing layer.
    void dressGem();

    void onCreate() override;

private:
    struct Prop {
        std::string name;
        Ref<Transform> transform;
    };
    std::vector<Prop> props_;
    std::string currentCamera_, cameraFrom_, cameraTo_;
};

// Per-component smooth step between two vectors (Euler angles as plain numbers).
Vec3 SmoothLerp(Vec3 v1, Vec3 v2, float t);

}  // namespace rs

#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Vec3.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

class GameObject;
class Level_1;
class Level_2;
class Level_3;
class Level_4;
class MeshRenderer;
class Transform;

// The round director: holds the props the round sequence moves, the flags
// through which the stages report that they are done, the idle hints and the
// pouring speed-up. Its routine ManiAnim is the round.
class GameController final : public Behaviour {
public:
    static Ref<GameController> instance;

    // Set by the scene.
    std::vector<Ref<GameObject>> Tutorial_Text;
    Ref<MeshRenderer> FormMeshRenderer1;
    Ref<MeshRenderer> FormMeshRenderer2;
    std::vector<std::shared_ptr<Mesh>> FormMeshes;
    bool TEST_level_3 = false;
    bool nextLevel = false;
    std::vector<MaterialPtr> GemMaterials;
    std::vector<MaterialPtr> PolishMaterials;
    std::vector<Ref<Transform>> Rings;
    std::vector<Ref<GameObject>> Fingers;
    Ref<Transform> Hammer;
    Ref<Transform> Tarelka;
    Ref<Transform> Tarelka1;
    Ref<GameObject> Smoke;
    Ref<GameObject> Lava;
    Ref<GameObject> Salut;
    Ref<Transform> FinalRing;
    Ref<Transform> Pillow;
    Ref<Transform> Pencil;
    Ref<Transform> Gem;
    Ref<Transform> Cup;
    Ref<Transform> CamTransform;
    std::vector<Vec3> CamPos;
    std::vector<Vec3> CamRot;
    Ref<Level_1> level_1;
    Ref<Level_2> level_2;
    Ref<Level_3> level_3;
    Ref<Level_4> level_4;
    Ref<GameObject> level_1_scene;
    Ref<GameObject> level_3_scene;
    Ref<GameObject> level_4_scene;
    Ref<GameObject> Ring;
    Ref<Transform> Form;

    // Written by code.
    bool speedAnim = false;
    bool level_2_ended = false;
    int tutorialText = 0;
    bool level_1_passed = false;
    int fingerType = 0;
    float fingerFloat = 0;
    bool ended = false;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    // Per-component smooth step between two vectors (Euler angles as plain numbers).
    static Vec3 SmoothLerp(Vec3 v1, Vec3 v2, float t);

    Routine ManiAnim();

    // The number the analytics service gets for the round of a stored count:
    // one more, held at the largest int rather than wrapping.
    static int roundNumber(int level);

    // Names of the props the round needs that the scene left unset or short;
    // empty when the round can run.
    std::string missingProps() const;

protected:
    Routine routineNamed(std::string_view name) override;
};

}  // namespace rs

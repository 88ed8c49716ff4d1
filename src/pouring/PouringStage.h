#pragma once
#include <memory>
#include <vector>

#include "core/Stage.h"
#include "platform/geometry/Mesh.h"
#include "platform/scene/Ref.h"

namespace rs {

class Animator;
class GameObject;
class MeshRenderer;
class Transform;

// The pouring: the cup arrives over the mould, a tap pours the gold, the
// mould opens and the cast ring is lifted out for the drilling.
class PouringStage final : public Stage {
public:
    Ref<Transform> Cup;
    Ref<Transform> CupTilt;                   // tilted on arrival
    std::vector<Ref<Animator>> CupAnimators;  // the pour
    Ref<Transform> Tarelka;                   // the plate with the gem, moved aside and removed
    Ref<GameObject> Lava;
    Ref<MeshRenderer> CupLook;
    Ref<Transform> Crucible;      // the smashing's crucible: the cup is it, lifted with its gold
    Ref<Transform> CrucibleGold;  // the gold's surface in it
    Ref<GameObject> Smoke;
    Ref<Transform> Form;           // the mould
    Ref<Transform> FormHalves[2];  // swing open
    Ref<MeshRenderer> FormMeshRenderer1;
    Ref<MeshRenderer> FormMeshRenderer2;
    std::vector<std::shared_ptr<Mesh>> FormMeshes;  // one per ring form

    PouringStage();
    void prepare(RoundContext& round) override;
    Routine enter(RoundContext& round, Stage* previous) override;
    Routine play(RoundContext& round) override;
    Routine leave(RoundContext& round) override;
    std::string missingProps() const override;
};

}  // namespace rs

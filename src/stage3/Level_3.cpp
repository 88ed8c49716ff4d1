#include "stage3/Level_3.h"

#include "core/RoundContext.h"
#include "core/SoundController.h"
#include "platform/math/Math.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"
#include "platform/services/Haptics.h"
#include "stage3/RockPart.h"

namespace rs {

namespace {
// The gem sits here; the pick always points at it.
constexpr Vec3 kGemCentre{0.12f, 1.04f, -7.689f};
constexpr int kChipsPerBreak = 8;
constexpr int kFreeAtOrBelow = 9;
}  // namespace

void Level_3::onCreate() {
    if (!claimInstance(*this)) return;
}

void Level_3::onStart() {
    Physics& physics = world().physics();
    physics.ignoreLayerCollision(0, 8, false);
    physics.ignoreLayerCollision(8, 8, true);

    Transform& striker = Pencil->child(0);
    striker.gameObject().getComponent<MeshRenderer>()->setEnabled(!mechanicType);
    striker.child(1).gameObject().getComponent<MeshRenderer>()->setEnabled(mechanicType);

    gemMatType = instanceOf<RoundContext>(world())->material() != 0 ? 4 : 3;
}

void Level_3::beginPoke() {
    mouseStartPos = input().pointerPosition();
    newIterationStated = true;
    pencilAnimBool = true;
    pencilAnimFloat = 0;
}

// Adds the current drag to the aim kept at the last release. On a screen 1000 wide, dragging 100
// to the right makes v.x 20 and lowers the y angle by 20 degrees, stopping at -60.
Vec3 Level_3::aimFromDrag() const {
    return {clamp(pencilStartPos.x + v.y, -90.0f, 90.0f), clamp(pencilStartPos.y - v.x, -60.0f, 60.0f), 0.0f};
}

void Level_3::onUpdate() {
    const float dt = time().deltaTime();
    MyObject->rotate({0, 25.0f * dt, 0});
    Pencil->lookAt(kGemCentre, Vec3::up());

    const Input& in = input();
    if (in.pointerDown()) beginPoke();
    if (in.pointerHeld()) {
        if (!newIterationStated) beginPoke();
        // A drag across the whole screen width turns the pick by 200 degrees.
        v = (in.pointerPosition() - mouseStartPos) / (0.005f * static_cast<float>(world().screen().width));
        Pencil->parent()->setLocalEulerAngles(aimFromDrag());
    }
    // A cancelled touch ends the jabbing as a release does; it never struck anything.
    if (in.pointerUp() || in.pointerCancelled()) {
        newIterationStated = false;
        pencilAnimBool1 = true;
        pencilAnimFloat1 = 0;
        // The retract starts from the depth of the object carrying this controller.
        pencilAnimFloat2 = transform().localPosition().z;
        pencilStartPos = aimFromDrag();
    }

    if (!pencilAnimBool) return;
    Transform& striker = Pencil->child(0);
    if (pencilAnimFloat < 0.2f) {
        pencilAnimFloat += 4.0f * dt;
        striker.setLocalPosition({0, 0, -0.18f - 0.9f * pencilAnimFloat});
    } else if (pencilAnimFloat < 1.0f && !pencilAnimBool1) {
        pencilAnimFloat += 8.0f * dt;
        striker.setLocalPosition({0, 0, -0.36f + 0.9f * (pencilAnimFloat - 0.2f)});
    } else if (pencilAnimFloat1 < 0.2f) {
        pencilAnimFloat1 += 4.0f * dt;
        striker.setLocalPosition({0, 0, lerp(pencilAnimFloat2, -0.18f, pencilAnimFloat1 / 0.2f)});
    } else {
        if (canVibrate)
            world().haptics().heavy();
        else
            world().haptics().light();
        endOfPoke();
        pencilAnimFloat = 0;
        pencilAnimBool1 = false;
        pencilAnimBool = in.pointerHeld();
        canVibrate = true;
    }
}

void Level_3::Triggered(Transform& t) {
    if (!t.gameObject().compareTag("rock")) return;
    canVibrate = false;
    if (pencilAnimBool1) return;

    const Vec3 tip = Pencil->child(0).child(0).position();
    // Chips of the piece that broke: in the gem's colour they read as the gem shattering.
    const MeshRenderer* piece = t.gameObject().getComponent<MeshRenderer>();
    const MaterialPtr chipMaterial = piece ? piece->sharedMaterial() : GemMaterial;
    const int count = static_cast<int>(RockPrefabs.size());
    for (int i = 0; i < kChipsPerBreak; ++i) {
        GameObject& chip = instantiate(*RockPrefabs[static_cast<size_t>(random().range(0, count))]);
        chip.transform().setPosition(tip);
        chip.getComponent<RigidBody>()->addForce(
            {random().range(-25.0f, 25.0f), random().range(70.0f, 100.0f), random().range(-25.0f, 25.0f)});
        chip.getComponent<MeshRenderer>()->setMaterial(chipMaterial);
        destroy(chip, 3.0f);
    }
    brokeThisPoke = true;
    t.gameObject().getComponent<RockPart>()->Disappear();
    if (SoundController* sound = instanceOf<SoundController>(world())) sound->PlayExtra(ExtraSound::poke);
    CheckRockIsFree();
}

void Level_3::endOfPoke() {
    const bool broke = brokeThisPoke;
    brokeThisPoke = false;
    pokesBreakingNothing = broke ? 0 : pokesBreakingNothing + 1;
    if (pokesBreakingNothing < kPokesBeforeACrack) return;
    pokesBreakingNothing = 0;
    crackNearestPiece();
}

// The pieces the pick cannot reach, or a jam of them, never hold the gem for ever.
void Level_3::crackNearestPiece() {
    Transform& shell = MyObject->child(gemMatType);
    const Vec3 tip = Pencil->child(0).child(0).position();
    RockPart* nearest = nullptr;
    float nearestDistance = 0;
    for (int i = 0; i < shell.childCount(); ++i) {
        Transform& f = shell.child(i);
        RockPart* part = f.gameObject().getComponent<RockPart>();
        if (!part || part->done) continue;
        const float d = (f.position() - tip).lengthSquared();
        if (!nearest || d < nearestDistance) {
            nearest = part;
            nearestDistance = d;
        }
    }
    if (!nearest) return;
    nearest->Disappear();
    CheckRockIsFree();
}

void Level_3::CheckRockIsFree() {
    Transform& shell = MyObject->child(gemMatType);
    Physics& physics = world().physics();
    for (int i = 0; i < shell.childCount(); ++i) {
        Transform& f = shell.child(i);
        const SphereCollider* c = f.gameObject().getComponent<SphereCollider>();
        // The collider's offset and radius as set: no rotation or scale applied.
        const Vec3 centre = f.position() + c->center();
        int n = 0;
        for (const Collider* o : physics.overlapping(centre, 0.5f * c->radius()))
            if (o->gameObject().compareTag("rock")) ++n;
        if (n <= 3) f.gameObject().getComponent<RockPart>()->Disappear();
    }

    int remaining = 0;
    for (const Transform* f : shell.children())
        if (!f->gameObject().getComponent<RockPart>()->done) ++remaining;
    if (remaining <= kFreeAtOrBelow) {
        for (const Transform* f : shell.children()) f->gameObject().getComponent<RockPart>()->Disappear();
        instanceOf<RoundContext>(world())->nextLevel = true;
    }
}

void Level_3::SelectLevel(int num) { world().loadScene(num); }

}  // namespace rs

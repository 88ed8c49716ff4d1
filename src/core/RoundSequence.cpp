// The round sequence: the one routine that spans a round, from the first
// strike to the scene reload. Every timed phase counts scaled time and every
// blend ends on its target.
#include "core/GameController.h"
#include "core/SaveController.h"
#include "core/SoundController.h"
#include "platform/audio/AudioSource.h"
#include "platform/fx/Animator.h"
#include "platform/math/Math.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/scene/World.h"
#include "platform/services/Analytics.h"
#include "stage1/Level_1.h"
#include "stage2/Level_2.h"
#include "stage3/Level_3.h"
#include "stage4/Level_4.h"
#include "stage4/RubyDrag.h"

namespace rs {

namespace {

void showOnly(std::vector<Ref<GameObject>>& list, int index) {
    for (size_t i = 0; i < list.size(); ++i) list[i]->setActive(static_cast<int>(i) == index);
}

}  // namespace

Routine GameController::ManiAnim() {
    Analytics& analytics = world().analytics();
    const int level = SaveController::instance->sv.level;
    const int form = level % 3;
    const int material = level % 2;
    // Props held across waits are handles, looked at again after every wait:
    // one that has gone meanwhile is passed over.
    auto camKey = [this](int k) {
        if (Transform* cam = CamTransform.get()) {
            cam->setPosition(CamPos[k]);
            cam->setLocalEulerAngles(CamRot[k]);
        }
    };
    auto camBlend = [this](int a, int b, float u) {
        if (Transform* cam = CamTransform.get()) {
            cam->setPosition(SmoothLerp(CamPos[a], CamPos[b], u));
            cam->setLocalEulerAngles(SmoothLerp(CamRot[a], CamRot[b], u));
        }
    };
    auto setFinger = [this](int f) {
        fingerType = f;
        fingerFloat = 0;
    };
    auto showText = [this](int x) {
        tutorialText = x;
        showOnly(Tutorial_Text, x);
    };
    float t = 0;

    // 1. Round start.
    analytics.levelStarted(1);
    FormMeshRenderer1->setMesh(FormMeshes[form]);
    FormMeshRenderer2->setMesh(FormMeshes[form]);
    nextLevel = false;
    setFinger(0);
    showText(0);
    Fingers[0]->setActive(true);
    camKey(0);
    ended = false;
    co_await waitWhile([this] { return !nextLevel; });

    // 2-3. Rock smashing done.
    ended = true;
    analytics.levelComplete(1);
    co_await seconds(3);
    analytics.levelStarted(2);
    level_1_passed = true;
    const Vec3 hammerPos = Hammer->position();

    // 4. The hammer slides out along x, unclamped.
    t = 0;
    do {
        t += time().deltaTime();
        Hammer->setPosition(hammerPos + Vec3{1.5f * t, 0, 0});
        co_await nextFrame();
    } while (t < 2);
    Hammer->gameObject().setActive(false);
    if (Transform* gold = level_1->GoldParent.get())
        for (int i = 0; i < gold->childCount(); ++i) destroy(gold->child(i).gameObject());
    Form->gameObject().setActive(true);

    // 5. The cup arrives, the plate moves aside, the mould slides in.
    t = 0;
    do {
        t += time().deltaTime();
        const float u = t / 2;
        Cup->setPosition(SmoothLerp({0.074f, 0.972f, -3.002f}, {0.074f, 0.972f, -4.53f}, u));
        Transform* cam = CamTransform.get();
        if (cam && t < 1.4f) cam->setLocalEulerAngles(SmoothLerp(CamRot[0], CamRot[1], t / 1.4f));
        Cup->setLocalEulerAngles({0, lerp(180.0f, 270.0f, u), 0});
        Cup->child(1).setLocalEulerAngles({lerp(0.0f, 10.0f, u), 0, 0});
        Tarelka->setPosition(SmoothLerp({-0.921f, 1.29f, -2.37f}, {-4, 1.29f, -2.37f}, u));
        Form->setPosition({0.865f, -0.77f, smoothStep(-8, -4.025f, u)});
        if (cam) cam->setPosition(SmoothLerp(CamPos[0], CamPos[1], u));
        co_await nextFrame();
    } while (t < 2);
    Lava->setActive(false);
    Form->setPosition({0.865f, -0.77f, -4.025f});
    camKey(1);
    Cup->setPosition({0.074f, 0.972f, -4.53f});
    Cup->setLocalEulerAngles({0, 270, 0});
    Cup->child(1).setLocalEulerAngles({10, 0, 0});
    destroy(*level_1_scene);
    destroy(level_1->gameObject());

    // 6. Wait for a new touch to pour.
    setFinger(0);
    ended = false;
    Fingers[0]->setActive(true);
    showText(1);
    speedAnim = true;
    co_await waitUntil([this] { return input().anyDown(); });

    // 7. The pour.
    ended = true;
    destroy(Tarelka->gameObject());
    for (int c = 0; c < 2; ++c) {
        Animator* a = Cup->child(c).gameObject().getComponent<Animator>();
        a->setEnabled(true);
        a->stop();
        a->play();
    }
    co_await seconds(5);

    // 8. The pour is over: the mould opens on the cast ring.
    analytics.levelComplete(2);
    Fingers[0]->setActive(false);
    speedAnim = false;
    time().setTimeScale(1);
    for (int c = 0; c < 2; ++c) Cup->child(c).gameObject().getComponent<Animator>()->setEnabled(false);
    Ring->setActive(true);
    Rings[form]->gameObject().setActive(true);
    Smoke->setActive(true);

    // 9. Mould opening.
    t = 0;
    do {
        t += time().deltaTime();
        const float u = 2 * t;
        Form->child(0).setLocalEulerAngles({0, smoothStep(0, 45, u), 0});
        Form->child(1).setLocalEulerAngles({0, smoothStep(0, -45, u), 0});
        co_await nextFrame();
    } while (t < 0.5f);
    Form->child(0).setLocalEulerAngles({0, 45, 0});
    Form->child(1).setLocalEulerAngles({0, -45, 0});
    Ring->transform().child(1).gameObject().setActive(true);

    // 10. Lift-out.
    const Ref<Transform> lifted = &Ring->transform();
    t = 0;
    do {
        t += time().deltaTime();
        const float u = t / 3;
        Cup->setPosition(SmoothLerp({0.074f, 0.972f, -4.53f}, {0.074f, 0.972f, 1}, u));
        Cup->child(1).setLocalEulerAngles({smoothStep(0, 10, u), 0, 0});
        Form->setPosition({0.865f, -0.77f, smoothStep(-4.025f, 1, u)});
        if (Transform* ring = lifted.get()) {
            ring->setPosition(SmoothLerp({0.285f, -0.768f, -4.614f}, {-0.82f, -0.1f, -4.61f}, u));
            ring->setLocalEulerAngles(SmoothLerp({-180, -128.15f, 0}, {-180, -392.48f, -5.7f}, u));
            ring->child(1).setLocalPosition({0.276f, smoothStep(-10, -2.412f, u), 0});
        }
        co_await nextFrame();
    } while (t < 3);
    analytics.levelStarted(3);
    destroy(*Smoke);
    destroy(Form->gameObject());
    destroy(Cup->gameObject());
    if (Transform* ring = lifted.get()) {
        ring->child(1).setLocalPosition({0.276f, -2.412f, 0});
        ring->setPosition({-0.82f, -0.1f, -4.61f});
        ring->setLocalEulerAngles({-180, -32.48f, -5.7f});
    }

    // 11-12. Drilling.
    nextLevel = false;
    ended = false;
    level_2->gameObject().setActive(true);
    setFinger(0);
    Fingers[0]->setActive(true);
    showText(2);
    co_await waitWhile([this] { return !nextLevel; });
    level_2_ended = true;
    analytics.levelComplete(3);
    ended = true;
    co_await seconds(2);
    if (AudioSource* s = level_2->DrillSound.get()) destroy(s->gameObject());

    // 13. The gem is prepared for this round's form and material.
    Ref<Transform> spaceShip;
    const Ref<Transform> seat = &FinalRing->child(form).child(0);
    seat->setParent(nullptr);
    const Ref<Transform> gemForm = &Gem->child(form);
    level_3->MyObject->child(material + 3).gameObject().setActive(true);
    level_3->MyObject->child(0).child(form).gameObject().setActive(true);
    auto handToPolishing = [&] {
        Transform* g = gemForm.get();
        if (!g) return;
        level_4->Spaceship = g->child(material + 1);
        Gem->setParent(&level_4_scene->transform());
        level_4->Gem = *Gem;
        spaceShip = level_4->Spaceship;
    };
    if (TEST_level_3) {
        level_3_scene->setActive(true);
    } else {
        level_4_scene->setActive(true);
        handToPolishing();
        gemForm->child(0).gameObject().setActive(false);
    }
    gemForm->gameObject().getComponent<MeshRenderer>()->setMaterial(GemMaterials[material]);
    gemForm->child(material + 1).gameObject().setActive(true);

    // 14. The camera moves to the next stage.
    const int k = TEST_level_3 ? 2 : 3;
    t = 0;
    do {
        t += time().deltaTime();
        camBlend(1, k, t / 2);
        co_await nextFrame();
    } while (t < 2);
    camKey(k);
    level_3->gameObject().setActive(true);
    Ring->setActive(false);
    level_3->GemMaterial = GemMaterials[material];

    // 15. Freeing the gem, when the scene plays it.
    if (TEST_level_3) {
        nextLevel = false;
        ended = false;
        setFinger(1);
        Fingers[1]->setActive(true);
        co_await waitWhile([this] { return !nextLevel; });
        ended = true;
    }

    // 16. Hand-over to polishing.
    if (Transform* g = gemForm.get()) {
        g->child(0).gameObject().setActive(false);
        g->child(0).child(0).gameObject().setActive(false);
    }
    if (TEST_level_3) {
        handToPolishing();
        level_4->gameObject().setActive(true);
        level_4_scene->setActive(true);
    }
    nextLevel = false;
    ended = false;
    destroy(level_3->gameObject());
    const Vec3 pencilStartPos = Pencil->position();
    if (TEST_level_3) {
        t = 0;
        do {
            t += time().deltaTime();
            camBlend(2, 3, t);
            Pencil->setPosition(pencilStartPos + Vec3{0, -5 * t, 0});
            co_await nextFrame();
        } while (t < 1);
        camKey(3);
    }

    // 17-18. Polishing.
    level_4->gameObject().setActive(true);
    destroy(Pencil->gameObject());
    destroy(*level_3_scene);
    setFinger(1);
    Fingers[1]->setActive(true);
    showText(3);
    analytics.levelStarted(4);
    co_await waitWhile([this] { return !nextLevel; });
    analytics.levelComplete(4);
    ended = true;
    Gem->setParent(nullptr);
    const Ref<Transform> brush = level_4->Brush;
    brush->setParent(nullptr);
    if (AudioSource* s = level_4->PolishSound.get()) destroy(s->gameObject());
    destroy(level_4->gameObject());
    destroy(*level_4_scene);
    if (Transform* layer = spaceShip.get()) destroy(layer->gameObject());
    const Vec3 brushStartPos = brush->position();

    // 19. The gem turns once.
    t = 0;
    do {
        t += time().deltaTime();
        Gem->setLocalEulerAngles({-180, smoothStep(90, 450, t / 1.5f), 0});
        if (Transform* b = brush.get()) b->setPosition(brushStartPos + Vec3{0, -5, 0});
        co_await nextFrame();
    } while (t < 1.5f);
    if (Transform* b = brush.get()) destroy(b->gameObject());
    FinalRing->gameObject().setActive(true);
    FinalRing->child(form).gameObject().setActive(true);
    Gem->setLocalEulerAngles({-180, 90, 0});
    // Rotations blend the short way: the seat's angles may name the same
    // orientation by other numbers, and the gem must not turn over on its way.
    const Quat gemStartRot = Gem->localRotation();
    const Vec3 gemStartScale = Gem->localScale();
    const Ref<Transform> gemInner = &Gem->child(2);
    const Vec3 gemStartPos1 = gemInner->localPosition();
    const Quat gemStartRot1 = gemInner->localRotation();
    const Vec3 gemStartScale1 = gemInner->localScale();

    // 20. Seating: the ring comes forward while the gem takes its seat's pose.
    t = 0;
    do {
        t += time().deltaTime();
        const float u = t / 2;
        FinalRing->setPosition(SmoothLerp({-0.013f, -0.073f, -11}, {-0.013f, -0.073f, -7.689f}, u));
        if (const Transform* tt = seat.get()) {
            Gem->setLocalRotation(slerp(gemStartRot, tt->localRotation(), smoothStep(0, 1, u)));
            Gem->setLocalScale(SmoothLerp(gemStartScale, tt->localScale(), u));
        }
        Transform* gem2 = gemInner.get();
        if (form == 2 && gem2) {
            gem2->setLocalPosition(SmoothLerp(gemStartPos1, {0, 0, 0}, u));
            gem2->setLocalRotation(slerp(gemStartRot1, Quat::identity(), smoothStep(0, 1, u)));
            gem2->setLocalScale(SmoothLerp(gemStartScale1, {1, 1, 1}, u));
        }
        camBlend(3, 4, u);
        co_await nextFrame();
    } while (t < 2);
    if (const Transform* tt = seat.get()) {
        Gem->setLocalEulerAngles(tt->localEulerAngles());
        Gem->setLocalScale(tt->localScale());
    }
    Transform* gem2 = gemInner.get();
    if (form == 2 && gem2) {
        gem2->setLocalPosition({0, 0, 0});
        gem2->setLocalEulerAngles({0, 0, 0});
        gem2->setLocalScale({1, 1, 1});
    }
    FinalRing->setPosition({-0.013f, -0.073f, -7.689f});
    camKey(4);

    // 21-22. Setting the gem.
    Gem->gameObject().getComponent<RubyDrag>()->setEnabled(true);
    nextLevel = false;
    ended = false;
    setFinger(2);
    Fingers[2]->setActive(true);
    showText(4);
    analytics.levelStarted(5);
    co_await waitWhile([this] { return !nextLevel; });
    analytics.levelComplete(5);
    analytics.roundComplete(roundNumber(level), -1, -1);
    if (RubyDrag* drag = Gem->gameObject().getComponent<RubyDrag>()) destroy(*drag);
    ended = true;
    const Vec3 gemPos1 = Gem->position();
    const Vec3 gemPos2 = seat ? seat->position() : gemPos1;

    // 23. The gem snaps into its seat.
    t = 0;
    do {
        t += time().deltaTime();
        Gem->setPosition(SmoothLerp(gemPos1, gemPos2, 2 * t));
        co_await nextFrame();
    } while (t < 0.5f);
    SoundController::instance->PlayClip(SoundType::drag);
    Gem->setPosition(gemPos2);
    Gem->setParent(FinalRing.get());
    Pillow->gameObject().setActive(true);

    // 24. The ring rises onto the pillow.
    t = 0;
    do {
        t += time().deltaTime();
        const float u = t / 2;
        camBlend(4, 5, u);
        FinalRing->setPosition(SmoothLerp({-0.013f, -0.073f, -7.689f}, {-0.109f, 1.51f, -8.074f}, u));
        FinalRing->setLocalEulerAngles(SmoothLerp({-180, 0, 0}, {-180, -30, -85.1f}, u));
        Pillow->setPosition(SmoothLerp({0.21f, -3.89f, -7.972f}, {0.21f, 0.914f, -7.972f}, u));
        co_await nextFrame();
    } while (t < 2);
    camKey(5);
    FinalRing->setPosition({-0.109f, 1.51f, -8.074f});
    FinalRing->setLocalEulerAngles({-180, -30, -85.1f});
    Pillow->setPosition({0.21f, 0.914f, -7.972f});
    FinalRing->setParent(Pillow.get());
    Salut->setActive(true);
    SoundController::instance->PlayClip(SoundType::end);

    // 25. One full turn on the pillow.
    t = 0;
    do {
        t += time().deltaTime();
        Pillow->setLocalEulerAngles({-180, smoothStep(-11, -371, t / 3), 0});
        co_await nextFrame();
    } while (t < 3);
    Pillow->setLocalEulerAngles({-180, -11, 0});
    co_await seconds(2);

    // 26. Store the round and start the next one.
    SaveController::instance->AdvanceLevel();
    world().loadScene(0);
}

}  // namespace rs

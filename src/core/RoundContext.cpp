/*
 * Carries hints, camera view and named props from stage to stage. A camera move is armed by name
 * with beginCameraMove, driven by repeated follow calls with a growing parameter, and settled by
 * setCamera, which alone changes the current key.
 */
#include "core/RoundContext.h"

#include "core/SaveController.h"
#include "platform/math/Math.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "platform/services/Log.h"

namespace rs {

// Angles do not take the short way round: from 350 to 10, halfway is 180, not 0.
Vec3 SmoothLerp(Vec3 v1, Vec3 v2, float t) {
    return {smoothStep(v1.x, v2.x, t), smoothStep(v1.y, v2.y, t), smoothStep(v1.z, v2.z, t)};
}

// The store is made before the round: its count is this round's for every reader,
// to the round's last frame, whatever the store says once it has counted the round.
void RoundContext::onCreate() {
    if (!claimInstance(*this)) return;
    if (const SaveController* save = instanceOf<SaveController>(world())) level = save->sv.level;
}

void RoundContext::showGesture(ScreenImage::Gesture g, Vec2 reach) {
    // Acts on the finger chosen last, so setFinger comes first; with an index out of range or a
    // finger gone, nothing changes.
    if (fingerType < 0 || fingerType >= static_cast<int>(Fingers.size()) || !Fingers[fingerType]) return;
    if (ScreenImage* img = Fingers[fingerType]->getComponent<ScreenImage>()) {
        img->gesture = g;
        img->gestureReach = reach;
    }
}

void RoundContext::setFinger(int f) {
    fingerType = f;
    fingerFloat = 0;
}

void RoundContext::showText(int x) {
    tutorialText = x;
    // An index that matches no entry, such as -1, hides every line.
    for (size_t i = 0; i < Tutorial_Text.size(); ++i) Tutorial_Text[i]->setActive(static_cast<int>(i) == x);
}

const CameraKey& RoundContext::cameraKey(std::string_view name) const {
    for (const CameraKey& k : cameraKeys)
        if (k.name == name) return k;
    // An unknown name falls back to the first key, so the list must hold at least one.
    logError("round: no camera key \"" + std::string(name) + "\"");
    return cameraKeys.front();
}

// The camera is a handle looked at afresh each time: one gone meanwhile is passed over.
void RoundContext::setCamera(std::string_view key) {
    const CameraKey& k = cameraKey(key);
    // Recorded even when the camera is gone, so the next move still starts from this key.
    currentCamera_ = key;
    Transform* cam = CamTransform.get();
    if (!cam) return;
    cam->setPosition(k.position);
    cam->setLocalEulerAngles(k.rotation);
}

void RoundContext::blendCamera(std::string_view from, std::string_view to, float u) {
    const CameraKey& a = cameraKey(from);
    const CameraKey& b = cameraKey(to);
    Transform* cam = CamTransform.get();
    if (!cam) return;
    cam->setPosition(SmoothLerp(a.position, b.position, u));
    cam->setLocalEulerAngles(SmoothLerp(a.rotation, b.rotation, u));
}

void RoundContext::beginCameraMove(std::string_view from, std::string_view to) {
    // An empty target means no move: the follow calls then leave the camera where it is.
    cameraFrom_ = from;
    cameraTo_ = to;
}

void RoundContext::followCamera(float u) {
    if (!cameraTo_.empty()) blendCamera(cameraFrom_, cameraTo_, u);
}

void RoundContext::followCameraPosition(float u) {
    Transform* cam = CamTransform.get();
    if (cameraTo_.empty() || !cam) return;
    cam->setPosition(SmoothLerp(cameraKey(cameraFrom_).position, cameraKey(cameraTo_).position, u));
}

void RoundContext::followCameraRotation(float u) {
    Transform* cam = CamTransform.get();
    if (cameraTo_.empty() || !cam) return;
    cam->setLocalEulerAngles(SmoothLerp(cameraKey(cameraFrom_).rotation, cameraKey(cameraTo_).rotation, u));
}

void RoundContext::addProp(std::string name, Transform& t) {
    // A known name gets its new transform in place, so no name has two entries.
    for (Prop& p : props_)
        if (p.name == name) {
            p.transform = &t;
            return;
        }
    props_.push_back({std::move(name), &t});
}

Transform* RoundContext::prop(std::string_view name) const {
    for (const Prop& p : props_)
        if (p.name == name) return p.transform.get();
    return nullptr;
}

void RoundContext::dressGem() {
    Transform* gem = prop("Gem");
    if (!gem) return;
    // Level 5 gives form 2 and material 1: child 2 gets GemMaterials[1], and its own child 2, one
    // past the material's index, is switched on.
    Transform& gemForm = gem->child(form());
    gemForm.gameObject().getComponent<MeshRenderer>()->setMaterial(GemMaterials[material()]);
    gemForm.child(material() + 1).gameObject().setActive(true);
}

}  // namespace rs

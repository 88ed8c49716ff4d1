#include "platform/fx/Animator.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {

void Animator::onAttach() { world().animators().add(this); }
void Animator::onDetach() { world().animators().remove(this); }

void Animator::play() {
    playing_ = true;
    time_ = 0;
    sample(0);
}
void Animator::stop() { playing_ = false; }

void Animator::advance(float dt) {
    if (!playing_) return;
    time_ += dt;
    if (time_ >= clip.length) {
        if (clip.loop && clip.length > 0) {
            while (time_ >= clip.length) time_ -= clip.length;
        } else {
            time_ = clip.length;
            playing_ = false;
        }
    }
    sample(time_);
}

static Transform* resolve(Transform& root, const std::string& path) {
    Transform* t = &root;
    size_t start = 0;
    while (t && start < path.size()) {
        const size_t slash = path.find('/', start);
        const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        t = t->find(name);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return t;
}

void Animator::sample(float t) {
    for (const AnimationClip::Track& tr : clip.tracks) {
        if (tr.keys.empty()) continue;
        Transform* target = resolve(transform(), tr.path);
        if (!target) continue;
        Vec3 v = tr.keys.front().value;
        if (t >= tr.keys.back().time) {
            v = tr.keys.back().value;
        } else {
            for (size_t i = 0; i + 1 < tr.keys.size(); ++i) {
                const auto& a = tr.keys[i];
                const auto& b = tr.keys[i + 1];
                if (t >= a.time && t < b.time) {
                    const float u = b.time > a.time ? (t - a.time) / (b.time - a.time) : 1.0f;
                    v = tr.property == AnimationClip::Track::Property::Active ? a.value : lerp(a.value, b.value, u);
                    break;
                }
            }
        }
        switch (tr.property) {
            case AnimationClip::Track::Property::Position: target->setLocalPosition(v); break;
            case AnimationClip::Track::Property::EulerAngles: target->setLocalEulerAngles(v); break;
            case AnimationClip::Track::Property::Scale: target->setLocalScale(v); break;
            case AnimationClip::Track::Property::Active: target->gameObject().setActive(v.x >= 0.5f); break;
        }
    }
}

}  // namespace rs

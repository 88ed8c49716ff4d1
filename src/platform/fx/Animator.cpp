/*
 * Turns a clock into poses on an object and its descendants. Attaching enters the animator in the
 * world's list and detaching takes it out. advance() moves the time, wraps or ends it, and hands
 * it to sample(), which finds each track's target by path and writes the value there. sample()
 * leaves the clock alone.
 */
#include "platform/fx/Animator.h"

#include <string_view>

#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {

void Animator::onAttach() { world().animators().add(this); }
void Animator::onDetach() { world().animators().remove(this); }

void Animator::play() {
    playing_ = true;
    begun_ = true;
    time_ = 0;
    sample(0);
}
void Animator::stop() {
    playing_ = false;
    // Counts as begun, so playOnStart cannot start it on a later advance().
    begun_ = true;
}

void Animator::advance(float dt) {
    if (!begun_ && playOnStart) {
        play();
        return;  // its first frame shows the pose at time 0
    }
    if (!playing_) return;
    time_ += dt;
    if (time_ >= clip.length) {
        // A looping clip of length 2 at time 5 wraps to 1. Length 0 must take the other branch:
        // subtracting it would never end.
        if (clip.loop && clip.length > 0) {
            while (time_ >= clip.length) time_ -= clip.length;
        } else {
            time_ = clip.length;
            playing_ = false;
        }
    }
    sample(time_);
}

// Walks the path every sample (no cached pointers that could dangle); string
// views keep it free of allocation.
static Transform* resolve(Transform& root, std::string_view path) {
    Transform* t = &root;
    while (t && !path.empty()) {
        const size_t slash = path.find('/');
        t = t->find(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return t;
}

void Animator::sample(float t) {
    for (const AnimationClip::Track& tr : clip.tracks) {
        if (tr.keys.empty()) continue;
        Transform* target = resolve(transform(), tr.path);
        if (!target) continue;
        // Stands when t lies before the first key, as no interval below matches.
        Vec3 v = tr.keys.front().value;
        if (t >= tr.keys.back().time) {
            v = tr.keys.back().value;
        } else {
            for (size_t i = 0; i + 1 < tr.keys.size(); ++i) {
                const auto& a = tr.keys[i];
                const auto& b = tr.keys[i + 1];
                if (t >= a.time && t < b.time) {
                    // Keys at 1 and 3 with t = 1.5 give u = 0.25; Active ignores u and holds the
                    // earlier key's value.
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

#pragma once
#include <string>
#include <vector>

#include "platform/math/Vec3.h"
#include "platform/scene/Component.h"

namespace rs {

// Keyframe tracks for an object and its descendants.
struct AnimationClip {
    struct Key {
        float time;
        Vec3 value;
    };
    struct Track {
        std::string path;  // child names from the animated object, '/'-separated; "" = itself
        enum class Property { Position, EulerAngles, Scale, Active } property;
        std::vector<Key> keys;  // Active: value.x >= 0.5 means shown
    };
    float length = 1;
    bool loop = false;
    std::vector<Track> tracks;
};

// Plays one clip. Disabled, it keeps its last pose.
class Animator final : public Component {
public:
    AnimationClip clip;
    bool playOnStart = false;  // plays from the start on its first active, enabled frame

    void play();  // from the start
    void stop();  // halts where it is; enabling again does not resume it, play() does
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }
    // Advanced once per frame by the world's effects step while enabled.
    void advance(float dt);
    // Applies the pose at time t.
    void sample(float t);

protected:
    void onAttach() override;
    void onDetach() override;

private:
    bool playing_ = false;
    bool begun_ = false;
    float time_ = 0;
};

}  // namespace rs

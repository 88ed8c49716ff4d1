#pragma once

namespace rs {

// The crucible's fill: every landed gold piece raises the target, and the
// shown level eases linearly to it over half a second, starting each ease
// from the level shown at the moment of the landing.
class Crucible {
public:
    static constexpr float kEaseSeconds = 0.5f;

    // One gold piece has landed and adds `goldValue` to the fill (clamped to 1).
    void land(float goldValue);

    // Advances the ease by `dt`. False until the first landing: the surface
    // then keeps the scene's pose.
    bool advance(float dt, float& shownLevel);

    // The gold surface grows from nothing over the first fifth of the fill.
    static float surfaceScaleFor(float shownLevel) { return shownLevel < 0.2f ? shownLevel / 0.2f : 1.0f; }

    float fillTarget() const { return fillTarget_; }

private:
    float fillTarget_ = 0;   // the sum of the gold landed, at most 1
    float sinceLanding = 0;  // seconds since the last landing, up to the ease's length
    bool filling = false;    // set by the first landing, never cleared
    float easeFrom = 0;      // the level shown at the last landing
};

}  // namespace rs

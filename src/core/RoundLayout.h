#pragma once
// Where the round's props stand and go, in world units and degrees: written
// once, read by the scene builders that place the props and by the stages
// that move them.
#include "platform/math/Vec3.h"

namespace rs::layout {

// A straight blend from one value to another.
struct Path {
    Vec3 from;
    Vec3 to;
};

// The cup arrives, turns and tilts to pour, and leaves with the mould.
inline constexpr Path kCupArrival{{0.074f, 0.972f, -3.002f}, {0.074f, 0.972f, -4.53f}};
inline constexpr Path kCupDeparture{{0.074f, 0.972f, -4.53f}, {0.074f, 0.972f, 1}};
inline constexpr float kCupTurnFrom = 180, kCupTurnTo = 270;  // y
inline constexpr float kCupTilt = 10;                         // x of its tilting part
// The cup is the crucible lifted: where it stands over the crucible's base.
inline constexpr Vec3 kCupOverCrucible{0, 0.35f, 0};
// The camera turns to the pour faster than it travels there.
inline constexpr float kPourCameraTurnSeconds = 1.4f;

// The plate with the gem moves aside for the cup.
inline constexpr Path kPlateAside{{-0.921f, 1.29f, -2.37f}, {-4, 1.29f, -2.37f}};

// The mould slides in along z, opens its halves, and slides out.
inline constexpr float kMouldX = 0.865f, kMouldY = -0.77f;
inline constexpr float kMouldFarZ = -8, kMouldPourZ = -4.025f, kMouldAwayZ = 1;
inline constexpr float kMouldHalfOpen = 45;  // y of each half, opposite signs

// The cast ring is lifted out, turning, while its band rises into place.
inline constexpr Path kCastRingLift{{0.285f, -0.768f, -4.614f}, {-0.82f, -0.1f, -4.61f}};
inline constexpr Path kCastRingTurn{{-180, -128.15f, 0}, {-180, -392.48f, -5.7f}};
inline constexpr Vec3 kCastRingTurnEnd{-180, -32.48f, -5.7f};  // the same orientation as kCastRingTurn.to
inline constexpr float kCastBandX = 0.276f, kCastBandFromY = -10, kCastBandToY = -2.412f;

// The hammer leaves along x, the pick downwards, the brush drops away.
inline constexpr float kHammerExitSpeed = 1.5f;
inline constexpr float kPickExitSpeed = 5;
inline constexpr float kBrushDrop = 5;

// The polished gem turns once, upside down.
inline constexpr float kGemTurnFrom = 90, kGemTurnTo = 450;

// The finished ring comes forward for the gem, then rises onto the pillow.
inline constexpr Path kFinalRingForward{{-0.013f, -0.073f, -11}, {-0.013f, -0.073f, -7.689f}};
inline constexpr Path kFinalRingRise{{-0.013f, -0.073f, -7.689f}, {-0.109f, 1.51f, -8.074f}};
inline constexpr Path kFinalRingTurn{{-180, 0, 0}, {-180, -30, -85.1f}};
inline constexpr Path kPillowRise{{0.21f, -3.89f, -7.972f}, {0.21f, 0.914f, -7.972f}};
// Under the fireworks the pillow turns the gem on across the player's view and
// back, never away: this far, out and back.
inline constexpr float kPillowSpinFrom = -11, kPillowSway = 40;

// The camera key of the finale's view; each stage's own is in the round's stage table.
inline constexpr const char* kFinaleCamera = "finale";

// The gem dragged below this height (over the setting) is taken; each ring
// stands so that its gem looks seated just there, not deeper.
inline constexpr float kGemTakenBelow = 0.63f;
inline constexpr float kGemSeatHeight = kGemTakenBelow - 0.01f;

}  // namespace rs::layout

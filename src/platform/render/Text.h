#pragma once
#include <string>

#include "platform/math/Color.h"
#include "platform/math/Vec2.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Component.h"

namespace rs {

// Screen-space text and images for the hints, shown while the object is active.
// Placement is in fractions of the screen: anchor (0,0) bottom-left, (1,1) top-right.
class Text final : public Component {
public:
    std::string text;
    Vec2 anchor{0.5f, 0.8f};
    float heightFraction = 0.035f;  // glyph height as a fraction of the screen height
    Color color{1, 1, 1, 1};
    Color outline{0, 0, 0, 0.7f};
    float maxWidthFraction = 0.9f;  // wraps beyond this width
};

// A screen-space image (the hint finger), drawn from a built-in shape.
// The finger's tip sits on the anchor; the circle and the arrow are centred on it.
class ScreenImage final : public Component {
public:
    enum class Shape { Finger, Circle, Arrow, Speaker, Vibration };
    Shape shape = Shape::Finger;
    Vec2 anchor{0.5f, 0.4f};
    float heightFraction = 0.12f;
    Color color{1, 1, 1, 0.95f};
    Color outline{0.1f, 0.08f, 0.06f, 0.8f};
    // Follows a world point when set (screen anchor is then an offset in pixels).
    bool followWorldPoint = false;
    Vec3 worldPoint;
    // The motion the finger shows, looped: a tap in place, a swipe, a press
    // held down, a rub back and forth, or a drag along gestureReach.
    enum class Gesture { Tap, Swipe, Hold, Rub, Drag, Poke };
    Gesture gesture = Gesture::Tap;
    Vec2 gestureReach{0, 0};  // where the finger travels, in fractions of the screen height
    bool animate = true;      // shows the gesture (the other shapes pulse)
    bool struck = false;      // crossed out: a switch that is off
};

}  // namespace rs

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
    // Where the anchor sits along each line: 0 its left end, 0.5 its middle, 1 its right end.
    float align = 0.5f;
    // One line, made smaller where it would pass maxWidthFraction (a count that may grow long).
    bool shrinkToFit = false;
};

// A screen-space image (the hint finger), drawn from a built-in shape.
// The finger's tip sits on the anchor; every other shape is centred on it.
class ScreenImage final : public Component {
public:
    // Bar: a rounded gauge filled from the left; Rings: a ring with its gem;
    // Close: a cross; Panel: a plain rectangle.
    enum class Shape { Finger, Circle, Arrow, Speaker, Vibration, Bar, Rings, Close, Panel };
    Shape shape = Shape::Finger;
    Vec2 anchor{0.5f, 0.4f};
    float heightFraction = 0.12f;
    float aspect = 1;  // width over height: bars and panels are wider than tall
    float fill = 1;    // how much of a bar is filled, 0..1
    Color fillColor{1, 0.8f, 0.3f, 1};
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

#pragma once
#include <cstdint>
#include <vector>

#include "platform/input/Input.h"

struct EmscriptenTouchEvent;
struct EmscriptenMouseEvent;

namespace rs {

// The pointer in the browser: one finger on the canvas, or the mouse.
// Touches come through html5.h and are consumed there (no emulated mouse
// events follow, so a tap counts once). Positions arrive in CSS pixels from
// the canvas' top-left and leave in drawing pixels from its bottom-left.
class WebInput final : public InputSource {
public:
    explicit WebInput(const char* canvasSelector);
    ~WebInput() override;
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;

    // The canvas as laid out this frame: its top-left in the page's CSS
    // pixels, drawing size over CSS size, and the drawing height.
    void setLayout(double cssLeft, double cssTop, float pixelsPerCssPixel, int drawingHeight);
    void poll(uint64_t frame, std::vector<PointerEvent>& out) override;
    // The page went away or turned with the pointer down: the game sees the
    // touch cancelled, not released.
    void cancelIfHeld();
    // Called at each press, inside the browser's event: what the browser lets
    // start only from a gesture (sound) starts there.
    using PressHook = void (*)(void* context);
    void setOnPress(PressHook hook, void* context) {
        onPress_ = hook;
        onPressContext_ = context;
    }

private:
    static int onTouch(int type, const EmscriptenTouchEvent* e, void* self);
    static int onMouse(int type, const EmscriptenMouseEvent* e, void* self);
    void touch(int type, const EmscriptenTouchEvent& e);
    void mouse(int type, const EmscriptenMouseEvent& e);
    Vec2 toScreen(double cssX, double cssY) const;
    void emit(PointerEvent::Type t, Vec2 p);

    const char* canvas_;
    std::vector<PointerEvent> pending_;  // in CSS pixels from the canvas' top-left until polled
    long finger_ = -1;                   // the identifier of the finger being followed
    bool mouseHeld_ = false;
    Vec2 last_;  // CSS pixels, like pending_
    double left_ = 0, top_ = 0;
    float scale_ = 1;
    int height_ = 0;
    PressHook onPress_ = nullptr;
    void* onPressContext_ = nullptr;
};

}  // namespace rs

#include "app/web/WebInput.h"

#include <emscripten/html5.h>

namespace rs {

WebInput::WebInput(const char* canvasSelector) : canvas_(canvasSelector) {
    pending_.reserve(64);
    emscripten_set_touchstart_callback(canvas_, this, true, &WebInput::onTouch);
    emscripten_set_touchmove_callback(canvas_, this, true, &WebInput::onTouch);
    emscripten_set_touchend_callback(canvas_, this, true, &WebInput::onTouch);
    emscripten_set_touchcancel_callback(canvas_, this, true, &WebInput::onTouch);
    // Move and release on the window, so a drag that leaves the canvas still ends.
    emscripten_set_mousedown_callback(canvas_, this, true, &WebInput::onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebInput::onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebInput::onMouse);
}

WebInput::~WebInput() {
    emscripten_set_touchstart_callback(canvas_, nullptr, true, nullptr);
    emscripten_set_touchmove_callback(canvas_, nullptr, true, nullptr);
    emscripten_set_touchend_callback(canvas_, nullptr, true, nullptr);
    emscripten_set_touchcancel_callback(canvas_, nullptr, true, nullptr);
    emscripten_set_mousedown_callback(canvas_, nullptr, true, nullptr);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
}

void WebInput::setLayout(double cssLeft, double cssTop, float pixelsPerCssPixel, int drawingHeight) {
    left_ = cssLeft;
    top_ = cssTop;
    scale_ = pixelsPerCssPixel;
    height_ = drawingHeight;
}

void WebInput::poll(uint64_t, std::vector<PointerEvent>& out) {
    // Placed by this frame's layout: a draw scale that changed since the
    // event arrived must not move the finger for one frame.
    for (const PointerEvent& e : pending_) out.push_back({e.type, toScreen(e.position.x, e.position.y)});
    pending_.clear();
}

void WebInput::cancelIfHeld() {
    if (finger_ < 0 && !mouseHeld_) return;
    finger_ = -1;
    mouseHeld_ = false;
    emit(PointerEvent::Type::Cancel, last_);
}

Vec2 WebInput::toScreen(double cssX, double cssY) const {
    return {static_cast<float>(cssX * scale_), static_cast<float>(height_ - cssY * scale_)};
}

void WebInput::emit(PointerEvent::Type t, Vec2 p) {
    last_ = p;
    pending_.push_back({t, p});
    if (t == PointerEvent::Type::Down && onPress_) onPress_(onPressContext_);
}

int WebInput::onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    static_cast<WebInput*>(self)->touch(type, *e);
    // Consumed: no scrolling, zooming or emulated mouse events. A cancel
    // cannot be cancelled, and the browser complains when asked to.
    return type != EMSCRIPTEN_EVENT_TOUCHCANCEL;
}

int WebInput::onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    static_cast<WebInput*>(self)->mouse(type, *e);
    return 0;  // leave the page's own mouse handling alone
}

void WebInput::touch(int type, const EmscriptenTouchEvent& e) {
    if (mouseHeld_) return;
    for (int i = 0; i < e.numTouches; ++i) {
        const EmscriptenTouchPoint& t = e.touches[i];
        if (!t.isChanged) continue;
        const Vec2 p{static_cast<float>(t.targetX), static_cast<float>(t.targetY)};
        switch (type) {
            case EMSCRIPTEN_EVENT_TOUCHSTART:
                // Further fingers are ignored while one is followed.
                if (finger_ >= 0) break;
                finger_ = t.identifier;
                emit(PointerEvent::Type::Down, p);
                break;
            case EMSCRIPTEN_EVENT_TOUCHMOVE:
                if (t.identifier == finger_) emit(PointerEvent::Type::Move, p);
                break;
            case EMSCRIPTEN_EVENT_TOUCHEND:
                if (t.identifier != finger_) break;
                finger_ = -1;
                emit(PointerEvent::Type::Up, p);
                break;
            case EMSCRIPTEN_EVENT_TOUCHCANCEL:
                // The system took the finger (the screen turned, a call, a gesture):
                // gone, not let go, so a wound-up swing does not strike.
                if (t.identifier != finger_) break;
                finger_ = -1;
                emit(PointerEvent::Type::Cancel, last_);
                break;
            default: break;
        }
    }
}

void WebInput::mouse(int type, const EmscriptenMouseEvent& e) {
    if (finger_ >= 0 || e.button != 0) return;
    // Moves and releases are taken on the window: place them by the canvas' corner.
    const Vec2 p{static_cast<float>(e.clientX - left_), static_cast<float>(e.clientY - top_)};
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (mouseHeld_) break;
            mouseHeld_ = true;
            emit(PointerEvent::Type::Down, p);
            break;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            // The native window reports the hovering mouse too; only drags matter here.
            if (mouseHeld_) emit(PointerEvent::Type::Move, p);
            break;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (!mouseHeld_) break;
            mouseHeld_ = false;
            emit(PointerEvent::Type::Up, p);
            break;
        default: break;
    }
}

}  // namespace rs

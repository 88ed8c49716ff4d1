/*
 * Turns GLFW mouse callbacks into a queue of pointer events that poll hands over once per frame.
 * The callbacks find their object through the window's user pointer, and the held flag keeps each
 * touch in order: a down, its moves, then one up or cancel.
 */
#include "app/window/WindowInput.h"

#include <GLFW/glfw3.h>

namespace rs {

WindowInput::WindowInput(GLFWwindow* window) : window_(window) {
    pending_.reserve(64);
    glfwSetWindowUserPointer(window_, this);
    glfwSetMouseButtonCallback(window_, &WindowInput::onButton);
    glfwSetCursorPosCallback(window_, &WindowInput::onCursor);
}

WindowInput::~WindowInput() {
    // The callbacks go before the pointer they read, and the window must still exist here.
    glfwSetMouseButtonCallback(window_, nullptr);
    glfwSetCursorPosCallback(window_, nullptr);
    glfwSetWindowUserPointer(window_, nullptr);
}

Vec2 WindowInput::toPixels(double x, double y) const {
    int ww = 1, wh = 1, fw = 1, fh = 1;
    glfwGetWindowSize(window_, &ww, &wh);
    glfwGetFramebufferSize(window_, &fw, &fh);
    // Window coordinates may be smaller than pixels (HiDPI); y flips to grow upward.
    const double sx = ww > 0 ? static_cast<double>(fw) / ww : 1.0;
    // With a 300 high window and 600 framebuffer rows, y = 100 becomes (300 - 100) * 2 = 400.
    const double sy = wh > 0 ? static_cast<double>(fh) / wh : 1.0;
    return {static_cast<float>(x * sx), static_cast<float>((wh - y) * sy)};
}

void WindowInput::onButton(GLFWwindow* w, int button, int action, int) {
    auto* self = static_cast<WindowInput*>(glfwGetWindowUserPointer(w));
    if (!self || button != GLFW_MOUSE_BUTTON_LEFT) return;
    double x = 0, y = 0;
    glfwGetCursorPos(w, &x, &y);
    const Vec2 p = self->toPixels(x, y);
    if (action == GLFW_PRESS && !self->held_) {
        self->held_ = true;
        self->pending_.push_back({PointerEvent::Type::Down, p});
    } else if (action == GLFW_RELEASE && self->held_) {
        self->held_ = false;
        self->pending_.push_back({PointerEvent::Type::Up, p});
    }
    self->last_ = p;
}

void WindowInput::onCursor(GLFWwindow* w, double x, double y) {
    auto* self = static_cast<WindowInput*>(glfwGetWindowUserPointer(w));
    if (!self || !self->held_) return;  // a finger has no hover
    const Vec2 p = self->toPixels(x, y);
    // Several moves within one frame: only the latest matters.
    if (!self->pending_.empty() && self->pending_.back().type == PointerEvent::Type::Move)
        self->pending_.back().position = p;
    else
        self->pending_.push_back({PointerEvent::Type::Move, p});
    self->last_ = p;
}

void WindowInput::cancelIfHeld() {
    if (!held_) return;
    // With the flag cleared, the button's later release adds no Up after the Cancel.
    held_ = false;
    // No cursor position comes with this call, so the last one seen is used.
    pending_.push_back({PointerEvent::Type::Cancel, last_});
}

void WindowInput::poll(uint64_t, std::vector<PointerEvent>& out) {
    out.insert(out.end(), pending_.begin(), pending_.end());
    // Emptied so that no event is delivered twice.
    pending_.clear();
}

}  // namespace rs

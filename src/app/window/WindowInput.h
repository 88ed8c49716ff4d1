#pragma once
#include <vector>

#include "platform/input/Input.h"

struct GLFWwindow;

namespace rs {

// The mouse as the finger: button down, drag, up, in framebuffer pixels from
// the bottom-left. Events gathered from GLFW's callbacks wait for the next frame.
class WindowInput final : public InputSource {
public:
    explicit WindowInput(GLFWwindow* window);
    ~WindowInput() override;
    WindowInput(const WindowInput&) = delete;
    WindowInput& operator=(const WindowInput&) = delete;

    void poll(uint64_t frame, std::vector<PointerEvent>& out) override;
    // The window was minimised or turned (resized) under the button: the
    // touch is cancelled, not released.
    void cancelIfHeld();
    bool held() const { return held_; }

private:
    static void onButton(GLFWwindow* w, int button, int action, int mods);
    static void onCursor(GLFWwindow* w, double x, double y);
    Vec2 toPixels(double x, double y) const;

    GLFWwindow* window_;
    std::vector<PointerEvent> pending_;
    bool held_ = false;
    Vec2 last_;
};

}  // namespace rs

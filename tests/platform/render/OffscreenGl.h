#pragma once
// A hidden OpenGL ES 3.0 context with an offscreen target of a known size and
// the real renderer: what a test needs to draw a world and read its pixels.
// Hidden windows have no reliable back buffer, hence the framebuffer object.
#include <GLFW/glfw3.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/gl/Gl.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/Screenshot.h"
#include "platform/scene/World.h"

namespace rs::test {

class OffscreenGl {
public:
    OffscreenGl() = default;
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;

    // Empty when ready, else why not: the test skips with that reason.
    // samples > 0: a multisampled target, as a browser's antialiased canvas.
    std::string open(int width, int height, int samples = 0) {
        width_ = width;
        height_ = height;
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            return "no display for GL: run under xvfb-run (./run test does)";
        if (!glfwInit()) return "GLFW cannot start on this display";
        glfwInited_ = true;
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        window_ = glfwCreateWindow(16, 16, "test", nullptr, nullptr);
        if (!window_) return "no OpenGL ES 3.0 context on this display";
        glfwMakeContextCurrent(window_);
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(2, rbo_);
        glBindRenderbuffer(GL_RENDERBUFFER, rbo_[0]);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, rbo_[1]);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo_[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rbo_[1]);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return "the offscreen framebuffer is incomplete";
        renderer_ = std::make_unique<GlRenderer>();
        return "";
    }

    ~OffscreenGl() {
        renderer_.reset();  // before its context
        if (window_) {
            glDeleteFramebuffers(1, &fbo_);
            glDeleteRenderbuffers(2, rbo_);
            glfwDestroyWindow(window_);
        }
        if (glfwInited_) glfwTerminate();
    }

    // Draws the world; its pixels are RGBA rows from the bottom.
    const std::vector<uint8_t>& draw(World& w) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        renderer_->render(w);
        pixels_ = readFramebuffer(width_, height_);
        error_ = glGetError();
        return pixels_;
    }
    GLenum error() const { return error_; }
    GLuint framebuffer() const { return fbo_; }
    GlRenderer& renderer() { return *renderer_; }

private:
    int width_ = 0, height_ = 0;
    std::unique_ptr<GlRenderer> renderer_;
    std::vector<uint8_t> pixels_;
    GLenum error_ = GL_NO_ERROR;
    GLFWwindow* window_ = nullptr;
    GLuint fbo_ = 0, rbo_[2] = {0, 0};
    bool glfwInited_ = false;
};

}  // namespace rs::test

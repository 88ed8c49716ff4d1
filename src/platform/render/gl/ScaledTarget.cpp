/*
 * Draws a frame into multisampled renderbuffers and resolves it into the canvas, or sends it
 * straight to the canvas. reserve() makes the buffers, then each frame is bracketed by begin() and
 * finish(). A nonzero fbo_ is the sign that buffers exist, and resolving_ carries begin()'s choice
 * to finish(). The viewport is left to the caller.
 */
#include "platform/render/gl/ScaledTarget.h"

#include <algorithm>

namespace rs {

ScaledTarget::ScaledTarget(int samples, GLuint canvas, GLenum canvasFormat) : canvas_(canvas), format_(canvasFormat) {
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    samples_ = std::clamp(samples, 0, static_cast<int>(most));
}

ScaledTarget::~ScaledTarget() { release(); }

// GL ignores the name 0, so this also works before anything was made. Zeroing the names makes
// begin() fall back to the canvas.
void ScaledTarget::release() {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
    fbo_ = color_ = depth_ = 0;
}

void ScaledTarget::reserve(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    // With no samples fbo_ stays 0, so every frame goes to the canvas.
    if (samples_ == 0 || (width == maxWidth_ && height == maxHeight_ && fbo_)) return;
    release();
    maxWidth_ = width;
    maxHeight_ = height;
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, format_, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // Making the buffers leaves framebuffer 0 bound, not canvas_, so begin() has to come before
    // any drawing.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ScaledTarget::begin(int width, int height, bool multisampled) {
    resolving_ = multisampled && fbo_;
    if (!resolving_) {
        glBindFramebuffer(GL_FRAMEBUFFER, canvas_);
        return;
    }
    width_ = std::clamp(width, 1, maxWidth_);
    height_ = std::clamp(height, 1, maxHeight_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // Clears ignore the viewport but obey the scissor. With 1920x1080 reserved, a 960x540 frame
    // clears just that corner.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, width_, height_);
}

void ScaledTarget::finish() {
    if (!resolving_) return;
    glDisable(GL_SCISSOR_TEST);  // it would clip the blit too
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, canvas_);
    // A multisampled source allows no scaling or shifting: both rectangles must match, which is
    // why the frame sits in the same corner of both.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The samples and depth are not needed again: a tiled GPU need not store them.
    const GLenum drawn[2] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glInvalidateFramebuffer(GL_FRAMEBUFFER, 2, drawn);
    glBindFramebuffer(GL_FRAMEBUFFER, canvas_);
}

}  // namespace rs

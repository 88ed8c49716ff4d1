#include "platform/render/gl/WarmUpDraw.h"

#include "platform/render/gl/GlRenderer.h"
#include "platform/scene/World.h"

namespace rs {
namespace {

// Small, as only the pipelines matter; a phone's shape, so the scene is laid out as on screen.
constexpr int kWidth = 90, kHeight = 195;

}  // namespace

WarmUpDraw::WarmUpDraw(GlRenderer& renderer, World& world) {
    // The formats of the page's drawing buffer (no alpha, depth, no multisampling):
    // the driver's pipelines are made for them.
    GLuint framebuffer = 0, buffers[2] = {0, 0};
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(2, buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, kWidth, kHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    const Screen screen = world.screen();
    world.screen() = {kWidth, kHeight};
    renderer.render(world);
    world.screen() = screen;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Deleted now, freed by the driver once the draw is over.
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(2, buffers);
    finished_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
}

WarmUpDraw::~WarmUpDraw() {
    if (finished_) glDeleteSync(finished_);
}

bool WarmUpDraw::done() {
    if (!finished_) return true;
    const GLenum state = glClientWaitSync(finished_, 0, 0);
    if (state == GL_TIMEOUT_EXPIRED) return false;
    glDeleteSync(finished_);
    finished_ = nullptr;
    return true;
}

}  // namespace rs

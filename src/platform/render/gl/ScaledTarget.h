#pragma once
#include "platform/render/gl/Gl.h"

namespace rs {

// Where a multisampled frame is drawn when its size follows a draw scale: a
// framebuffer made once for the largest frame, of which a frame uses the
// lower-left corner, resolved into the canvas (sized as the frame) when the
// frame is done. A step of the scale then reallocates only the canvas' own
// plain colour buffer, where a multisampled canvas would reallocate its
// samples, depth and resolve buffers too. Without multisampling a frame is
// drawn on the canvas itself (which then needs its own depth), and a frame
// may go without it while the buffers wait for the next that wants it.
class ScaledTarget {
public:
    // samples: 0 for none; more are capped at what the driver has. canvas:
    // its framebuffer (0, the default one), sized as the frame, and its colour
    // format, which a multisampled frame must share to resolve into it (a
    // WebGL canvas without alpha is GL_RGB8).
    ScaledTarget(int samples, GLuint canvas, GLenum canvasFormat);
    ~ScaledTarget();
    ScaledTarget(const ScaledTarget&) = delete;
    ScaledTarget& operator=(const ScaledTarget&) = delete;

    // The largest frame: the buffers are made again only when it changes.
    void reserve(int width, int height);
    // Binds the framebuffer a frame of width x height (at most the reserved
    // size) is drawn into; only that corner of it is cleared. multisampled
    // false: the canvas itself, at no cost of allocation either way.
    void begin(int width, int height, bool multisampled);
    // Resolves the frame into the canvas and leaves the canvas bound.
    void finish();

    int samples() const { return samples_; }

private:
    void release();

    int samples_ = 0;
    GLuint canvas_ = 0;
    GLenum format_;
    int maxWidth_ = 0, maxHeight_ = 0;
    int width_ = 0, height_ = 0;  // of the frame being drawn
    bool resolving_ = false;      // the frame being drawn is multisampled
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
};

}  // namespace rs

#pragma once
#include "platform/render/gl/Gl.h"

namespace rs {

// The pipeline state the renderer sets, remembered so that each call reaches
// GL only when it changes something. Forget() when other code may have set
// state behind its back (start of a frame).
class GlState {
public:
    enum class Blend : unsigned char { Off, Alpha, Additive, OverOpaque };

    void forget() { *this = GlState{}; }
    void depthTest(bool on) { cap(GL_DEPTH_TEST, depthTest_, on); }
    void cullFace(bool on) { cap(GL_CULL_FACE, cull_, on); }
    void depthMask(bool on);
    void blend(Blend mode);
    void frontFace(GLenum face);
    void program(GLuint id);
    void vertexArray(GLuint vao);
    // Someone else bound a vertex array (or a texture unit) meanwhile.
    void vertexArrayUnknown() { vao_ = ~0u; }

private:
    // Unknown until first set.
    enum : signed char { kUnknown = -1 };
    void cap(GLenum which, signed char& known, bool on);
    signed char depthTest_ = kUnknown, cull_ = kUnknown, blendOn_ = kUnknown, depthMask_ = kUnknown;
    signed char blendFunc_ = kUnknown;
    GLenum frontFace_ = 0;
    GLuint program_ = ~0u, vao_ = ~0u;
};

}  // namespace rs

/*
 * Each setter compares the wanted value with the last one sent, returns if they match, and
 * otherwise stores it and calls GL. The stored values hold only while this state is changed
 * through here; after a direct GL change, forget() or vertexArrayUnknown() has to come before the
 * next setter.
 */
#include "platform/render/gl/GlState.h"

namespace rs {

void GlState::cap(GLenum which, signed char& known, bool on) {
    // kUnknown is -1 and equals neither 0 nor 1, so the first call after forget() reaches GL.
    if (known == (on ? 1 : 0)) return;
    known = on ? 1 : 0;
    if (on)
        glEnable(which);
    else
        glDisable(which);
}

void GlState::depthMask(bool on) {
    if (depthMask_ == (on ? 1 : 0)) return;
    depthMask_ = on ? 1 : 0;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void GlState::blend(Blend mode) {
    cap(GL_BLEND, blendOn_, mode != Blend::Off);
    // Off leaves blendFunc_ alone, so Alpha, Off, Alpha sets the function once and only toggles
    // GL_BLEND.
    if (mode == Blend::Off || blendFunc_ == static_cast<signed char>(mode)) return;
    blendFunc_ = static_cast<signed char>(mode);
    switch (mode) {
        case Blend::Alpha:
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case Blend::Additive: glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
        // Over what is already drawn, keeping the target's alpha.
        case Blend::OverOpaque: glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE); break;
        case Blend::Off: break;
    }
}

void GlState::frontFace(GLenum face) {
    if (frontFace_ == face) return;
    frontFace_ = face;
    glFrontFace(face);
}

void GlState::program(GLuint id) {
    if (program_ == id) return;
    program_ = id;
    glUseProgram(id);
}

void GlState::vertexArray(GLuint vao) {
    if (vao_ == vao) return;
    vao_ = vao;
    glBindVertexArray(vao);
}

}  // namespace rs

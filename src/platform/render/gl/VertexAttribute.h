#pragma once
#include <cstddef>

#include "platform/render/gl/Gl.h"

namespace rs {

// Feeds attribute `index` from `components` floats found `offset` bytes into each
// `stride`-byte vertex of the bound array buffer.
inline void floatAttribute(GLuint index, GLint components, GLsizei stride, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
}

}  // namespace rs

#pragma once
#include <algorithm>
#include <cstddef>

#include "platform/render/gl/Gl.h"

namespace rs {

// Fills a dynamic buffer with bytes, growing (and orphaning) its storage when they do not fit.
inline void uploadDynamic(GLenum target, GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(target, buffer);
    if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

}  // namespace rs

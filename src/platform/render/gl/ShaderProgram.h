#pragma once
#include <string>

#include "platform/render/gl/Gl.h"

namespace rs {

// A linked GLSL ES 3.00 program; throws std::runtime_error with the log on failure.
class ShaderProgram {
public:
    ShaderProgram() = default;
    ShaderProgram(const std::string& vertexSource, const std::string& fragmentSource, const std::string& label);
    ~ShaderProgram();
    ShaderProgram(ShaderProgram&& o) noexcept : id_(o.id_) { o.id_ = 0; }
    ShaderProgram& operator=(ShaderProgram&& o) noexcept;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    GLuint id() const { return id_; }
    GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }

private:
    GLuint id_ = 0;
};

}  // namespace rs

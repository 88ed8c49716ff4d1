#pragma once
#include <string>
#include <utility>

#include "platform/render/gl/Gl.h"

namespace rs {

// A linked GLSL ES 3.00 program. Making one only asks for the compile and the
// link: a driver (a browser's above all) works on several at once until check
// waits for this one. Using it checks it first.
class ShaderProgram {
public:
    ShaderProgram() = default;
    ShaderProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string label);
    ~ShaderProgram();
    ShaderProgram(ShaderProgram&& o) noexcept
        : id_(std::exchange(o.id_, 0)),
          vertex_(std::exchange(o.vertex_, 0)),
          fragment_(std::exchange(o.fragment_, 0)),
          label_(std::move(o.label_)) {}
    ShaderProgram& operator=(ShaderProgram&& o) noexcept;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Waits for the link; throws std::runtime_error with the log on failure.
    void check();
    // Whether check would not wait: asks the driver, which must offer
    // KHR_parallel_shader_compile.
    bool compiled() const;

    GLuint id() {
        check();
        return id_;
    }
    GLint uniform(const char* name) { return glGetUniformLocation(id(), name); }

private:
    void release();

    GLuint id_ = 0;
    GLuint vertex_ = 0, fragment_ = 0;  // until checked
    std::string label_;
};

}  // namespace rs

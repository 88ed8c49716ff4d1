/*
 * Asks the driver to compile and link a shader pair without reading any result, and reports
 * failure only when check runs. Until then vertex_ and fragment_ hold the shader names. A non-zero
 * vertex_ means "not checked yet", and both check and compiled rely on it.
 */
#include "platform/render/gl/ShaderProgram.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace rs {
namespace {

GLuint startCompile(GLenum type, const std::string& src) {
    const GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    return s;
}

// The shader's log when it did not compile, or "".
std::string compileFailure(GLuint s) {
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return "";
    GLint n = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &n);
    // GL counts the terminating zero in the length, so a real log needs n above 1. The one zeroed
    // byte otherwise kept makes log.data() read as "".
    std::vector<char> log(static_cast<size_t>(n > 1 ? n : 1));
    glGetShaderInfoLog(s, n, nullptr, log.data());
    return log.data();
}

}  // namespace

// No status is read here, since asking for one would make the driver finish this program before
// the next could start.
ShaderProgram::ShaderProgram(const std::string& vs, const std::string& fs, std::string label)
    : label_(std::move(label)) {
    vertex_ = startCompile(GL_VERTEX_SHADER, vs);
    fragment_ = startCompile(GL_FRAGMENT_SHADER, fs);
    id_ = glCreateProgram();
    glAttachShader(id_, vertex_);
    glAttachShader(id_, fragment_);
    glLinkProgram(id_);
}

void ShaderProgram::check() {
    // Also zero for a default-made or moved-from program, which therefore passes without a GL
    // call.
    if (!vertex_) return;
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    std::string failure;
    if (!ok) {
        // A shader that did not compile says why better than the link does.
        if (std::string v = compileFailure(vertex_); !v.empty())
            failure = "shader " + label_ + " (vertex): " + v;
        else if (std::string f = compileFailure(fragment_); !f.empty())
            failure = "shader " + label_ + " (fragment): " + f;
        else {
            GLint n = 0;
            glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &n);
            std::vector<char> log(static_cast<size_t>(n > 1 ? n : 1));
            glGetProgramInfoLog(id_, n, nullptr, log.data());
            failure = "shader " + label_ + " (link): " + log.data();
        }
    }
    // Must follow the log reads above, which still need both shader names.
    glDeleteShader(vertex_);
    glDeleteShader(fragment_);
    vertex_ = fragment_ = 0;
    if (!ok) {
        glDeleteProgram(id_);
        // Zeroed so that release does not delete the same name again.
        id_ = 0;
        throw std::runtime_error(failure);
    }
}

bool ShaderProgram::compiled() const {
    if (!vertex_) return true;
    constexpr GLenum kCompletionStatus = 0x91B1;  // GL_COMPLETION_STATUS_KHR
    GLint done = 0;
    glGetProgramiv(id_, kCompletionStatus, &done);
    return done != 0;
}

ShaderProgram::~ShaderProgram() { release(); }

void ShaderProgram::release() {
    if (vertex_) glDeleteShader(vertex_);
    if (fragment_) glDeleteShader(fragment_);
    if (id_) glDeleteProgram(id_);
    id_ = vertex_ = fragment_ = 0;
}

ShaderProgram& ShaderProgram::operator=(ShaderProgram&& o) noexcept {
    if (this != &o) {
        // Frees the GL objects held so far, which would leak once their names are overwritten.
        release();
        id_ = std::exchange(o.id_, 0);
        vertex_ = std::exchange(o.vertex_, 0);
        fragment_ = std::exchange(o.fragment_, 0);
        label_ = std::move(o.label_);
    }
    return *this;
}

}  // namespace rs

/*
 * Compiles a vertex and a fragment shader, links them and owns the resulting program id. Any
 * failure throws with the label, the stage and the driver's log, after deleting the GL objects
 * made so far. An id of 0 means no program, which is what default construction and moving away
 * leave behind.
 */
#include "platform/render/gl/ShaderProgram.h"

#include <stdexcept>
#include <vector>

namespace rs {
namespace {

GLuint compile(GLenum type, const std::string& src, const std::string& label) {
    const GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint n = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &n);
        // The reported length can be 0, so at least one zeroed char is kept and log.data() is
        // always a terminated string.
        std::vector<char> log(static_cast<size_t>(n > 1 ? n : 1));
        glGetShaderInfoLog(s, n, nullptr, log.data());
        glDeleteShader(s);
        throw std::runtime_error("shader " + label + (type == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") + ": " +
                                 log.data());
    }
    return s;
}

}  // namespace

ShaderProgram::ShaderProgram(const std::string& vs, const std::string& fs, const std::string& label) {
    const GLuint v = compile(GL_VERTEX_SHADER, vs, label);
    GLuint f = 0;
    try {
        f = compile(GL_FRAGMENT_SHADER, fs, label);
    } catch (...) {
        // The vertex shader is a bare id with no owner, so it must be deleted by hand before the
        // error goes on.
        glDeleteShader(v);
        throw;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, v);
    glAttachShader(id_, f);
    glLinkProgram(id_);
    // Attached shaders are only marked here; GL frees them together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint n = 0;
        glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &n);
        std::vector<char> log(static_cast<size_t>(n > 1 ? n : 1));
        glGetProgramInfoLog(id_, n, nullptr, log.data());
        // The destructor does not run when a constructor throws, so the program is deleted here.
        glDeleteProgram(id_);
        id_ = 0;
        throw std::runtime_error("shader " + label + " (link): " + log.data());
    }
}

ShaderProgram::~ShaderProgram() {
    if (id_) glDeleteProgram(id_);
}

ShaderProgram& ShaderProgram::operator=(ShaderProgram&& o) noexcept {
    if (this != &o) {
        // The program held so far is deleted first, and o is zeroed below so that one id is never
        // deleted twice.
        if (id_) glDeleteProgram(id_);
        id_ = o.id_;
        o.id_ = 0;
    }
    return *this;
}

}  // namespace rs

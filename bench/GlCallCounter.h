/*
 * Defines functions with the same C names as GL entry points, so calls made in the executable land
 * here before they reach the GL library. Each wrapper looks up the real function the first time it
 * is called, raises one or two shared atomic counters, then forwards its arguments and result
 * unchanged. The counters are never reset: a caller reads the totals before and after a stretch of
 * work and subtracts. The definitions are not inline, so a second file including this one would
 * define them twice.
 */
#pragma once
// Counts the GL calls of the executable that includes it (in one file only):
// each GL entry point the renderer uses is defined here, counts, and passes
// the call on to the GL library found with dlsym.
#include <dlfcn.h>

#include <atomic>

#include "platform/render/gl/Gl.h"

namespace gl_count {
// Draws are counted here as well as in draws: one glDrawArrays and two glUniform1i add 3 to calls
// and 1 to draws. Relaxed order is enough because the totals guard no other data.
inline std::atomic<unsigned long long> calls{0};
inline std::atomic<unsigned long long> draws{0};
template <class Fn>
Fn next(const char* name) {
    // RTLD_NEXT searches the libraries loaded after the object that holds this code. A plain
    // lookup by name could find the wrapper itself, which would then call itself without end.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
}  // namespace gl_count

inline unsigned long long glCalls() { return gl_count::calls.load(std::memory_order_relaxed); }
inline unsigned long long glDraws() { return gl_count::draws.load(std::memory_order_relaxed); }

// The params and args lists carry their own parentheses, so they can be pasted straight after the
// function name and after real. The static makes the dlsym lookup happen once per entry point, and
// C++ guards that first initialisation between threads. Returning a void call from a void function
// is legal, so one macro body fits every return type.
#define RS_GL_COUNTED(ret, name, params, args, isDraw)                            \
    extern "C" GL_APICALL ret GL_APIENTRY name params {                           \
        static const auto real = gl_count::next<ret(GL_APIENTRY*) params>(#name); \
        gl_count::calls.fetch_add(1, std::memory_order_relaxed);                  \
        if (isDraw) gl_count::draws.fetch_add(1, std::memory_order_relaxed);      \
        return real args;                                                         \
    }

// An entry point that is missing from this list goes straight to the GL library and is not
// counted, so a new call in the renderer needs its line here. The signature must match the GL
// header's declaration exactly. Only the glDraw functions pass true; glClear counts as a plain
// call.
RS_GL_COUNTED(void, glActiveTexture, (GLenum a), (a), false)
RS_GL_COUNTED(void, glBindBuffer, (GLenum a, GLuint b), (a, b), false)
RS_GL_COUNTED(void, glBindBufferRange, (GLenum a, GLuint b, GLuint c, GLintptr d, GLsizeiptr e), (a, b, c, d, e), false)
RS_GL_COUNTED(void, glBindTexture, (GLenum a, GLuint b), (a, b), false)
RS_GL_COUNTED(void, glBindVertexArray, (GLuint a), (a), false)
RS_GL_COUNTED(void, glBlendFunc, (GLenum a, GLenum b), (a, b), false)
RS_GL_COUNTED(void, glBlendFuncSeparate, (GLenum a, GLenum b, GLenum c, GLenum d), (a, b, c, d), false)
RS_GL_COUNTED(void, glBufferData, (GLenum a, GLsizeiptr b, const void* c, GLenum d), (a, b, c, d), false)
RS_GL_COUNTED(void, glBufferSubData, (GLenum a, GLintptr b, GLsizeiptr c, const void* d), (a, b, c, d), false)
RS_GL_COUNTED(void, glClear, (GLbitfield a), (a), false)
RS_GL_COUNTED(void, glClearColor, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d), false)
RS_GL_COUNTED(void, glColorMask, (GLboolean a, GLboolean b, GLboolean c, GLboolean d), (a, b, c, d), false)
RS_GL_COUNTED(void, glCullFace, (GLenum a), (a), false)
RS_GL_COUNTED(void, glDeleteBuffers, (GLsizei a, const GLuint* b), (a, b), false)
RS_GL_COUNTED(void, glDeleteVertexArrays, (GLsizei a, const GLuint* b), (a, b), false)
RS_GL_COUNTED(void, glDepthFunc, (GLenum a), (a), false)
RS_GL_COUNTED(void, glDepthMask, (GLboolean a), (a), false)
RS_GL_COUNTED(void, glDisable, (GLenum a), (a), false)
RS_GL_COUNTED(void, glDrawArrays, (GLenum a, GLint b, GLsizei c), (a, b, c), true)
RS_GL_COUNTED(void, glDrawArraysInstanced, (GLenum a, GLint b, GLsizei c, GLsizei d), (a, b, c, d), true)
RS_GL_COUNTED(void, glDrawElements, (GLenum a, GLsizei b, GLenum c, const void* d), (a, b, c, d), true)
RS_GL_COUNTED(void, glDrawElementsInstanced, (GLenum a, GLsizei b, GLenum c, const void* d, GLsizei e), (a, b, c, d, e),
              true)
RS_GL_COUNTED(void, glEnable, (GLenum a), (a), false)
RS_GL_COUNTED(void, glEnableVertexAttribArray, (GLuint a), (a), false)
RS_GL_COUNTED(void, glFrontFace, (GLenum a), (a), false)
RS_GL_COUNTED(void, glGenBuffers, (GLsizei a, GLuint* b), (a, b), false)
RS_GL_COUNTED(void, glGenVertexArrays, (GLsizei a, GLuint* b), (a, b), false)
RS_GL_COUNTED(void, glTexImage2D,
              (GLenum a, GLint b, GLint c, GLsizei d, GLsizei e, GLint f, GLenum g, GLenum h, const void* i),
              (a, b, c, d, e, f, g, h, i), false)
RS_GL_COUNTED(void, glTexSubImage2D,
              (GLenum a, GLint b, GLint c, GLint d, GLsizei e, GLsizei f, GLenum g, GLenum h, const void* i),
              (a, b, c, d, e, f, g, h, i), false)
RS_GL_COUNTED(void, glUniform1f, (GLint a, GLfloat b), (a, b), false)
RS_GL_COUNTED(void, glUniform1i, (GLint a, GLint b), (a, b), false)
RS_GL_COUNTED(void, glUniform2f, (GLint a, GLfloat b, GLfloat c), (a, b, c), false)
RS_GL_COUNTED(void, glUniform3f, (GLint a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d), false)
RS_GL_COUNTED(void, glUniform4f, (GLint a, GLfloat b, GLfloat c, GLfloat d, GLfloat e), (a, b, c, d, e), false)
RS_GL_COUNTED(void, glUniform4fv, (GLint a, GLsizei b, const GLfloat* c), (a, b, c), false)
RS_GL_COUNTED(void, glUniformMatrix4fv, (GLint a, GLsizei b, GLboolean c, const GLfloat* d), (a, b, c, d), false)
RS_GL_COUNTED(void, glUseProgram, (GLuint a), (a), false)
RS_GL_COUNTED(void, glVertexAttrib4f, (GLuint a, GLfloat b, GLfloat c, GLfloat d, GLfloat e), (a, b, c, d, e), false)
RS_GL_COUNTED(void, glVertexAttribDivisor, (GLuint a, GLuint b), (a, b), false)
RS_GL_COUNTED(void, glVertexAttribPointer, (GLuint a, GLint b, GLenum c, GLboolean d, GLsizei e, const void* f),
              (a, b, c, d, e, f), false)
RS_GL_COUNTED(void, glViewport, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d), false)

#undef RS_GL_COUNTED

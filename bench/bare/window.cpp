// The least a window program does before its first frame: open a GLES 3
// window of the phone's size, clear it, swap, say so. bench_start sets the
// game's window beside it.
#include <GLES3/gl3.h>
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdio>

int main() {
    const auto launched = std::chrono::steady_clock::now();
    if (!glfwInit()) return 1;
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    GLFWwindow* w = glfwCreateWindow(390, 844, "bare", nullptr, nullptr);
    if (!w) {
        glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
        w = glfwCreateWindow(390, 844, "bare", nullptr, nullptr);
    }
    if (!w) return 1;
    glfwMakeContextCurrent(w);
    glClearColor(0.1f, 0.1f, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glfwSwapBuffers(w);
    std::printf("stats: first frame shown %.1f ms after start\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - launched).count());
    std::fflush(stdout);
    glfwDestroyWindow(w);
    glfwTerminate();
    return 0;
}

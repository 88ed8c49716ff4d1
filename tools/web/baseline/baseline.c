// The ceiling the page is measured against: an Emscripten program as big as
// the game's (padding, made by build.mjs, stands in for its code and data)
// that makes a WebGL2 context and clears it each frame, nothing more.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <GLES3/gl3.h>

#include "padding.h"

static int frames = 0;

static void frame(void) {
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (++frames == 1) EM_ASM({ Module.ringsmithFirstFrameMs = performance.now(); });
}

int main(void) {
    // Read, so that the padding stays in the program.
    volatile unsigned char keep = kPadding[frames];
    (void)keep;
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.alpha = 0;
    attrs.antialias = emscripten_get_device_pixel_ratio() < 2;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = emscripten_webgl_create_context("#canvas", &attrs);
    if (gl <= 0) return 1;
    emscripten_webgl_make_context_current(gl);
    double w = 0, h = 0;
    emscripten_get_element_css_size("#canvas", &w, &h);
    const double ratio = emscripten_get_device_pixel_ratio();
    emscripten_set_canvas_element_size("#canvas", (int)(w * ratio), (int)(h * ratio));
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}

#pragma once
#include <vector>

#include "platform/math/Color.h"
#include "platform/render/gl/Gl.h"
#include "platform/render/gl/ShaderProgram.h"
#include "platform/render/gl/TextLayout.h"

namespace rs {

class Camera;
class FontAtlas;
class ScreenImage;
class Text;

// The hints drawn over the scene: texts and the animated finger, circle and
// arrow images, in one draw of screen-space quads.
class ScreenOverlay {
public:
    // Needs a current context; the font may be null (no text then).
    explicit ScreenOverlay(const FontAtlas* font);
    ~ScreenOverlay();
    ScreenOverlay(const ScreenOverlay&) = delete;
    ScreenOverlay& operator=(const ScreenOverlay&) = delete;

    // Draws the images, then the texts; the camera places images that follow a
    // world point (null: those are skipped). Returns the triangles drawn.
    size_t draw(const std::vector<ScreenImage*>& images, const std::vector<Text*>& texts, const Camera* camera,
                float screenWidth, float screenHeight, float time);

private:
    struct Vertex {
        float x, y, u, v;
        float color[4];
        float outline[4];
        float mode;  // 0 text, 1 finger, 2 circle, 3 arrow, 4-7 switches, 8 bar, 9 rings, 10 close, 11 panel
    };
    void addImage(const ScreenImage& img, const Camera* camera, float sw, float sh, float time);
    void addText(const Text& t, float sw, float sh);
    void addBar(const ScreenImage& img, float cx, float cy, float height);
    void pushCapsule(float x0, float x1, float y0, float y1, const Color& c, const Color& outline);
    void pushQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Color& c,
                  const Color& outline, float mode);

    const FontAtlas* font_;
    ShaderProgram program_;
    GLint uScreen_ = -1, uAtlas_ = -1;
    GLuint vao_ = 0, vbo_ = 0;
    size_t capacity_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<GlyphQuad> glyphs_;
    TextLayout layout_;
};

}  // namespace rs

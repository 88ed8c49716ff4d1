/*
 * Draws images and text over the finished scene, in screen units. draw() turns every image and
 * then every text into quads in one vertex list, uploads it and issues one draw call. That works
 * because each vertex carries its colours and a mode number that tells the shader what to draw: 0
 * for glyphs, 1 to 11 for the image shapes. With depth testing off, the order in the list is the
 * order on screen, so text lies over images.
 */
#include "platform/render/gl/ScreenOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/math/Math.h"
#include "platform/render/Camera.h"
#include "platform/render/HintGesture.h"
#include "platform/render/Text.h"
#include "platform/render/gl/DynamicBuffer.h"
#include "platform/render/gl/FontAtlas.h"
#include "platform/render/gl/ShaderSources.h"
#include "platform/render/gl/VertexAttribute.h"

namespace rs {
namespace {

// The atlas seen through the metrics that text layout needs.
class AtlasMetrics final : public FontMetrics {
public:
    // Keeps a reference, so the atlas must outlive this object; addText() makes one just for the
    // layout call.
    explicit AtlasMetrics(const FontAtlas& atlas) : atlas_(atlas) {}
    Glyph glyph(uint32_t cp) const override {
        const FontAtlas::Glyph& g = atlas_.glyph(cp);
        return {g.u0, g.v0, g.u1, g.v1, g.x0, g.y0, g.x1, g.y1, g.advance};
    }
    float kerning(uint32_t a, uint32_t b) const override { return atlas_.kerning(a, b); }
    float bakedHeight() const override { return atlas_.bakedHeight(); }
    float ascent() const override { return atlas_.ascent(); }
    float lineHeight() const override { return atlas_.lineHeight(); }

private:
    const FontAtlas& atlas_;
};

}  // namespace

// The font is not owned and may be null: images still draw, and addText() does nothing.
ScreenOverlay::ScreenOverlay(const FontAtlas* font) : font_(font) {
    program_ = ShaderProgram(shaders::withHeader(shaders::kScreenVertex), shaders::withHeader(shaders::kScreenFragment),
                             "screen");
    uScreen_ = program_.uniform("uScreen");
    uAtlas_ = program_.uniform("uAtlas");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const GLsizei stride = sizeof(Vertex);
    floatAttribute(0, 2, stride, offsetof(Vertex, x));
    floatAttribute(1, 2, stride, offsetof(Vertex, u));
    floatAttribute(2, 4, stride, offsetof(Vertex, color));
    floatAttribute(3, 4, stride, offsetof(Vertex, outline));
    floatAttribute(4, 1, stride, offsetof(Vertex, mode));
    glBindVertexArray(0);
}

ScreenOverlay::~ScreenOverlay() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
}

// Two triangles, a-b-d and a-d-e, share the diagonal from (x0, y0) to (x1, y1). There is no index
// buffer, so a quad costs six vertices.
void ScreenOverlay::pushQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                             const Color& c, const Color& o, float mode) {
    const Vertex a{x0, y0, u0, v0, {c.r, c.g, c.b, c.a}, {o.r, o.g, o.b, o.a}, mode};
    Vertex b = a, d = a, e = a;
    b.x = x1;
    b.u = u1;
    d.x = x1;
    d.y = y1;
    d.u = u1;
    d.v = v1;
    e.y = y1;
    e.v = v1;
    // Clockwise or not does not matter here: culling is off for the overlay.
    vertices_.push_back(a);
    vertices_.push_back(b);
    vertices_.push_back(d);
    vertices_.push_back(a);
    vertices_.push_back(d);
    vertices_.push_back(e);
}

void ScreenOverlay::addText(const Text& t, float sw, float sh) {
    if (!font_ || t.text.empty()) return;
    glyphs_.clear();
    layout_.layout(t, sw, sh, AtlasMetrics(*font_), glyphs_);
    for (const GlyphQuad& q : glyphs_) pushQuad(q.x0, q.y0, q.x1, q.y1, q.u0, q.v0, q.u1, q.v1, t.color, t.outline, 0);
}

void ScreenOverlay::addImage(const ScreenImage& img, const Camera* camera, float sw, float sh, float time) {
    // Sizes follow the screen's height alone: a fraction of 0.1 on a height of 720 gives 72,
    // whatever the width.
    float size = img.heightFraction * sh;
    float ax = img.anchor.x * sw, ay = img.anchor.y * sh;
    if (img.followWorldPoint) {
        if (!camera) return;
        const Vec3 p = camera->worldToScreenPoint(img.worldPoint);
        if (p.z <= 0) return;  // behind the camera
        // For an image that follows a world point the anchor is an offset in screen units, no
        // longer a fraction of the screen.
        ax = p.x + img.anchor.x;
        ay = p.y + img.anchor.y;
    }
    float mode = 1;  // which drawing the screen shader makes
    switch (img.shape) {
        case ScreenImage::Shape::Finger: mode = 1; break;
        case ScreenImage::Shape::Circle: mode = 2; break;
        case ScreenImage::Shape::Arrow: mode = 3; break;
        // A struck image picks another mode, two above the plain one.
        case ScreenImage::Shape::Speaker: mode = img.struck ? 6 : 4; break;
        case ScreenImage::Shape::Vibration: mode = img.struck ? 7 : 5; break;
        // Bars and panels push their own quads and return, as they are not square; neither is
        // animated here.
        case ScreenImage::Shape::Bar: addBar(img, ax, ay, size); return;
        case ScreenImage::Shape::Rings: mode = 9; break;
        case ScreenImage::Shape::Close: mode = 10; break;
        case ScreenImage::Shape::Panel: {
            const float w = size * img.aspect;
            pushQuad(ax - w * 0.5f, ay - size * 0.5f, ax + w * 0.5f, ay + size * 0.5f, 0, 0, 1, 1, img.color,
                     img.outline, 11);
            return;
        }
    }
    // The finger is placed by its tip, every other shape by its centre.
    const bool finger = mode == 1;
    // The tip's place within the square: a finger of size 100 starts 46 before the anchor in x and
    // 94 before it in y.
    const float tipX = finger ? 0.46f : 0.5f, tipY = finger ? 0.94f : 0.5f;
    if (img.animate) {
        // The finger shows its gesture, lifted a little off the glass between
        // presses; the other shapes pulse.
        if (mode == 1) {
            const GesturePose pose = gesturePose(img.gesture, img.gestureReach, time);
            ax += pose.offset.x * sh;
            // The gesture's offset is in screen heights. The lift is 8% of the size at press 0 and
            // shrinks to nothing at press 1, when the tip meets the point.
            ay += pose.offset.y * sh - size * 0.08f * (1.0f - pose.press);
        } else if (mode < 4) {
            // Just modes 2 and 3 get here; higher modes keep their size. It swings between 0.92
            // and 1.08 times, and since the corner is worked out afterwards the shape stays
            // centred.
            size *= 1.0f + 0.08f * std::sin(time * 5.0f);
        }
    }
    const float x0 = ax - tipX * size, y0 = ay - tipY * size;
    pushQuad(x0, y0, x0 + size, y0 + size, 0, 0, 1, 1, img.color, img.outline, mode);
}

// A capsule from x0 to x1: two round ends and a straight middle, whose
// texture coordinates keep the ends round however long the bar is.
void ScreenOverlay::pushCapsule(float x0, float x1, float y0, float y1, const Color& c, const Color& o) {
    const float h = y1 - y0;
    // This also keeps the division by h below from meeting zero.
    if (x1 - x0 <= 0 || h <= 0) return;
    const float cap = std::min(0.5f * h, 0.5f * (x1 - x0));
    // With h 20 and a length of at least 20, cap is 10 and u is 0, a full half circle. At a length
    // of 10, cap is 5 and u is 0.25, so the ends keep their curve but lose their outer part.
    const float u = 0.5f - cap / h;  // where a shortened end begins
    pushQuad(x0, y0, x0 + cap, y1, u, 0, 0.5f, 1, c, o, 8);
    // The middle holds u at 0.5, the centre of the drawing, so it stretches without distortion.
    if (x1 - x0 > 2 * cap) pushQuad(x0 + cap, y0, x1 - cap, y1, 0.5f, 0, 0.5f, 1, c, o, 8);
    // Here u runs back from 0.5, mirroring the first end.
    pushQuad(x1 - cap, y0, x1, y1, 0.5f, 0, u, 1, c, o, 8);
}

// The track in the image's colour, then the filled part in its fill colour, inset.
void ScreenOverlay::addBar(const ScreenImage& img, float cx, float cy, float height) {
    const float w = height * img.aspect;
    const float x0 = cx - 0.5f * w, y0 = cy - 0.5f * height;
    pushCapsule(x0, x0 + w, y0, y0 + height, img.color, img.outline);
    const float inset = 0.2f * height;
    // A bar of height 20 and aspect 5 is 100 wide with an inset of 4, so a fill of 0.5 gives 46 of
    // the 92 available. A fill of half a unit or less is not drawn.
    const float fillW = (w - 2 * inset) * clamp01(img.fill);
    if (fillW > 0.5f)
        pushCapsule(x0 + inset, x0 + inset + fillW, y0 + inset, y0 + height - inset, img.fillColor, Color{0, 0, 0, 0});
}

size_t ScreenOverlay::draw(const std::vector<ScreenImage*>& images, const std::vector<Text*>& texts,
                           const Camera* camera, float sw, float sh, float time) {
    vertices_.clear();
    for (ScreenImage* im : images) addImage(*im, camera, sw, sh, time);
    for (Text* t : texts) addText(*t, sw, sh);
    // Returns before touching any GL state; otherwise the result is the number of triangles.
    if (vertices_.empty()) return 0;
    uploadDynamic(GL_ARRAY_BUFFER, vbo_, capacity_, vertices_.data(), vertices_.size() * sizeof(Vertex));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own source factor so that an opaque target stays opaque: 0.5 over 1 gives 0.5
    // + 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_.id());
    glUniform2f(uScreen_, sw, sh);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, font_ ? font_->texture() : 0);
    glUniform1i(uAtlas_, 0);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    // Blending and depth testing are put back, but culling stays off and the program and vertex
    // array stay bound. These calls bypass GlState, so its memory is stale until forget().
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    return vertices_.size() / 3;
}

}  // namespace rs

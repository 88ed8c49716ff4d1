#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Mat4.h"
#include "platform/math/Vec2.h"
#include "platform/render/Material.h"
#include "platform/render/gl/FontAtlas.h"
#include "platform/render/gl/Gl.h"
#include "platform/render/gl/ShaderProgram.h"

namespace rs {

class Camera;
class GameObject;
class Light;
class Mesh;
class MeshRenderer;
class ParticleEmitter;
class ScreenImage;
class SpriteRenderer;
class Text;
class World;

struct RenderStats {
    int drawCalls = 0;
    uint64_t triangles = 0;
};

// The forward renderer on OpenGL ES 3.0 / WebGL2. Needs a current context;
// compiles every shader and bakes the font in its constructor.
class GlRenderer {
public:
    // Throws std::runtime_error when a shader fails to build.
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Draws the world's active scene into the bound framebuffer, sized world.screen().
    void render(World& world);
    const RenderStats& stats() const { return stats_; }
    size_t cachedMeshes() const { return meshes_.size(); }
    bool hasFont() const { return font_ != nullptr; }

private:
    struct GpuMesh {
        std::weak_ptr<Mesh> source;
        uint32_t version = 0;
        GLuint vao = 0, vbo = 0, ibo = 0;
        std::vector<std::pair<uint32_t, uint32_t>> submeshes;  // first index, count
    };
    struct SurfaceItem {
        GpuMesh* mesh;
        uint32_t submesh;
        const Material* material;
        Mat4 model;
        float depth;
        bool mirrored;
    };
    struct BillboardItem {
        Mat4 model;  // local-space particles; identity otherwise
        float depth;
        uint32_t first, count;
        int shape;
        bool additive;
    };
    struct Instance {
        float model[16];
        float normal[9];
    };
    struct Billboard {
        float center[3];
        float size[2];
        float color[4];
    };
    struct ScreenVertex {
        float x, y, u, v;
        float color[4];
        float outline[4];
        float mode;
    };
    struct SurfaceUniforms {
        GLint viewProj, color, emission, smooth, lightDir, lightColor, sky, ground, camPos, time;
    };
    struct Line {
        size_t begin, end;
        float width;
    };

    void collect(GameObject& obj);
    GpuMesh* gpuMesh(const std::shared_ptr<Mesh>& mesh);
    void pruneMeshes();
    void drawScene(float time);
    void drawScreen(float sw, float sh, float time);
    void drawBackdrop(int mode);  // 0 the gradient, 1 the vignette
    void pushInstance(const Mat4& m);
    void lightUniforms(const SurfaceUniforms& u, float time);
    void drawSurface(const SurfaceItem& it, uint32_t firstInstance, uint32_t count, float time);
    void drawBillboards(const BillboardItem& b);
    void addText(const Text& t, float sw, float sh);
    float measure(std::string_view s, size_t begin, size_t end, float k) const;
    void addImage(const ScreenImage& img, float sw, float sh, float time);
    void pushQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Color& c,
                  const Color& outline, float mode);
    void setupInstanceAttribs(size_t byteOffset);

    ShaderProgram surface_[6];
    SurfaceUniforms su_[6]{};
    ShaderProgram billboard_;
    GLint bbViewProj_ = -1, bbModel_ = -1, bbRight_ = -1, bbUp_ = -1, bbShape_ = -1, bbAdditive_ = -1;
    ShaderProgram backdrop_;
    GLint bdMode_ = -1, bdTop_ = -1, bdBottom_ = -1, bdStrength_ = -1;
    GLuint backdropVao_ = 0;
    ShaderProgram screen_;
    GLint scScreen_ = -1, scAtlas_ = -1;
    std::unique_ptr<FontAtlas> font_;

    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    GLuint instanceVbo_ = 0;
    size_t instanceCapacity_ = 0;
    GLuint quadVao_ = 0, quadVbo_ = 0, billboardVbo_ = 0;
    size_t billboardCapacity_ = 0;
    GLuint screenVao_ = 0, screenVbo_ = 0;
    size_t screenCapacity_ = 0;

    // Per-frame lists, kept between frames so steady state allocates nothing.
    World* world_ = nullptr;
    Camera* camera_ = nullptr;
    Light* light_ = nullptr;
    std::vector<MeshRenderer*> meshRenderers_;
    std::vector<SpriteRenderer*> sprites_;
    std::vector<ParticleEmitter*> emitters_;
    std::vector<Text*> texts_;
    std::vector<ScreenImage*> images_;
    std::vector<SurfaceItem> opaque_, transparent_;
    std::vector<BillboardItem> billboards_;
    std::vector<Instance> instances_;
    std::vector<Billboard> billboardData_;
    std::vector<ScreenVertex> screenVerts_;
    std::vector<std::pair<float, int32_t>> order_;
    std::vector<Line> lines_;
    GLuint currentProgram_ = 0;

    Mat4 viewProj_;
    Vec3 camPos_, camForward_, camRight_, camUp_;
    RenderStats stats_;
    uint64_t framesSincePrune_ = 0;
};

}  // namespace rs

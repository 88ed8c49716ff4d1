#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Mat4.h"
#include "platform/render/Material.h"
#include "platform/render/gl/FontAtlas.h"
#include "platform/render/gl/Gl.h"
#include "platform/render/gl/GlState.h"
#include "platform/render/gl/MergedBatch.h"
#include "platform/render/gl/MeshCache.h"
#include "platform/render/gl/ScreenOverlay.h"
#include "platform/render/gl/ShaderProgram.h"

namespace rs {

class BlobShadow;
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
// its constructor asks for every shader, prepareStep waits for them and
// makes the font a piece at a time (the first render() does what is left).
// A frame: opaque surfaces in instanced runs (one draw each, the instances'
// matrices and materials read from one texture uploaded per frame; small
// meshes seen once merged into one draw per shader), near to far so that
// hidden pixels are not shaded, the backdrop only where they left the far
// plane, transparent surfaces back to front, then every billboard in one draw
// per blend mode, then the screen overlay. The props' blob shadows lie on the tables in one draw after
// the opaque surfaces. GL state is set only where it changes.
class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    enum class Preparing {
        Ready,    // nothing left: the next frame draws with no shader to wait for
        More,     // a piece was done; more are left
        Waiting,  // the driver is still compiling (parallel compile): try again next frame
    };
    // Takes the next piece of the start: waits for one shader (only once the
    // driver says it is compiled, where it can say), looks up the uniforms,
    // makes the font. Throws std::runtime_error when a shader fails to build.
    Preparing prepareStep();
    // All of it, waiting for the driver where needed.
    void prepare();

    // Draws the world's active scene into the bound framebuffer, sized world.screen().
    void render(World& world);
    const RenderStats& stats() const { return stats_; }
    size_t cachedMeshes() const { return meshes_.size(); }
    bool hasFont() {
        prepare();
        return font_ != nullptr;
    }

private:
    struct SurfaceItem {
        MeshCache::Entry* mesh;
        const Mesh* source;
        uint32_t submesh;
        const Material* material;
        Mat4 model;
        float depth;
        bool mirrored;
    };
    // An opaque draw: an instanced run of opaque_ or a merged batch.
    struct OpaqueDraw {
        float depth;  // of its nearest surface
        uint32_t first, count;
        int merged;  // the batch's index; -1 for a run
        uint32_t firstInstance;
    };
    struct BillboardItem {
        Mat4 model;  // local-space particles; identity otherwise
        float depth;
        uint32_t first, count;  // into the collected billboards
        int shape;
        bool additive;
        bool local;
    };
    // kInstanceTexels RGBA32F texels: the model matrix's columns, the normal
    // matrix's (smoothness in the first's w), colour, emission.
    struct Instance {
        float model[16];
        float normal[12];
        float color[4];
        float emission[4];
    };
    struct Billboard {
        float center[3];
        float size[2];
        float color[4];
        float shape;
    };
    // The billboards of one blend mode: drawn from their own buffer in one draw.
    struct BillboardBatch {
        GLuint vao = 0, vbo = 0;
        size_t capacity = 0;
        std::vector<Billboard> data;
    };
    struct SurfaceUniforms {
        GLint viewProj, lightDir, lightColor, sky, ground, camPos, time, instances, instanceBase;
    };
    static constexpr int kInstancesPerRow = 112;  // as the surface vertex shader reads them
    static constexpr int kInstanceTexels = 9;

    // Surfaces drawn in one instanced run sort next to each other.
    static bool runOrder(const SurfaceItem& a, const SurfaceItem& b);
    // The end of the run of items drawn in one draw with items[first].
    static size_t runEnd(const std::vector<SurfaceItem>& items, size_t first);
    void collect(GameObject& obj);
    void drawScene(float time);
    void drawScreen(float sw, float sh, float time);
    void drawBackdrop(int mode);  // 0 the gradient, 1 the vignette
    void pushInstance(const Mat4& m, const Material& material);
    void uploadInstances();
    void collectBillboards();
    void lightUniforms(const SurfaceUniforms& u, float time);
    void useSurfaceProgram(ShaderKind kind, float time);
    void drawSurface(const SurfaceItem& it, uint32_t firstInstance, uint32_t count, float time);
    struct MergedSlot {
        std::unique_ptr<MergedBatch> batch;
        std::vector<uint32_t> items;  // into opaque_, in the batch's order
        float depth;                  // of its nearest surface
    };
    // This frame's merged batch for the shader, begun when there is none yet.
    MergedSlot& mergedBatchFor(ShaderKind kind);
    void drawMerged(MergedBatch& batch, uint32_t firstInstance, float time);
    void drawBillboards(const BillboardBatch& batch, bool additive);
    Vec3 lightDirection() const;  // the way the light travels
    // Each blob shadow as a flat disc on the highest shadow-taking top under it.
    void collectShadows();

    // The programs in the order prepareStep waits for them.
    ShaderProgram* program(int i) { return i < 6 ? &surface_[i] : i == 6 ? &billboard_ : &backdrop_; }
    static constexpr int kPrograms = 8;
    void lookUpUniforms();
    void makeFont();

    int prepared_ = 0;              // pieces done: the programs, the uniforms, the font
    bool parallelCompile_ = false;  // the driver says when a program is compiled
    ShaderProgram surface_[6];
    SurfaceUniforms su_[6]{};
    bool frameUniformsSet_[6]{};  // per program, this frame
    ShaderProgram billboard_;
    GLint bbViewProj_ = -1, bbRight_ = -1, bbUp_ = -1, bbAdditive_ = -1;
    ShaderProgram backdrop_;
    GLint bdMode_ = -1, bdTop_ = -1, bdBottom_ = -1, bdStrength_ = -1;
    GLuint backdropVao_ = 0;
    std::unique_ptr<FontAtlas> font_;
    std::unique_ptr<ScreenOverlay> overlay_;

    MeshCache meshes_;
    GlState state_;
    GLuint instanceTexture_ = 0;
    int instanceRows_ = 0;            // allocated height of the instance texture
    std::vector<MergedSlot> merged_;  // the first mergedInUse_ are this frame's
    size_t mergedInUse_ = 0;
    GLuint quadVbo_ = 0;
    BillboardBatch billboardBatches_[2];  // alpha-blended back to front, additive
    BillboardBatch shadowBatch_;          // drawn flat on the tables, before anything see-through
    bool billboardUniformsSet_ = false;   // this frame

    // Per-frame lists, kept between frames so steady state allocates nothing.
    World* world_ = nullptr;
    Camera* camera_ = nullptr;
    Light* light_ = nullptr;
    std::vector<MeshRenderer*> meshRenderers_;
    std::vector<SpriteRenderer*> sprites_;
    std::vector<ParticleEmitter*> emitters_;
    std::vector<Text*> texts_;
    std::vector<ScreenImage*> images_;
    std::vector<BlobShadow*> shadows_;
    struct ShadowTop {
        Vec3 min, max;  // the receiver's bounds in the world
    };
    std::vector<ShadowTop> shadowTops_;
    std::vector<SurfaceItem> opaque_, transparent_;
    std::vector<OpaqueDraw> opaqueDraws_;
    std::vector<BillboardItem> billboards_;
    std::vector<uint32_t> billboardOrder_;
    std::vector<Instance> instances_;
    std::vector<Billboard> collectedBillboards_;

    Mat4 viewProj_;
    Vec3 camPos_, camForward_, camRight_, camUp_;
    RenderStats stats_;
    uint64_t framesSincePrune_ = 0;
};

}  // namespace rs

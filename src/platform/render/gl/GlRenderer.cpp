/*
 * Draws one frame of a World with OpenGL ES: it walks the object tree, sorts what it finds into
 * draws and issues them. The constructor starts the shader builds and creates the GL objects;
 * prepareStep or prepare must finish the programs, uniforms and font before drawing, and render
 * calls prepare itself. Within a frame, collect fills component lists, and drawScene turns those
 * into surface items, instance data and billboard batches, then draws opaque surfaces, gradient,
 * shadows, transparent surfaces and billboards in that order. Instance data goes through one float
 * texture on unit 1, and a draw finds its part by a base index. State changes mostly pass through
 * state_, so it must be told to forget whenever other code touches GL.
 */
#include "platform/render/gl/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/fx/ParticleEmitter.h"
#include "platform/geometry/Mesh.h"
#include "platform/render/BlobShadow.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Text.h"
#include "platform/render/gl/DynamicBuffer.h"
#include "platform/render/gl/NormalMatrix.h"
#include "platform/render/gl/ShaderSources.h"
#include "platform/render/gl/VertexAttribute.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"

namespace rs {
namespace {

// A define's place here is the number its ShaderKind casts to: surface_ is filled by this index
// and looked up by that cast. Reordering one without the other draws materials with the wrong
// program.
const char* const kKindDefines[6] = {"KIND_MATTE", "KIND_METAL",       "KIND_GEM",
                                     "KIND_UNLIT", "KIND_TRANSPARENT", "KIND_ADDITIVE"};

// Determinant of the upper left 3x3 part, so translation plays no role. Its sign tells whether a
// transform mirrors: a scale of (-1, 1, 1) gives -1, which turns the winding of triangles round.
float determinant3(const Mat4& m) {
    return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
           m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
           m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
}

// The billboard shader lays this shape flat on the ground: the blob shadows.
constexpr float kShadowShape = 4;

void setColor(GLint loc, const Color& c) { glUniform4f(loc, c.r, c.g, c.b, c.a); }
void setVec3(GLint loc, Vec3 v) { glUniform3f(loc, v.x, v.y, v.z); }

}  // namespace

// Needs a current GL context. Programs are only started here; their results are checked step by
// step in prepareStep.
GlRenderer::GlRenderer() {
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // glGetString can return null, which counts as not having the extension; prepareStep then
    // checks programs without first asking whether they are done.
    parallelCompile_ = extensions && std::strstr(extensions, "GL_KHR_parallel_shader_compile");
    // Every program is asked for before any is waited for, so that the driver
    // compiles them side by side.
    for (int k = 0; k < 6; ++k)
        surface_[k] = ShaderProgram(shaders::withHeader(shaders::kSurfaceVertex),
                                    shaders::withHeader(shaders::kSurfaceFragment, kKindDefines[k]), kKindDefines[k]);
    billboard_ = ShaderProgram(shaders::withHeader(shaders::kBillboardVertex),
                               shaders::withHeader(shaders::kBillboardFragment), "billboard");
    backdrop_ = ShaderProgram(shaders::withHeader(shaders::kBackdropVertex),
                              shaders::withHeader(shaders::kBackdropFragment), "backdrop");
    // An array with no attributes enabled: the backdrop's three vertices read no buffer.
    glGenVertexArrays(1, &backdropVao_);
    glGenTextures(1, &instanceTexture_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, instanceTexture_);
    // Without this the default filter expects mipmaps, and the texture, having one level, would be
    // incomplete. Linear filtering is no option either: ES 3.0 does not filter 32-bit float
    // textures.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Back to unit 0, so that later texture binds do not replace the instance texture on unit 1.
    glActiveTexture(GL_TEXTURE0);

    // Billboard quad: four corners as a strip, then per-instance centre, size,
    // colour and shape; one buffer and array for each blend mode.
    const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    glGenBuffers(1, &quadVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    for (BillboardBatch* batch_ : {&billboardBatches_[0], &billboardBatches_[1], &shadowBatch_}) {
        BillboardBatch& batch = *batch_;
        glGenVertexArrays(1, &batch.vao);
        glGenBuffers(1, &batch.vbo);
        glBindVertexArray(batch.vao);
        // An attribute remembers the buffer bound when its pointer is set. So the shared corners
        // are bound for attribute 0, then the batch's own buffer for attributes 1 to 4.
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
        floatAttribute(0, 2, 0, 0);
        glBindBuffer(GL_ARRAY_BUFFER, batch.vbo);
        constexpr GLsizei stride = sizeof(Billboard);
        const struct {
            GLint size;
            size_t offset;
        } perBillboard[4] = {{3, offsetof(Billboard, center)},
                             {2, offsetof(Billboard, size)},
                             {4, offsetof(Billboard, color)},
                             {1, offsetof(Billboard, shape)}};
        for (GLuint a = 1; a <= 4; ++a) {
            floatAttribute(a, perBillboard[a - 1].size, stride, perBillboard[a - 1].offset);
            // These advance once per instance, while attribute 0 keeps divisor 0 and walks the
            // four corners.
            glVertexAttribDivisor(a, 1);
        }
    }
    glBindVertexArray(0);
}

// Does one small step per call so that a loading screen can keep running. prepared_ counts the
// finished steps: first one check per program, then the uniforms, then the font. Waiting leaves
// the count alone, so the same program is asked about again next time.
GlRenderer::Preparing GlRenderer::prepareStep() {
    if (prepared_ < kPrograms) {
        ShaderProgram& p = *program(prepared_);
        if (parallelCompile_ && !p.compiled()) return Preparing::Waiting;
        p.check();
    } else if (prepared_ == kPrograms) {
        // Comes after the program checks because uniform locations exist only once a program is
        // linked.
        lookUpUniforms();
    } else if (prepared_ == kPrograms + 1) {
        makeFont();
    } else {
        return Preparing::Ready;
    }
    ++prepared_;
    // The call that makes the font already answers Ready, so the caller needs no extra call to
    // learn it.
    return prepared_ > kPrograms + 1 ? Preparing::Ready : Preparing::More;
}

// The blocking way through the same steps, picking up wherever prepareStep got to. Once everything
// is prepared it costs one comparison, so render can call it each frame.
void GlRenderer::prepare() {
    while (prepared_ <= kPrograms + 1) {
        // Without this wait, prepareStep could keep answering Waiting and the loop would spin
        // until the driver was done.
        if (prepared_ < kPrograms) program(prepared_)->check();  // waits
        prepareStep();
    }
}

void GlRenderer::lookUpUniforms() {
    for (int k = 0; k < 6; ++k) {
        ShaderProgram& p = surface_[k];
        // Filled by position: the order of names must match the order of the fields in
        // SurfaceUniforms.
        su_[k] = {p.uniform("uViewProj"), p.uniform("uLightDir"),  p.uniform("uLightColor"),
                  p.uniform("uSky"),      p.uniform("uGround"),    p.uniform("uCamPos"),
                  p.uniform("uTime"),     p.uniform("uInstances"), p.uniform("uInstanceBase")};
        // The instances always sit on texture unit 1 (the overlay's atlas on 0).
        glUseProgram(p.id());
        // glUniform writes to the program in use, hence glUseProgram before it. The value stays
        // with the program, so setting it once is enough.
        glUniform1i(su_[k].instances, 1);
    }
    glUseProgram(0);
    bbViewProj_ = billboard_.uniform("uViewProj");
    bbRight_ = billboard_.uniform("uCamRight");
    bbUp_ = billboard_.uniform("uCamUp");
    bbAdditive_ = billboard_.uniform("uAdditive");
    bdMode_ = backdrop_.uniform("uMode");
    bdTop_ = backdrop_.uniform("uTop");
    bdBottom_ = backdrop_.uniform("uBottom");
    bdStrength_ = backdrop_.uniform("uStrength");
}

// A malformed atlas costs the text, not the program: font_ stays null and the overlay is still
// made, since drawScreen uses overlay_ without a check. The overlay gets a plain pointer, while
// font_ keeps ownership.
void GlRenderer::makeFont() {
    try {
        font_ = std::make_unique<FontAtlas>();
    } catch (const std::exception& e) {
        logWarning(std::string("text is not drawn: ") + e.what());
    }
    overlay_ = std::make_unique<ScreenOverlay>(font_.get());
}

// The GL context must still be current here, or the names are not released.
GlRenderer::~GlRenderer() {
    glDeleteTextures(1, &instanceTexture_);
    for (BillboardBatch* batch : {&billboardBatches_[0], &billboardBatches_[1], &shadowBatch_}) {
        glDeleteVertexArrays(1, &batch->vao);
        glDeleteBuffers(1, &batch->vbo);
    }
    glDeleteBuffers(1, &quadVbo_);
    glDeleteVertexArrays(1, &backdropVao_);
}

// Puts surfaces that can share an instanced draw next to each other. It must compare everything
// runEnd compares, or runs would be split. Depth comes last, so the first item of a run is its
// nearest, which drawScene relies on for the run's depth.
bool GlRenderer::runOrder(const SurfaceItem& a, const SurfaceItem& b) {
    if (a.material->shader != b.material->shader) return a.material->shader < b.material->shader;
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    if (a.submesh != b.submesh) return a.submesh < b.submesh;
    if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
    return a.depth < b.depth;
}

// Returns one past the last item that can be drawn together with items[first], which must exist.
// For meshes A, A, B with all else equal, runEnd from 0 gives 2 and from 2 gives 3. The result is
// at least first + 1, so callers' loops move on.
size_t GlRenderer::runEnd(const std::vector<SurfaceItem>& items, size_t first) {
    // Materials travel with the instances: a run needs one shader, not one material.
    const SurfaceItem& a = items[first];
    size_t end = first + 1;
    while (end < items.size() && items[end].mesh == a.mesh && items[end].submesh == a.submesh &&
           items[end].material->shader == a.material->shader && items[end].mirrored == a.mirrored)
        ++end;
    return end;
}

// Depth first, parents before children. An inactive object hides its whole subtree, whereas a
// disabled component drops out alone and the object's children are still visited.
void GlRenderer::collect(GameObject& obj) {
    if (!obj.activeSelf()) return;
    for (const auto& c : obj.components()) {
        Component* comp = c.get();
        if (!comp->enabled()) continue;
        if (auto* mr = componentAs<MeshRenderer>(comp))
            meshRenderers_.push_back(mr);
        else if (auto* sp = componentAs<SpriteRenderer>(comp))
            sprites_.push_back(sp);
        else if (auto* pe = componentAs<ParticleEmitter>(comp))
            emitters_.push_back(pe);
        else if (auto* tx = componentAs<Text>(comp))
            texts_.push_back(tx);
        else if (auto* im = componentAs<ScreenImage>(comp))
            images_.push_back(im);
        else if (auto* bs = componentAs<BlobShadow>(comp))
            shadows_.push_back(bs);
        else if (auto* cam = componentAs<Camera>(comp)) {
            // The first enabled camera in tree order wins and later ones are ignored; the light is
            // chosen the same way.
            if (!camera_) camera_ = cam;
        } else if (auto* li = componentAs<Light>(comp)) {
            if (!light_) light_ = li;
        }
    }
    for (Transform* child : obj.transform().children()) collect(child->gameObject());
}

void GlRenderer::render(World& world) {
    prepare();
    world_ = &world;
    // Cleared before the early return, so a frame with no screen area reports zero draws.
    stats_ = {};
    const Screen scr = world.screen();
    if (scr.width <= 0 || scr.height <= 0) return;
    // Counts drawn frames, about five seconds' worth at 60 a second. Pruning happens before
    // drawScene takes pointers to cache entries for this frame.
    if (++framesSincePrune_ >= 300) {
        framesSincePrune_ = 0;
        meshes_.prune();
    }
    camera_ = nullptr;
    light_ = nullptr;
    meshRenderers_.clear();
    sprites_.clear();
    emitters_.clear();
    texts_.clear();
    images_.clear();
    shadows_.clear();
    for (Transform* root : world.roots()) collect(root->gameObject());

    // Whatever ran since the last frame (the overlay, the app) may have changed state.
    state_.forget();
    // Camera, light and time may differ from the last frame, so each program gets its shared
    // uniforms again on first use.
    for (bool& set : frameUniformsSet_) set = false;
    glVertexAttrib4f(3, -1, 0, 0, 1);  // meshes' vertices name no slot: their instance is the draw's
    billboardUniformsSet_ = false;
    glViewport(0, 0, scr.width, scr.height);
    const Color bg = camera_ ? camera_->background : Color{0.08f, 0.08f, 0.09f, 1};
    glClearColor(bg.r, bg.g, bg.b, 1);
    // glClear obeys the write masks: with depth writes off, the old depth would stay and hide this
    // frame's surfaces.
    state_.depthMask(true);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float time = static_cast<float>(world.time().realtime());
    if (camera_) drawScene(time);
    // After the scene and before the overlay, so the vignette darkens the world but not the text
    // and images.
    if (camera_ && camera_->vignette > 0) drawBackdrop(1);
    drawScreen(static_cast<float>(scr.width), static_cast<float>(scr.height), time);
    glBindVertexArray(0);
    // Set directly, behind the back of state_; the forget() at the start of the next frame covers
    // that.
    glFrontFace(GL_CW);
    glDepthMask(GL_TRUE);
}

// Requires camera_. All lists and uploads are finished before the first draw, because instance
// indices depend on the final order of the draws.
void GlRenderer::drawScene(float time) {
    const Transform& ct = camera_->transform();
    viewProj_ = camera_->projectionMatrix() * camera_->viewMatrix();
    camPos_ = ct.position();
    camForward_ = ct.forward();
    camRight_ = ct.right();
    camUp_ = ct.up();

    // Surfaces: one item per submesh; opaque ones sorted into instanced runs.
    opaque_.clear();
    transparent_.clear();
    shadowTops_.clear();
    for (MeshRenderer* mr : meshRenderers_) {
        const auto& mesh = mr->mesh();
        const auto& mats = mr->sharedMaterials();
        if (!mesh || mats.empty() || mesh->positions.empty()) continue;
        // The items keep this pointer until they are drawn, so cache entries must stay where they
        // are while later get() calls add meshes.
        MeshCache::Entry* g = &meshes_.get(mesh);
        const Mat4 model = mr->transform().localToWorldMatrix();
        // Distance along the view direction, not straight-line distance. With the camera at z =
        // -10 looking along +z, an object at the origin has depth 10; behind the camera it is
        // negative.
        const float depth = dot(Vec3{model.m[12], model.m[13], model.m[14]} - camPos_, camForward_);
        // Opaque surfaces are ordered by their middle, which a large floor's origin may be far from.
        const float centreDepth =
            dot(model.transformPoint((g->boundsMin + g->boundsMax) * 0.5f) - camPos_, camForward_);
        const bool mirrored = determinant3(model) < 0;
        if (mr->receiveShadows) {
            // World box around the eight transformed corners of the mesh's bounds, starting from
            // corner 0. The bits of c pick the larger side per axis: c = 5 takes max x, min y, max
            // z. For a rotated mesh the box is larger than the mesh.
            ShadowTop top{model.transformPoint(g->boundsMin), model.transformPoint(g->boundsMin)};
            for (int c = 1; c < 8; ++c) {
                const Vec3 p = model.transformPoint({(c & 1) ? g->boundsMax.x : g->boundsMin.x,
                                                     (c & 2) ? g->boundsMax.y : g->boundsMin.y,
                                                     (c & 4) ? g->boundsMax.z : g->boundsMin.z});
                top.min = {std::min(top.min.x, p.x), std::min(top.min.y, p.y), std::min(top.min.z, p.z)};
                top.max = {std::max(top.max.x, p.x), std::max(top.max.y, p.y), std::max(top.max.z, p.z)};
            }
            shadowTops_.push_back(top);
        }
        for (uint32_t s = 0; s < g->submeshes.size(); ++s) {
            if (g->submeshes[s].second == 0) continue;
            // When a mesh has more submeshes than materials, the last material serves the rest:
            // with two materials, submesh 3 uses mats[1]. The list was checked not to be empty, so
            // size() - 1 cannot wrap round.
            const Material* mat = mats[std::min<size_t>(s, mats.size() - 1)].get();
            if (!mat) continue;
            if (mat->isTransparent())
                transparent_.push_back({g, mesh.get(), s, mat, model, depth, mirrored});
            else
                opaque_.push_back({g, mesh.get(), s, mat, model, centreDepth, mirrored});
        }
    }
    state_.vertexArrayUnknown();  // uploads bound the meshes' arrays
    std::sort(opaque_.begin(), opaque_.end(), runOrder);
    // Back to front, as blending needs; but added light sums the same in any
    // order, so each unbroken stretch of additive surfaces is grouped by mesh
    // (into instanced runs: a burst of sparks is one draw, not one each).
    std::stable_sort(transparent_.begin(), transparent_.end(),
                     [](const SurfaceItem& a, const SurfaceItem& b) { return a.depth > b.depth; });
    const auto isAdditive = [](const SurfaceItem& it) { return it.material->shader == ShaderKind::Additive; };
    // For example glass, spark A, spark B, spark A, glass becomes glass, A, A, B, glass: the
    // sparks take two draws instead of three, and the glass panes keep their places.
    auto stretch = std::find_if(transparent_.begin(), transparent_.end(), isAdditive);
    while (stretch != transparent_.end()) {
        const auto stretchEnd = std::find_if_not(stretch, transparent_.end(), isAdditive);
        std::stable_sort(stretch, stretchEnd, runOrder);
        stretch = std::find_if(stretchEnd, transparent_.end(), isAdditive);
    }

    // Opaque draws near to far, each run and each merged batch by its nearest
    // surface, so that what lies behind fails the depth test before it is shaded.
    mergedInUse_ = 0;
    opaqueDraws_.clear();
    for (size_t i = 0, j; i < opaque_.size(); i = j) {
        j = runEnd(opaque_, i);
        const SurfaceItem& a = opaque_[i];
        // A surface with no twin gains nothing from instancing, so small ones are gathered into
        // one batch per shader. Three equal crates make one instanced draw; a lone cup and a lone
        // plate of the same shader share a merged one.
        if (j - i == 1 && a.source->positions.size() <= MergedBatch::kMaxVertices) {
            MergedSlot& m = mergedBatchFor(a.material->shader);
            m.batch->add(*a.mesh, *a.source, a.submesh, a.mirrored);
            // Grows in step with add(), so the n-th piece's instance data ends up n places after
            // the batch's firstInstance.
            m.items.push_back(static_cast<uint32_t>(i));
            m.depth = std::min(m.depth, a.depth);
        } else {
            opaqueDraws_.push_back({a.depth, static_cast<uint32_t>(i), static_cast<uint32_t>(j - i), -1, 0});
        }
    }
    // Added only now because a batch's depth is final once its last surface is in. For these
    // draws, merged holds the batch index and first and count are unused; instanced runs carry -1
    // there.
    for (size_t k = 0; k < mergedInUse_; ++k) opaqueDraws_.push_back({merged_[k].depth, 0, 0, static_cast<int>(k), 0});
    std::sort(opaqueDraws_.begin(), opaqueDraws_.end(),
              [](const OpaqueDraw& x, const OpaqueDraw& y) { return x.depth < y.depth; });

    // Instance data for the whole frame, in the order drawn, uploaded once.
    instances_.clear();
    for (OpaqueDraw& d : opaqueDraws_) {
        // A run of three followed by a merged batch of two get 0 and 3, and the first transparent
        // surface then gets 5.
        d.firstInstance = static_cast<uint32_t>(instances_.size());
        if (d.merged >= 0) {
            for (uint32_t item : merged_[static_cast<size_t>(d.merged)].items)
                pushInstance(opaque_[item].model, *opaque_[item].material);
        } else {
            for (uint32_t k = d.first; k < d.first + d.count; ++k) pushInstance(opaque_[k].model, *opaque_[k].material);
        }
    }
    // Taken before uploadInstances, which pads the list to whole rows. transparent_ must not be
    // reordered after this, as item k is looked up at firstTransparent + k.
    const uint32_t firstTransparent = static_cast<uint32_t>(instances_.size());
    for (const SurfaceItem& it : transparent_) pushInstance(it.model, *it.material);
    uploadInstances();
    collectBillboards();
    collectShadows();

    // Opaque: depth written, back faces culled (clockwise is front, left-handed).
    state_.depthTest(true);
    // Less-or-equal lets the gradient pass: it lies at the far plane, equal to the cleared depth,
    // where plain less would reject it.
    glDepthFunc(GL_LEQUAL);
    state_.depthMask(true);
    state_.cullFace(true);
    glCullFace(GL_BACK);
    state_.blend(GlState::Blend::Off);
    for (const OpaqueDraw& d : opaqueDraws_) {
        if (d.merged >= 0)
            drawMerged(*merged_[static_cast<size_t>(d.merged)].batch, d.firstInstance, time);
        else
            drawSurface(opaque_[d.first], d.firstInstance, d.count, time);
    }
    // The backdrop only where no surface is: behind everything, at the far plane.
    if (camera_->gradient) {
        drawBackdrop(0);
        state_.cullFace(true);
    }

    // Transparent surfaces back to front, then the billboards, depth kept but not written.
    state_.depthMask(false);
    // Shadows go down first, so transparent surfaces and billboards blend over them.
    drawBillboards(shadowBatch_, false);
    for (size_t k = 0, end; k < transparent_.size(); k = end) {
        end = runEnd(transparent_, k);
        const SurfaceItem& it = transparent_[k];
        state_.blend(it.material->shader == ShaderKind::Additive ? GlState::Blend::Additive : GlState::Blend::Alpha);
        drawSurface(it, firstTransparent + static_cast<uint32_t>(k), static_cast<uint32_t>(end - k), time);
    }
    drawBillboards(billboardBatches_[0], false);
    drawBillboards(billboardBatches_[1], true);
    state_.depthMask(true);
    state_.blend(GlState::Blend::Off);
}

// Appends one instance; the float layout must match what the surface shader reads. Material values
// are copied in here, which is why one draw can mix materials.
void GlRenderer::pushInstance(const Mat4& m, const Material& material) {
    Instance in{};
    const Color& c = material.color;
    const Color& e = material.emission;
    in.color[0] = c.r, in.color[1] = c.g, in.color[2] = c.b, in.color[3] = c.a;
    in.emission[0] = e.r, in.emission[1] = e.g, in.emission[2] = e.b, in.emission[3] = e.a;
    std::copy(m.m, m.m + 16, in.model);
    float n[9];
    normalMatrix(m, n);
    // Each three-float column is spread to four floats: n[4], column 1 row 1, lands in normal[5].
    // The spare fourth float of the first column carries the smoothness.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) in.normal[col * 4 + row] = n[col * 3 + row];
    in.normal[3] = material.smoothness;
    instances_.push_back(in);
}

void GlRenderer::uploadInstances() {
    if (instances_.empty()) return;
    // Rounds up: with 64 instances a row, 100 instances would need (100 + 63) / 64 = 2 rows. The
    // resize that follows matters because the upload reads full rows from memory.
    const int rows = static_cast<int>((instances_.size() + kInstancesPerRow - 1) / kInstancesPerRow);
    instances_.resize(static_cast<size_t>(rows) * kInstancesPerRow);  // whole rows
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, instanceTexture_);
    constexpr int width = kInstancesPerRow * kInstanceTexels;
    if (rows > instanceRows_) {
        // At least doubles, so a slowly growing scene seldom reallocates: from 4 rows, needing 5
        // gives 8, and needing 20 gives 20. The old contents are lost, but this frame's rows are
        // written right after.
        instanceRows_ = std::max(rows, instanceRows_ * 2);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, instanceRows_, 0, GL_RGBA, GL_FLOAT, nullptr);
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, rows, GL_RGBA, GL_FLOAT, instances_.data());
    glActiveTexture(GL_TEXTURE0);
}

// Works in two stages: gather billboards per item, then copy them in sorted order into the batch
// of their blend mode. Needs this frame's camPos_ and camForward_.
void GlRenderer::collectBillboards() {
    // Sprites and emitters: every billboard of the frame uploaded once, the
    // alpha-blended ones first, back to front by their item, then the additive ones.
    billboards_.clear();
    collectedBillboards_.clear();
    for (SpriteRenderer* sp : sprites_) {
        const Transform& t = sp->transform();
        const Vec3 p = t.position(), s = t.lossyScale();
        const Color c = sp->color;
        const uint32_t first = static_cast<uint32_t>(collectedBillboards_.size());
        const float shape = static_cast<float>(static_cast<int>(sp->shape));
        collectedBillboards_.push_back(
            {{p.x, p.y, p.z}, {sp->size.x * s.x, sp->size.y * s.y}, {c.r, c.g, c.b, c.a}, shape});
        billboards_.push_back({Mat4::identity(), dot(p - camPos_, camForward_), first, 1, static_cast<int>(sp->shape),
                               sp->additive, false});
    }
    for (ParticleEmitter* pe : emitters_) {
        if (pe->particles().empty()) continue;
        const uint32_t first = static_cast<uint32_t>(collectedBillboards_.size());
        const float shape = static_cast<float>(static_cast<int>(SpriteRenderer::Shape::SoftDisc));
        for (const auto& p : pe->particles()) {
            const Color c = pe->colorAt(p);
            const float sz = pe->sizeAt(p);
            collectedBillboards_.push_back(
                {{p.position.x, p.position.y, p.position.z}, {sz, sz}, {c.r, c.g, c.b, c.a}, shape});
        }
        const bool local = !pe->worldSpace;
        // Particles kept in the emitter's space carry its matrix and are moved to the world while
        // being copied into the batch; the others already have world positions.
        billboards_.push_back({local ? pe->transform().localToWorldMatrix() : Mat4::identity(),
                               dot(pe->transform().position() - camPos_, camForward_), first,
                               static_cast<uint32_t>(collectedBillboards_.size() - first),
                               static_cast<int>(SpriteRenderer::Shape::SoftDisc),
                               pe->blend == ParticleEmitter::Blend::Additive, local});
    }
    billboardOrder_.clear();
    for (uint32_t k = 0; k < billboards_.size(); ++k) billboardOrder_.push_back(k);
    // Sorts whole items, not single particles: an emitter's particles stay in their own order.
    // Being stable, it keeps items of equal depth from swapping between frames.
    std::stable_sort(billboardOrder_.begin(), billboardOrder_.end(),
                     [&](uint32_t x, uint32_t y) { return billboards_[x].depth > billboards_[y].depth; });
    for (int additive = 0; additive < 2; ++additive) {
        BillboardBatch& batch = billboardBatches_[additive];
        batch.data.clear();
        for (uint32_t k : billboardOrder_) {
            const BillboardItem& b = billboards_[k];
            if (b.additive != (additive == 1)) continue;
            for (uint32_t i = b.first; i < b.first + b.count; ++i) {
                Billboard bb = collectedBillboards_[i];
                if (b.local) {
                    const Vec3 c = b.model.transformPoint({bb.center[0], bb.center[1], bb.center[2]});
                    bb.center[0] = c.x;
                    bb.center[1] = c.y;
                    bb.center[2] = c.z;
                }
                batch.data.push_back(bb);
            }
        }
        // An empty batch keeps its old buffer contents, which is fine because drawBillboards skips
        // it by the same test.
        if (!batch.data.empty())
            uploadDynamic(GL_ARRAY_BUFFER, batch.vbo, batch.capacity, batch.data.data(),
                          batch.data.size() * sizeof(Billboard));
    }
}

// The way the light travels, unit length, with a slanting downward default when there is no light.
// Shading and blob shadows both take it from here, so they agree.
Vec3 GlRenderer::lightDirection() const {
    return (light_ ? light_->transform().forward() : Vec3{0.35f, -0.8f, 0.5f}).normalized();
}

// Drops each blob onto the highest shadow-receiving box below its object. Relies on shadowTops_
// having been filled by drawScene this frame.
void GlRenderer::collectShadows() {
    shadowBatch_.data.clear();
    // Cast along the light, kept from grazing so a shadow stays near its prop.
    Vec3 light = lightDirection();
    light.y = std::min(light.y, -0.4f);
    // Sideways shift per unit of height. The default light gives 0.35 / 0.8 = 0.4375 and 0.5 / 0.8
    // = 0.625, so a prop 2 above its surface has its shadow moved by 0.875 in x and 1.25 in z.
    const float alongX = light.x / -light.y, alongZ = light.z / -light.y;
    for (const BlobShadow* s : shadows_) {
        const Vec3 p = s->transform().position();
        // A prop may sink a little into its surface as it settles: still its top.
        const float highest = p.y + 0.05f;
        const ShadowTop* under = nullptr;
        for (const ShadowTop& t : shadowTops_)
            if (p.x >= t.min.x && p.x <= t.max.x && p.z >= t.min.z && p.z <= t.max.z && t.max.y <= highest &&
                (!under || t.max.y > under->max.y))
                under = &t;
        // Nothing to fall on, so no shadow.
        if (!under) continue;
        const float scale = std::abs(s->transform().lossyScale().x);
        const float rest = s->radius * scale;
        // Height beyond the resting height, not below zero. At 2 above the top with a restHeight
        // of 0.5 and scale 1, lift is 1.5; a radius of 0.5 then grows to 0.95 and fade is 0.5.
        const float lift = std::max(p.y - under->max.y - s->restHeight * scale, 0.0f);
        // Lifted, the disc spreads and fades as a real soft shadow does.
        const float radius = rest + lift * 0.3f;
        const float fade = std::clamp(1.0f - lift / 3.0f, 0.0f, 1.0f);
        // Also thinned by how far the disc has spread: in that example 0.5 * 0.5 / 0.95, about
        // 0.26 of the strength. The small floor avoids dividing by zero for a zero radius.
        const float alpha = s->strength * fade * (rest / std::max(radius, 1e-4f));
        if (alpha < 0.01f) continue;
        // Just above the top, so that it never fights the surface for depth.
        const float above = p.y - under->max.y;
        shadowBatch_.data.push_back({{p.x + alongX * above, under->max.y + 0.004f, p.z + alongZ * above},
                                     {radius * 2, radius * 2},
                                     {0.02f, 0.015f, 0.01f, alpha},
                                     kShadowShape});
    }
    if (!shadowBatch_.data.empty())
        uploadDynamic(GL_ARRAY_BUFFER, shadowBatch_.vbo, shadowBatch_.capacity, shadowBatch_.data.data(),
                      shadowBatch_.data.size() * sizeof(Billboard));
}

// The program that u belongs to must be in use. Without a light in the world, the defaults below
// keep surfaces visible.
void GlRenderer::lightUniforms(const SurfaceUniforms& u, float time) {
    Color col{1, 0.97f, 0.92f, 1};
    float intensity = 1;
    Color sky{0.45f, 0.47f, 0.52f, 1}, ground{0.2f, 0.17f, 0.15f, 1};
    if (light_) {
        col = light_->color;
        intensity = light_->intensity;
        sky = light_->skyAmbient;
        ground = light_->groundAmbient;
    }
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, viewProj_.m);
    setVec3(u.lightDir, lightDirection());
    glUniform3f(u.lightColor, col.r * intensity, col.g * intensity, col.b * intensity);
    glUniform3f(u.sky, sky.r, sky.g, sky.b);
    glUniform3f(u.ground, ground.r, ground.g, ground.b);
    setVec3(u.camPos, camPos_);
    glUniform1f(u.time, time);
}

// Uniforms live in the program, so switching back to one already set this frame needs no
// resending. The program must be made current before lightUniforms writes to it.
void GlRenderer::useSurfaceProgram(ShaderKind shader, float time) {
    const int kind = static_cast<int>(shader);
    state_.program(surface_[kind].id());
    if (!frameUniformsSet_[kind]) {
        lightUniforms(su_[kind], time);
        frameUniformsSet_[kind] = true;
    }
}

// Slots below mergedInUse_ belong to this frame, at most one per shader; the rest wait for reuse.
// A new kind is swapped to the border and the border moves up. The returned reference holds until
// the next call, which may grow merged_.
GlRenderer::MergedSlot& GlRenderer::mergedBatchFor(ShaderKind shader) {
    const int kind = static_cast<int>(shader);
    for (size_t k = 0; k < mergedInUse_; ++k)
        if (merged_[k].batch->shaderKind() == kind) return merged_[k];
    // A kind keeps its batch from frame to frame, where its geometry stays uploaded.
    size_t k = mergedInUse_;
    while (k < merged_.size() && merged_[k].batch->shaderKind() != kind) ++k;
    if (k == merged_.size()) merged_.push_back({std::make_unique<MergedBatch>(), {}, 0});
    std::swap(merged_[k], merged_[mergedInUse_]);
    MergedSlot& m = merged_[mergedInUse_++];
    m.batch->clear(kind);
    m.items.clear();
    // Starts at the largest float so that the first surface added sets the depth.
    m.depth = std::numeric_limits<float>::max();
    return m;
}

void GlRenderer::drawMerged(MergedBatch& batch, uint32_t firstInstance, float time) {
    if (batch.empty()) return;
    useSurfaceProgram(static_cast<ShaderKind>(batch.shaderKind()), time);
    state_.frontFace(GL_CW);  // mirrored pieces had their winding turned back
    glUniform1i(su_[batch.shaderKind()].instanceBase, static_cast<GLint>(firstInstance));
    batch.draw();
    // The batch binds its own vertex array, so a remembered one could make state_ skip a bind that
    // is needed.
    state_.vertexArrayUnknown();
    ++stats_.drawCalls;
    stats_.triangles += batch.triangles();
}

// Draws a whole run in one call; it speaks for the run, as mesh, submesh, shader and winding are
// the same throughout. Colours and matrices come from the instance data at firstInstance.
void GlRenderer::drawSurface(const SurfaceItem& it, uint32_t firstInstance, uint32_t count, float time) {
    const int kind = static_cast<int>(it.material->shader);
    const SurfaceUniforms& u = su_[kind];
    useSurfaceProgram(it.material->shader, time);
    // Mirroring reverses the winding, so the front face is switched as well; otherwise culling
    // would remove the outside and show the inside.
    state_.frontFace(it.mirrored ? GL_CCW : GL_CW);
    state_.vertexArray(it.mesh->vao);
    glUniform1i(u.instanceBase, static_cast<GLint>(firstInstance));
    const auto [first, n] = it.mesh->submeshes[it.submesh];
    // GL wants a byte offset into the index buffer, passed as a pointer: a submesh starting at
    // index 300 starts at byte 1200.
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(n), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<size_t>(first) * sizeof(uint32_t)),
                            static_cast<GLsizei>(count));
    ++stats_.drawCalls;
    stats_.triangles += static_cast<uint64_t>(n / 3) * count;
}

void GlRenderer::drawBillboards(const BillboardBatch& batch, bool additive) {
    if (batch.data.empty()) return;
    state_.program(billboard_.id());
    // Camera values are sent once per frame and serve the shadow batch and both blend modes;
    // uAdditive differs between batches and is set for every draw.
    if (!billboardUniformsSet_) {
        glUniformMatrix4fv(bbViewProj_, 1, GL_FALSE, viewProj_.m);
        setVec3(bbRight_, camRight_);
        setVec3(bbUp_, camUp_);
        billboardUniformsSet_ = true;
    }
    glUniform1i(bbAdditive_, additive ? 1 : 0);
    state_.blend(additive ? GlState::Blend::Additive : GlState::Blend::Alpha);
    state_.cullFace(false);
    state_.vertexArray(batch.vao);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(batch.data.size()));
    ++stats_.drawCalls;
    // A strip of four corners is two triangles.
    stats_.triangles += 2ull * batch.data.size();
}

// Mode 0 is the gradient, mode 1 the vignette; both need camera_. It leaves depth writes and
// culling off, so the caller must set what it needs next.
void GlRenderer::drawBackdrop(int mode) {
    // The gradient is tested against the surfaces' depth (it lies at the far
    // plane); the vignette covers everything.
    state_.depthTest(mode == 0);
    state_.depthMask(false);
    state_.cullFace(false);
    state_.blend(mode == 0 ? GlState::Blend::Off : GlState::Blend::OverOpaque);
    state_.program(backdrop_.id());
    glUniform1i(bdMode_, mode);
    setColor(bdTop_, camera_->backgroundTop);
    setColor(bdBottom_, camera_->backgroundBottom);
    glUniform1f(bdStrength_, std::clamp(camera_->vignette, 0.0f, 1.0f));
    state_.vertexArray(backdropVao_);
    // One triangle, with no vertex data behind it.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    ++stats_.triangles;
}

// Runs without a camera too, so text and images can appear over an empty world; camera_ may then
// be null. However much the overlay draws, it is counted as one draw call, or none when it made no
// triangles.
void GlRenderer::drawScreen(float sw, float sh, float time) {
    const size_t triangles = overlay_->draw(images_, texts_, camera_, sw, sh, time);
    state_.forget();  // the overlay sets its own state
    if (triangles == 0) return;
    ++stats_.drawCalls;
    stats_.triangles += triangles;
}

}  // namespace rs

#include "platform/render/gl/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/fx/ParticleEmitter.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Text.h"
#include "platform/render/gl/DynamicBuffer.h"
#include "platform/render/gl/ShaderSources.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"

namespace rs {
namespace {

const char* const kKindDefines[6] = {"KIND_MATTE", "KIND_METAL", "KIND_GEM",
                                     "KIND_UNLIT", "KIND_TRANSPARENT", "KIND_ADDITIVE"};

// Inverse transpose of the upper 3x3, column-major; false when singular.
bool normalMatrix(const Mat4& m, float out[9]) {
    const float a = m.at(0, 0), b = m.at(0, 1), c = m.at(0, 2);
    const float d = m.at(1, 0), e = m.at(1, 1), f = m.at(1, 2);
    const float g = m.at(2, 0), h = m.at(2, 1), i = m.at(2, 2);
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    if (std::fabs(det) < 1e-20f) {
        for (int k = 0; k < 9; ++k) out[k] = (k % 4 == 0) ? 1.0f : 0.0f;
        return false;
    }
    const float s = 1.0f / det;
    // Cofactor matrix / det is the inverse transpose; store it column by column.
    const float cof[3][3] = {{A, B, C},
                             {-(b * i - c * h), a * i - c * g, -(a * h - b * g)},
                             {b * f - c * e, -(a * f - c * d), a * e - b * d}};
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) out[col * 3 + row] = cof[row][col] * s;
    return true;
}

float determinant3(const Mat4& m) {
    return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
           m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
           m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
}

void setColor(GLint loc, const Color& c) { glUniform4f(loc, c.r, c.g, c.b, c.a); }
void setVec3(GLint loc, Vec3 v) { glUniform3f(loc, v.x, v.y, v.z); }

}  // namespace

GlRenderer::GlRenderer() {
    for (int k = 0; k < 6; ++k) {
        surface_[k] = ShaderProgram(shaders::withHeader(shaders::kSurfaceVertex),
                                    shaders::withHeader(shaders::kSurfaceFragment, kKindDefines[k]), kKindDefines[k]);
        const ShaderProgram& p = surface_[k];
        su_[k] = {p.uniform("uViewProj"), p.uniform("uColor"),      p.uniform("uEmission"), p.uniform("uSmooth"),
                  p.uniform("uLightDir"), p.uniform("uLightColor"), p.uniform("uSky"),      p.uniform("uGround"),
                  p.uniform("uCamPos"),   p.uniform("uTime")};
    }
    billboard_ = ShaderProgram(shaders::withHeader(shaders::kBillboardVertex), shaders::withHeader(shaders::kBillboardFragment),
                               "billboard");
    bbViewProj_ = billboard_.uniform("uViewProj");
    bbModel_ = billboard_.uniform("uModel");
    bbRight_ = billboard_.uniform("uCamRight");
    bbUp_ = billboard_.uniform("uCamUp");
    bbShape_ = billboard_.uniform("uShape");
    bbAdditive_ = billboard_.uniform("uAdditive");
    backdrop_ = ShaderProgram(shaders::withHeader(shaders::kBackdropVertex), shaders::withHeader(shaders::kBackdropFragment),
                              "backdrop");
    bdMode_ = backdrop_.uniform("uMode");
    bdTop_ = backdrop_.uniform("uTop");
    bdBottom_ = backdrop_.uniform("uBottom");
    bdStrength_ = backdrop_.uniform("uStrength");
    glGenVertexArrays(1, &backdropVao_);
    try {
        font_ = std::make_unique<FontAtlas>();
    } catch (const std::exception& e) {
        logWarning(std::string("text is not drawn: ") + e.what());
    }
    overlay_ = std::make_unique<ScreenOverlay>(font_.get());

    glGenBuffers(1, &instanceVbo_);
    // Billboard quad: four corners as a strip, then per-instance centre, size, colour.
    const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    glGenVertexArrays(1, &quadVao_);
    glGenBuffers(1, &quadVbo_);
    glGenBuffers(1, &billboardVbo_);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    for (GLuint a = 1; a <= 3; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
}

GlRenderer::~GlRenderer() {
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteVertexArrays(1, &quadVao_);
    glDeleteBuffers(1, &quadVbo_);
    glDeleteBuffers(1, &billboardVbo_);
    glDeleteVertexArrays(1, &backdropVao_);
}

void GlRenderer::collect(GameObject& obj) {
    if (!obj.activeSelf()) return;
    for (const auto& c : obj.components()) {
        Component* comp = c.get();
        if (!comp->enabled()) continue;
        if (auto* mr = dynamic_cast<MeshRenderer*>(comp)) meshRenderers_.push_back(mr);
        else if (auto* sp = dynamic_cast<SpriteRenderer*>(comp)) sprites_.push_back(sp);
        else if (auto* pe = dynamic_cast<ParticleEmitter*>(comp)) emitters_.push_back(pe);
        else if (auto* tx = dynamic_cast<Text*>(comp)) texts_.push_back(tx);
        else if (auto* im = dynamic_cast<ScreenImage*>(comp)) images_.push_back(im);
        else if (auto* cam = dynamic_cast<Camera*>(comp)) { if (!camera_) camera_ = cam; }
        else if (auto* li = dynamic_cast<Light*>(comp)) { if (!light_) light_ = li; }
    }
    for (Transform* child : obj.transform().children()) collect(child->gameObject());
}

void GlRenderer::setupInstanceAttribs(size_t offset) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    constexpr GLsizei stride = sizeof(Instance);
    for (GLuint k = 0; k < 4; ++k)
        glVertexAttribPointer(3 + k, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offset + offsetof(Instance, model) + k * 4 * sizeof(float)));
    for (GLuint k = 0; k < 3; ++k)
        glVertexAttribPointer(7 + k, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offset + offsetof(Instance, normal) + k * 3 * sizeof(float)));
}

void GlRenderer::render(World& world) {
    world_ = &world;
    stats_ = {};
    const Screen scr = world.screen();
    if (scr.width <= 0 || scr.height <= 0) return;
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
    for (Transform* root : world.roots()) collect(root->gameObject());

    glViewport(0, 0, scr.width, scr.height);
    const Color bg = camera_ ? camera_->background : Color{0.08f, 0.08f, 0.09f, 1};
    glClearColor(bg.r, bg.g, bg.b, 1);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float time = static_cast<float>(world.time().realtime());
    currentProgram_ = 0;
    if (camera_ && camera_->gradient) drawBackdrop(0);
    if (camera_) drawScene(time);
    if (camera_ && camera_->vignette > 0) drawBackdrop(1);
    drawScreen(static_cast<float>(scr.width), static_cast<float>(scr.height), time);
    glBindVertexArray(0);
}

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
    for (MeshRenderer* mr : meshRenderers_) {
        const auto& mesh = mr->mesh();
        const auto& mats = mr->sharedMaterials();
        if (!mesh || mats.empty() || mesh->positions.empty()) continue;
        MeshCache::Entry* g = &meshes_.get(mesh);
        const Mat4 model = mr->transform().localToWorldMatrix();
        const float depth = dot(Vec3{model.m[12], model.m[13], model.m[14]} - camPos_, camForward_);
        const bool mirrored = determinant3(model) < 0;
        for (uint32_t s = 0; s < g->submeshes.size(); ++s) {
            if (g->submeshes[s].second == 0) continue;
            const Material* mat = mats[std::min<size_t>(s, mats.size() - 1)].get();
            if (!mat) continue;
            (mat->isTransparent() ? transparent_ : opaque_).push_back({g, s, mat, model, depth, mirrored});
        }
    }
    std::sort(opaque_.begin(), opaque_.end(), [](const SurfaceItem& a, const SurfaceItem& b) {
        if (a.material->shader != b.material->shader) return a.material->shader < b.material->shader;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.submesh != b.submesh) return a.submesh < b.submesh;
        if (a.material != b.material) return a.material < b.material;
        return a.mirrored < b.mirrored;
    });

    // Instance data for the whole frame, uploaded once.
    instances_.clear();
    for (const SurfaceItem& it : opaque_) pushInstance(it.model);
    for (const SurfaceItem& it : transparent_) pushInstance(it.model);
    uploadDynamic(GL_ARRAY_BUFFER, instanceVbo_, instanceCapacity_, instances_.data(),
           instances_.size() * sizeof(Instance));

    // Sprites and emitters: their billboards uploaded once, each item keeping its range.
    billboards_.clear();
    billboardData_.clear();
    for (SpriteRenderer* sp : sprites_) {
        const Transform& t = sp->transform();
        const Vec3 p = t.position(), s = t.lossyScale();
        const Color c = sp->color;
        const uint32_t first = static_cast<uint32_t>(billboardData_.size());
        billboardData_.push_back({{p.x, p.y, p.z}, {sp->size.x * s.x, sp->size.y * s.y}, {c.r, c.g, c.b, c.a}});
        billboards_.push_back({Mat4::identity(), dot(p - camPos_, camForward_), first, 1,
                               static_cast<int>(sp->shape), sp->additive});
    }
    for (ParticleEmitter* pe : emitters_) {
        if (pe->particles().empty()) continue;
        const uint32_t first = static_cast<uint32_t>(billboardData_.size());
        for (const auto& p : pe->particles()) {
            const Color c = pe->colorAt(p);
            const float sz = pe->sizeAt(p);
            billboardData_.push_back({{p.position.x, p.position.y, p.position.z}, {sz, sz}, {c.r, c.g, c.b, c.a}});
        }
        const Mat4 model = pe->worldSpace ? Mat4::identity() : pe->transform().localToWorldMatrix();
        billboards_.push_back({model, dot(pe->transform().position() - camPos_, camForward_), first,
                               static_cast<uint32_t>(billboardData_.size() - first),
                               static_cast<int>(SpriteRenderer::Shape::SoftDisc),
                               pe->blend == ParticleEmitter::Blend::Additive});
    }
    uploadDynamic(GL_ARRAY_BUFFER, billboardVbo_, billboardCapacity_, billboardData_.data(),
           billboardData_.size() * sizeof(Billboard));

    // Opaque: depth written, back faces culled (clockwise is front, left-handed).
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    size_t i = 0;
    while (i < opaque_.size()) {
        size_t j = i + 1;
        const SurfaceItem& a = opaque_[i];
        while (j < opaque_.size() && opaque_[j].mesh == a.mesh && opaque_[j].submesh == a.submesh &&
               opaque_[j].material == a.material && opaque_[j].mirrored == a.mirrored)
            ++j;
        drawSurface(a, static_cast<uint32_t>(i), static_cast<uint32_t>(j - i), time);
        i = j;
    }

    // Transparent surfaces and billboards together, back to front, depth kept but not written.
    order_.clear();
    for (size_t k = 0; k < transparent_.size(); ++k)
        order_.push_back({transparent_[k].depth, static_cast<int32_t>(k)});
    for (size_t k = 0; k < billboards_.size(); ++k)
        order_.push_back({billboards_[k].depth, -1 - static_cast<int32_t>(k)});
    std::stable_sort(order_.begin(), order_.end(),
                     [](const std::pair<float, int32_t>& x, const std::pair<float, int32_t>& y) {
                         return x.first > y.first;
                     });
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    const uint32_t firstTransparent = static_cast<uint32_t>(opaque_.size());
    for (const auto& [depth, idx] : order_) {
        if (idx >= 0) {
            const SurfaceItem& it = transparent_[static_cast<size_t>(idx)];
            glEnable(GL_CULL_FACE);
            if (it.material->shader == ShaderKind::Additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            drawSurface(it, firstTransparent + static_cast<uint32_t>(idx), 1, time);
        } else {
            drawBillboards(billboards_[static_cast<size_t>(-1 - idx)]);
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CW);
}

void GlRenderer::pushInstance(const Mat4& m) {
    Instance in;
    std::copy(m.m, m.m + 16, in.model);
    normalMatrix(m, in.normal);
    instances_.push_back(in);
}

void GlRenderer::lightUniforms(const SurfaceUniforms& u, float time) {
    Vec3 dir{0.35f, -0.8f, 0.5f};
    Color col{1, 0.97f, 0.92f, 1};
    float intensity = 1;
    Color sky{0.45f, 0.47f, 0.52f, 1}, ground{0.2f, 0.17f, 0.15f, 1};
    if (light_) {
        dir = light_->transform().forward();
        col = light_->color;
        intensity = light_->intensity;
        sky = light_->skyAmbient;
        ground = light_->groundAmbient;
    }
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, viewProj_.m);
    setVec3(u.lightDir, dir.normalized());
    glUniform3f(u.lightColor, col.r * intensity, col.g * intensity, col.b * intensity);
    glUniform3f(u.sky, sky.r, sky.g, sky.b);
    glUniform3f(u.ground, ground.r, ground.g, ground.b);
    setVec3(u.camPos, camPos_);
    glUniform1f(u.time, time);
}

void GlRenderer::drawSurface(const SurfaceItem& it, uint32_t firstInstance, uint32_t count, float time) {
    const int kind = static_cast<int>(it.material->shader);
    const SurfaceUniforms& u = su_[kind];
    if (currentProgram_ != surface_[kind].id()) {
        glUseProgram(surface_[kind].id());
        currentProgram_ = surface_[kind].id();
        lightUniforms(u, time);
    }
    const Material& m = *it.material;
    setColor(u.color, m.color);
    setColor(u.emission, m.emission);
    glUniform1f(u.smooth, m.smoothness);
    glFrontFace(it.mirrored ? GL_CCW : GL_CW);
    glBindVertexArray(it.mesh->vao);
    setupInstanceAttribs(static_cast<size_t>(firstInstance) * sizeof(Instance));
    const auto [first, n] = it.mesh->submeshes[it.submesh];
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(n), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<size_t>(first) * sizeof(uint32_t)),
                            static_cast<GLsizei>(count));
    ++stats_.drawCalls;
    stats_.triangles += static_cast<uint64_t>(n / 3) * count;
}

void GlRenderer::drawBillboards(const BillboardItem& b) {
    if (currentProgram_ != billboard_.id()) {
        glUseProgram(billboard_.id());
        currentProgram_ = billboard_.id();
        glUniformMatrix4fv(bbViewProj_, 1, GL_FALSE, viewProj_.m);
        setVec3(bbRight_, camRight_);
        setVec3(bbUp_, camUp_);
    }
    glUniformMatrix4fv(bbModel_, 1, GL_FALSE, b.model.m);
    glUniform1i(bbShape_, b.shape);
    glUniform1i(bbAdditive_, b.additive ? 1 : 0);
    if (b.additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, billboardVbo_);
    const size_t base = static_cast<size_t>(b.first) * sizeof(Billboard);
    constexpr GLsizei stride = sizeof(Billboard);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Billboard, center)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Billboard, size)));
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Billboard, color)));
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(b.count));
    ++stats_.drawCalls;
    stats_.triangles += 2ull * b.count;
}

void GlRenderer::drawBackdrop(int mode) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    if (mode == 0) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    }
    glUseProgram(backdrop_.id());
    currentProgram_ = backdrop_.id();
    glUniform1i(bdMode_, mode);
    setColor(bdTop_, camera_->backgroundTop);
    setColor(bdBottom_, camera_->backgroundBottom);
    glUniform1f(bdStrength_, std::clamp(camera_->vignette, 0.0f, 1.0f));
    glBindVertexArray(backdropVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    ++stats_.triangles;
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    currentProgram_ = 0;
}

void GlRenderer::drawScreen(float sw, float sh, float time) {
    currentProgram_ = 0;
    const size_t triangles = overlay_->draw(images_, texts_, camera_, sw, sh, time);
    if (triangles == 0) return;
    ++stats_.drawCalls;
    stats_.triangles += triangles;
}

}  // namespace rs

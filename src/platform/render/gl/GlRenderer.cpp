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
#include "platform/render/gl/ShaderSources.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"

namespace rs {
namespace {

const char* const kKindDefines[6] = {"KIND_MATTE", "KIND_METAL", "KIND_GEM",
                                     "KIND_UNLIT", "KIND_TRANSPARENT", "KIND_ADDITIVE"};

std::string withHeader(const char* src, const char* define = nullptr) {
    std::string s = "#version 300 es\n";
    if (define) s += std::string("#define ") + define + "\n";
    return s + src;
}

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

// Grows a dynamic buffer to hold bytes, orphaning the old storage.
void upload(GLenum target, GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(target, buffer);
    if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

}  // namespace

GlRenderer::GlRenderer() {
    for (int k = 0; k < 6; ++k) {
        surface_[k] = ShaderProgram(withHeader(shaders::kSurfaceVertex),
                                    withHeader(shaders::kSurfaceFragment, kKindDefines[k]), kKindDefines[k]);
        const ShaderProgram& p = surface_[k];
        su_[k] = {p.uniform("uViewProj"), p.uniform("uColor"),      p.uniform("uEmission"), p.uniform("uSmooth"),
                  p.uniform("uLightDir"), p.uniform("uLightColor"), p.uniform("uSky"),      p.uniform("uGround"),
                  p.uniform("uCamPos"),   p.uniform("uTime")};
    }
    billboard_ = ShaderProgram(withHeader(shaders::kBillboardVertex), withHeader(shaders::kBillboardFragment),
                               "billboard");
    bbViewProj_ = billboard_.uniform("uViewProj");
    bbModel_ = billboard_.uniform("uModel");
    bbRight_ = billboard_.uniform("uCamRight");
    bbUp_ = billboard_.uniform("uCamUp");
    bbShape_ = billboard_.uniform("uShape");
    bbAdditive_ = billboard_.uniform("uAdditive");
    backdrop_ = ShaderProgram(withHeader(shaders::kBackdropVertex), withHeader(shaders::kBackdropFragment),
                              "backdrop");
    bdMode_ = backdrop_.uniform("uMode");
    bdTop_ = backdrop_.uniform("uTop");
    bdBottom_ = backdrop_.uniform("uBottom");
    bdStrength_ = backdrop_.uniform("uStrength");
    glGenVertexArrays(1, &backdropVao_);
    screen_ = ShaderProgram(withHeader(shaders::kScreenVertex), withHeader(shaders::kScreenFragment), "screen");
    scScreen_ = screen_.uniform("uScreen");
    scAtlas_ = screen_.uniform("uAtlas");
    try {
        font_ = std::make_unique<FontAtlas>();
    } catch (const std::exception& e) {
        logWarning(std::string("text is not drawn: ") + e.what());
    }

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
    // Screen-space vertices.
    glGenVertexArrays(1, &screenVao_);
    glGenBuffers(1, &screenVbo_);
    glBindVertexArray(screenVao_);
    glBindBuffer(GL_ARRAY_BUFFER, screenVbo_);
    const GLsizei stride = sizeof(ScreenVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ScreenVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ScreenVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ScreenVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ScreenVertex, outline)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ScreenVertex, mode)));
    glBindVertexArray(0);
}

GlRenderer::~GlRenderer() {
    for (auto& [key, g] : meshes_) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
    }
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteVertexArrays(1, &quadVao_);
    glDeleteBuffers(1, &quadVbo_);
    glDeleteBuffers(1, &billboardVbo_);
    glDeleteVertexArrays(1, &screenVao_);
    glDeleteBuffers(1, &screenVbo_);
    glDeleteVertexArrays(1, &backdropVao_);
}

GlRenderer::GpuMesh* GlRenderer::gpuMesh(const std::shared_ptr<Mesh>& mesh) {
    GpuMesh& g = meshes_[mesh.get()];
    // Same address but another mesh (the old one died): upload afresh.
    const bool sameMesh = !g.source.owner_before(mesh) && !mesh.owner_before(g.source) && !g.source.expired();
    if (g.vao && sameMesh && g.version == mesh->version()) return &g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        constexpr GLsizei stride = 8 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        for (GLuint a = 3; a <= 9; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    }
    g.source = mesh;
    g.version = mesh->version();
    const Mesh& m = *mesh;
    const size_t n = m.positions.size();
    std::vector<float> verts;
    verts.reserve(n * 8);
    for (size_t i = 0; i < n; ++i) {
        const Vec3 p = m.positions[i];
        const Vec3 nn = i < m.normals.size() ? m.normals[i] : Vec3::up();
        const Vec2 uv = i < m.uvs.size() ? m.uvs[i] : Vec2{};
        const float v[8] = {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y};
        verts.insert(verts.end(), v, v + 8);
    }
    std::vector<uint32_t> indices;
    g.submeshes.clear();
    for (const auto& s : m.submeshes) {
        const uint32_t first = static_cast<uint32_t>(indices.size());
        for (uint32_t idx : s) indices.push_back(idx < n ? idx : 0);
        g.submeshes.emplace_back(first, static_cast<uint32_t>(s.size() / 3 * 3));
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(float)), verts.data(),
                 GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    return &g;
}

void GlRenderer::pruneMeshes() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.source.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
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
        pruneMeshes();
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
        GpuMesh* g = gpuMesh(mesh);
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
    upload(GL_ARRAY_BUFFER, instanceVbo_, instanceCapacity_, instances_.data(),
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
    upload(GL_ARRAY_BUFFER, billboardVbo_, billboardCapacity_, billboardData_.data(),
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

void GlRenderer::pushQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                          const Color& c, const Color& o, float mode) {
    const ScreenVertex a{x0, y0, u0, v0, {c.r, c.g, c.b, c.a}, {o.r, o.g, o.b, o.a}, mode};
    ScreenVertex b = a, d = a, e = a;
    b.x = x1; b.u = u1;
    d.x = x1; d.y = y1; d.u = u1; d.v = v1;
    e.y = y1; e.v = v1;
    // Clockwise or not does not matter here: culling is off for the overlay.
    screenVerts_.push_back(a);
    screenVerts_.push_back(b);
    screenVerts_.push_back(d);
    screenVerts_.push_back(a);
    screenVerts_.push_back(d);
    screenVerts_.push_back(e);
}

float GlRenderer::measure(std::string_view s, size_t begin, size_t end, float k) const {
    float w = 0;
    uint32_t prev = 0;
    for (size_t i = begin; i < end;) {
        const uint32_t cp = FontAtlas::nextCodePoint(s, i);
        w += (font_->glyph(cp).advance + (prev ? font_->kerning(prev, cp) : 0)) * k;
        prev = cp;
    }
    return w;
}

void GlRenderer::addText(const Text& t, float sw, float sh) {
    if (!font_ || t.text.empty()) return;
    const std::string_view s = t.text;
    const float k = t.heightFraction * sh / font_->bakedHeight();
    const float maxW = t.maxWidthFraction * sw;
    // Lines: explicit breaks, and word wrap where a line grows past maxW.
    lines_.clear();
    size_t lineBegin = 0, lastSpace = std::string_view::npos;
    float width = 0;
    uint32_t prev = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t at = i;
        const uint32_t cp = FontAtlas::nextCodePoint(s, i);
        if (cp == '\n') {
            lines_.push_back({lineBegin, at, width});
            lineBegin = i;
            width = 0;
            lastSpace = std::string_view::npos;
            prev = 0;
            continue;
        }
        const float adv = (font_->glyph(cp).advance + (prev ? font_->kerning(prev, cp) : 0)) * k;
        if (cp == ' ') lastSpace = at;
        if (cp != ' ' && width + adv > maxW && lastSpace != std::string_view::npos) {
            lines_.push_back({lineBegin, lastSpace, measure(s, lineBegin, lastSpace, k)});
            lineBegin = lastSpace + 1;
            lastSpace = std::string_view::npos;
            width = measure(s, lineBegin, i, k);
            prev = cp;
            continue;
        }
        width += adv;
        prev = cp;
    }
    lines_.push_back({lineBegin, s.size(), width});

    const float lineH = font_->lineHeight() * k;
    const float blockH = lineH * static_cast<float>(lines_.size());
    const float cx = t.anchor.x * sw;
    const float top = t.anchor.y * sh + blockH * 0.5f;
    for (size_t li = 0; li < lines_.size(); ++li) {
        const Line& line = lines_[li];
        float pen = cx - line.width * 0.5f;
        const float baseline = top - font_->ascent() * k - lineH * static_cast<float>(li);
        prev = 0;
        for (size_t i = line.begin; i < line.end;) {
            const uint32_t cp = FontAtlas::nextCodePoint(s, i);
            const FontAtlas::Glyph& g = font_->glyph(cp);
            if (prev) pen += font_->kerning(prev, cp) * k;
            if (g.u1 > g.u0)
                pushQuad(pen + g.x0 * k, baseline + g.y0 * k, pen + g.x1 * k, baseline + g.y1 * k, g.u0, g.v1, g.u1,
                         g.v0, t.color, t.outline, 0);
            pen += g.advance * k;
            prev = cp;
        }
    }
}

void GlRenderer::addImage(const ScreenImage& img, float sw, float sh, float time) {
    float size = img.heightFraction * sh;
    float ax = img.anchor.x * sw, ay = img.anchor.y * sh;
    if (img.followWorldPoint) {
        if (!camera_) return;
        const Vec3 p = camera_->worldToScreenPoint(img.worldPoint);
        if (p.z <= 0) return;  // behind the camera
        ax = p.x + img.anchor.x;
        ay = p.y + img.anchor.y;
    }
    float mode = 1;
    float tipX = 0.46f, tipY = 0.94f;  // where the finger's tip is in its square
    if (img.shape == ScreenImage::Shape::Circle) { mode = 2; tipX = tipY = 0.5f; }
    if (img.shape == ScreenImage::Shape::Arrow) { mode = 3; tipX = tipY = 0.5f; }
    if (img.shape == ScreenImage::Shape::Speaker) { mode = img.struck ? 6 : 4; tipX = tipY = 0.5f; }
    if (img.shape == ScreenImage::Shape::Vibration) { mode = img.struck ? 7 : 5; tipX = tipY = 0.5f; }
    if (img.animate) {
        // A tap: the finger lifts and presses about once a second; the others pulse.
        const float phase = std::fmod(time * 1.2f, 1.0f);
        if (mode == 1) ay -= size * 0.08f * (1.0f - std::fabs(std::sin(phase * kPi)));
        else size *= 1.0f + 0.08f * std::sin(time * 5.0f);
    }
    const float x0 = ax - tipX * size, y0 = ay - tipY * size;
    pushQuad(x0, y0, x0 + size, y0 + size, 0, 0, 1, 1, img.color, img.outline, mode);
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
    screenVerts_.clear();
    for (ScreenImage* im : images_) addImage(*im, sw, sh, time);
    for (Text* t : texts_) addText(*t, sw, sh);
    currentProgram_ = 0;
    if (screenVerts_.empty()) return;
    upload(GL_ARRAY_BUFFER, screenVbo_, screenCapacity_, screenVerts_.data(),
           screenVerts_.size() * sizeof(ScreenVertex));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(screen_.id());
    glUniform2f(scScreen_, sw, sh);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, font_ ? font_->texture() : 0);
    glUniform1i(scAtlas_, 0);
    glBindVertexArray(screenVao_);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(screenVerts_.size()));
    ++stats_.drawCalls;
    stats_.triangles += screenVerts_.size() / 3;
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace rs

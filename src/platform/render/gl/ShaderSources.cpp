/*
 * Holds the GLSL text of four programs as vertex and fragment pairs, and the function that
 * completes a source for compiling. The sources carry no version line, so each has to go through
 * withHeader first. Within a pair the stages are joined by name: an output of the vertex source
 * and the matching input of the fragment source must agree in name, type and flat qualifier, so
 * edit them together. Attributes have fixed locations that the vertex set-up must follow. Shape
 * and mode numbers arrive as floats, are rounded in the vertex stage and passed on flat, and
 * select a branch in the fragment stage.
 */
#include "platform/render/gl/ShaderSources.h"

namespace rs::shaders {

// Builds the text in three parts: version line, optional macro, then the source unchanged. The
// define argument is the macro's name alone, as the directive is added here. For example,
// kSurfaceFragment with "KIND_GEM" starts with "#version 300 es", then "#define KIND_GEM", and
// then the shader, whose preprocessor tests keep just the gem branch. One surface source thus
// yields a separate program for each kind, with no branch on the kind left at run time. The source
// pointer must not be null.
std::string withHeader(const char* src, const char* define) {
    // GLSL ES 3.00 accepts the version directive only at the very start of the text. The raw
    // strings here open with a line break right after their opening bracket, so a directive
    // written inside one would land on the second line and the shader would be compiled as the
    // older GLSL ES 1.00, which has no layout locations, in/out variables or texelFetch.
    std::string s = "#version 300 es\n";
    // The macro has to come after the version line and before the source that tests it. With a
    // null define nothing is added, and the surface fragment shader then falls through to its last
    // branch, the additive one. A misspelt kind ends there too, without a compile error, so the
    // names passed in must match the KIND_ tests exactly.
    if (define) s += std::string("#define ") + define + "\n";
    // The concatenation copies the source, so the returned string does not depend on either
    // argument afterwards.
    return s + src;
}

// Each instance is 9 texels of uInstances, 112 to a row: its model matrix's
// four columns, its normal matrix's three (the first's w its smoothness), its
// colour and its emission. A draw's instances are consecutive from
// uInstanceBase; merged geometry names each vertex's piece in aSlot, counted
// from there (otherwise -1, the attribute's constant value).
const char* const kSurfaceVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in float aSlot;
uniform mat4 uViewProj;
uniform highp sampler2D uInstances;
uniform int uInstanceBase;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
flat out vec4 vColor;
flat out vec4 vEmission;
flat out float vSmooth;
void main() {
    int i = uInstanceBase + (aSlot >= 0.0 ? int(aSlot + 0.5) : gl_InstanceID);
    ivec2 at = ivec2((i % 112) * 9, i / 112);
    mat4 model = mat4(texelFetch(uInstances, at, 0), texelFetch(uInstances, at + ivec2(1, 0), 0),
                      texelFetch(uInstances, at + ivec2(2, 0), 0), texelFetch(uInstances, at + ivec2(3, 0), 0));
    vec4 n0 = texelFetch(uInstances, at + ivec2(4, 0), 0);
    mat3 normal = mat3(n0.xyz, texelFetch(uInstances, at + ivec2(5, 0), 0).xyz,
                       texelFetch(uInstances, at + ivec2(6, 0), 0).xyz);
    vSmooth = n0.w;
    vColor = texelFetch(uInstances, at + ivec2(7, 0), 0);
    vEmission = texelFetch(uInstances, at + ivec2(8, 0), 0);
    vec4 w = model * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = normal * aNormal;
    vUv = aUv;
    gl_Position = uViewProj * w;
}
)";

// The KIND_ macro picks how c is computed; matte, metal, gem and unlit force alpha to 1, while
// transparent and additive keep the instance's. uLightDir is not normalised here, so it must
// arrive with unit length. The normal flips only below -0.2, so interpolated normals that lean
// slightly away at a silhouette keep their side. Matte light wraps past the edge of the lit half:
// at dot(N, L) = 0 it is 0.35 / 1.35, about 0.26, and it reaches 0 at -0.35. In a gem, rounding
// the facet normal gives the pixels of one flat facet the same hash, hence one brightness and one
// sparkle phase.
const char* const kSurfaceFragment = R"(
precision highp float;
flat in vec4 vColor;
flat in vec4 vEmission;
flat in float vSmooth;
uniform vec3 uLightDir;   // the way the light travels
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uCamPos;
uniform float uTime;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
out vec4 fragColor;

vec3 ambient(vec3 n) { return mix(uGround, uSky, n.y * 0.5 + 0.5); }

// A soft studio around the scene for the metals to mirror.
vec3 studio(vec3 r) {
    vec3 base = mix(uGround * 1.2 + vec3(0.08), uSky * 1.35, smoothstep(-0.6, 0.6, r.y));
    float band = exp(-abs(r.y - 0.15) * 7.0);
    float key = pow(max(dot(r, -uLightDir), 0.0), 24.0);
    return base + vec3(0.55) * band + uLightColor * key * 2.0;
}

float hash(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }

void main() {
    vec3 V = normalize(uCamPos - vWorld);
    vec3 N = normalize(vNormal);
    if (dot(N, V) < -0.2) N = -N;  // seen from inside (open shapes)
    vec3 L = -uLightDir;
    vec3 H = normalize(L + V);
    float ndl = max(dot(N, L), 0.0);
    vec3 c;
    float a = vColor.a;
#if defined(KIND_MATTE)
    float wrap = max((dot(N, L) + 0.35) / 1.35, 0.0);
    float specular = pow(max(dot(N, H), 0.0), mix(8.0, 80.0, vSmooth)) * vSmooth * 0.6;
    c = vColor.rgb * (ambient(N) + uLightColor * wrap * 0.9) + uLightColor * specular + vEmission.rgb;
    a = 1.0;
#elif defined(KIND_METAL)
    vec3 R = reflect(-V, N);
    float nv = max(dot(N, V), 0.0);
    vec3 F = mix(vColor.rgb, vec3(1.0), pow(1.0 - nv, 5.0) * 0.7);
    float shin = mix(12.0, 300.0, vSmooth);
    float specular = pow(max(dot(N, H), 0.0), shin) * (shin + 8.0) / 40.0;
    c = vColor.rgb * mix(0.5, 0.15, vSmooth) * (ambient(N) + uLightColor * ndl)
      + F * studio(R) * mix(0.35, 0.85, vSmooth)
      + F * uLightColor * specular + vEmission.rgb;
    a = 1.0;
#elif defined(KIND_GEM)
    // Facet normal from the screen derivatives: crisp cuts on any mesh.
    vec3 Nf = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    if (dot(Nf, V) < 0.0) Nf = -Nf;
    vec3 n = normalize(mix(N, Nf, 0.85));
    float nv = max(dot(n, V), 0.0);
    float facet = hash(floor(Nf * 5.0 + 0.5));
    float fres = pow(1.0 - nv, 3.0);
    vec3 R = reflect(-V, n);
    float specular = pow(max(dot(n, H), 0.0), 120.0) * 4.0;
    float sparkle = pow(max(sin(uTime * 2.5 + facet * 37.0), 0.0), 40.0) * 1.6 * step(0.55, facet);
    // Glints: a flat facet flashes white as its mirror angle sweeps through the
    // key light or a fill above the viewer while the gem turns.
    vec3 fill = normalize(V + vec3(-0.35, 0.8, 0.0));
    float glints = pow(max(dot(Nf, H), 0.0), 900.0) * 8.0 + pow(max(dot(Nf, normalize(fill + V)), 0.0), 600.0) * 4.0;
    vec3 body = vColor.rgb * (0.35 + 0.75 * facet + 0.45 * ndl + 0.25 * pow(nv, 4.0));
    vec3 glint = mix(vec3(1.0), vColor.rgb, 0.25);
    c = body * (0.7 + 0.5 * ambient(n)) + glint * (fres * 0.7 + specular + sparkle) + vec3(glints)
      + glint * studio(R) * 0.15 + vEmission.rgb;
    a = 1.0;
#elif defined(KIND_UNLIT)
    c = vColor.rgb + vEmission.rgb;
    a = 1.0;
#elif defined(KIND_TRANSPARENT)
    float wrap = max((dot(N, L) + 0.6) / 1.6, 0.0);
    c = vColor.rgb * (0.55 + 0.25 * ambient(N) + 0.35 * uLightColor * wrap) + vEmission.rgb;
#else  // additive
    c = vColor.rgb + vEmission.rgb;
#endif
    fragColor = vec4(min(c, vec3(1.0)), a);
}
)";

// One quad corner per vertex; centre, size and colour per instance.
const char* const kBillboardVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec3 aCenter;
layout(location = 2) in vec2 aSize;
layout(location = 3) in vec4 aColor;
layout(location = 4) in float aShape;
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
out vec2 vUv;
out vec4 vColor;
flat out int vShape;
flat out vec2 vEdge;  // a round shape fades out from vEdge.x to vEdge.y of its radius
void main() {
    vShape = int(aShape + 0.5);
    // Disc, soft disc (all the way from the centre), square (never fades
    // inside its corners, at most 1.42 out), star (its own), shadow (dark core).
    const vec2 edges[5] = vec2[5](vec2(0.9, 1.0), vec2(0.0, 1.0), vec2(2.0, 3.0), vec2(2.0, 3.0), vec2(0.35, 1.0));
    vEdge = edges[clamp(vShape, 0, 4)];
    bool flat_ = vShape == 4;  // a shadow lies on the ground
    vec3 right = flat_ ? vec3(1.0, 0.0, 0.0) : uCamRight;
    vec3 up = flat_ ? vec3(0.0, 0.0, 1.0) : uCamUp;
    vec3 p = aCenter + (right * aCorner.x * aSize.x + up * aCorner.y * aSize.y);
    vUv = aCorner * 2.0;
    vColor = aColor;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Turns the distance r from the centre into a coverage m that scales the alpha. For a disc, with
// edges 0.9 and 1.0, r = 0.95 gives 0.5; a square's fade starts at 2.0, beyond its corners, so it
// stays at 1. The star replaces m: along an axis rays is 1 and the arm reaches r = 1, on a
// diagonal rays is 0 and it ends at 0.25, and the second term adds a round core that is gone by r
// = 0.45. Nearly invisible pixels are discarded, so they write no depth either. The colour is not
// multiplied by alpha, which is left to blending.
const char* const kBillboardFragment = R"(
precision mediump float;
uniform int uAdditive;
in vec2 vUv;
in vec4 vColor;
flat in int vShape;     // 0 disc, 1 soft disc, 2 square, 3 star, 4 shadow
flat in vec2 vEdge;
out vec4 fragColor;
void main() {
    // A software GPU runs every branch for every pixel of every billboard:
    // the round shapes share one fade, and the star stays free of
    // trigonometry and pow.
    float r = length(vUv);
    float m = 1.0 - smoothstep(vEdge.x, vEdge.y, r);
    if (vShape == 3) {
        // Four rays: |cos 2a|^8 for the angle a of vUv, as (x^2 - y^2) / r^2 squared three times.
        vec2 q = vUv * vUv;
        float c = (q.x - q.y) / max(q.x + q.y, 1e-8);
        float rays = c * c;
        rays *= rays;
        rays *= rays;
        m = clamp(1.0 - r / (0.25 + 0.75 * rays), 0.0, 1.0) + clamp(1.0 - r * 2.2, 0.0, 1.0);
        m = clamp(m, 0.0, 1.0);
    }
    float alpha = vColor.a * m;
    if (alpha < 0.003) discard;
    fragColor = vec4(vColor.rgb, alpha);
}
)";

// One triangle over the whole screen, made from the vertex index (no buffers).
const char* const kBackdropVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1)) - 1.0;
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Mode 0: the background gradient (opaque, dithered against banding on dark
// ramps). Mode 1: the vignette, black with an alpha that grows to the corners.
const char* const kBackdropFragment = R"(
precision highp float;
uniform int uMode;
uniform vec4 uTop;
uniform vec4 uBottom;
uniform float uStrength;
in vec2 vUv;
out vec4 fragColor;
void main() {
    if (uMode == 0) {
        float n = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453) - 0.5;
        vec3 c = mix(uBottom.rgb, uTop.rgb, smoothstep(0.0, 1.0, vUv.y)) + n / 255.0;
        fragColor = vec4(c, 1.0);
    } else {
        vec2 d = vUv - 0.5;  // follows the screen's shape
        float a = smoothstep(0.35, 0.95, length(d)) * uStrength;
        fragColor = vec4(0.0, 0.0, 0.0, a);
    }
}
)";

// Screen-space quads in pixels: text from the distance-field atlas, or a shape.
const char* const kScreenVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aOutline;
layout(location = 4) in float aMode;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vOutline;
flat out int vMode;
void main() {
    vUv = aUv;
    vColor = aColor;
    vOutline = aOutline;
    vMode = int(aMode + 0.5);
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// In shape, min joins parts and max intersects them. Modes 8 to 11 must be tested before mode >=
// 4, which would otherwise draw them as switches; mode 3 is what remains, the arrow. Among the
// switches 4 and 6 are speakers, 5 and 7 phones, and 6 and 7 are struck through. The ring of mode
// 2 covers radii 0.31 to 0.45, as 0.38 plus or minus 0.07. Atlas values grow towards the inside of
// a glyph while shape distances fall, so the two smoothsteps run opposite ways. The lower limit on
// w keeps their edges apart where d is constant, as in a panel.
const char* const kScreenFragment = R"(
precision highp float;
uniform sampler2D uAtlas;
in vec2 vUv;
in vec4 vColor;
in vec4 vOutline;
flat in int vMode;
out vec4 fragColor;

float capsule(vec2 p, vec2 a, vec2 b, float r) {
    vec2 pa = p - a, ba = b - a;
    float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
    return length(pa - ba * h) - r;
}
float roundBox(vec2 p, vec2 c, vec2 half_, float r) {
    vec2 q = abs(p - c) - half_ + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

// Distance to the shape in the quad's 0..1 square (negative inside).
float shape(vec2 p, int mode) {
    if (mode == 1) {  // a hand pointing up with the index finger
        float d = capsule(p, vec2(0.46, 0.50), vec2(0.46, 0.86), 0.085);
        d = min(d, roundBox(p, vec2(0.55, 0.30), vec2(0.21, 0.20), 0.09));
        d = min(d, capsule(p, vec2(0.62, 0.42), vec2(0.62, 0.56), 0.075));
        d = min(d, capsule(p, vec2(0.75, 0.38), vec2(0.75, 0.50), 0.07));
        d = min(d, capsule(p, vec2(0.36, 0.30), vec2(0.22, 0.45), 0.065));
        return d;
    }
    if (mode == 2) return abs(length(p - 0.5) - 0.38) - 0.07;  // ring
    if (mode == 8) return length(vec2(max(0.5 - p.x, 0.0), p.y - 0.5)) - 0.45;  // a bar's end or middle
    if (mode == 9) {  // a ring with its gem on top
        float band = abs(length(p - vec2(0.5, 0.4)) - 0.22) - 0.055;
        vec2 q = abs(p - vec2(0.5, 0.72));
        float gem = (q.x * 0.12 + q.y * 0.16 - 0.12 * 0.16) / 0.2;
        return min(band, gem);
    }
    if (mode == 10)  // a cross
        return min(capsule(p, vec2(0.28), vec2(0.72), 0.07), capsule(p, vec2(0.28, 0.72), vec2(0.72, 0.28), 0.07));
    if (mode == 11) return -1.0;  // a plain panel
    if (mode >= 4) {  // the switches: a speaker or a buzzing phone, struck through when off
        float d;
        if (mode == 4 || mode == 6) {
            d = roundBox(p, vec2(0.25, 0.5), vec2(0.07, 0.11), 0.02);
            d = min(d, max(max(0.27 - p.x, p.x - 0.5), abs(p.y - 0.5) - 0.1 - (p.x - 0.27) * 0.9));
            vec2 q = p - vec2(0.42, 0.5);
            float arcs = min(abs(length(q) - 0.17), abs(length(q) - 0.3)) - 0.035;
            d = min(d, max(arcs, abs(q.y) - q.x * 1.1));
        } else {
            d = abs(roundBox(p, vec2(0.5, 0.5), vec2(0.14, 0.25), 0.05)) - 0.035;
            for (float side = -1.0; side <= 1.0; side += 2.0) {
                float x = 0.5 + side * 0.27, x2 = 0.5 + side * 0.33;
                d = min(d, capsule(p, vec2(x, 0.32), vec2(x2, 0.44), 0.028));
                d = min(d, capsule(p, vec2(x2, 0.44), vec2(x, 0.56), 0.028));
                d = min(d, capsule(p, vec2(x, 0.56), vec2(x2, 0.68), 0.028));
            }
        }
        if (mode >= 6) d = min(d, capsule(p, vec2(0.16, 0.16), vec2(0.84, 0.84), 0.045));
        return d;
    }
    float d = capsule(p, vec2(0.5, 0.12), vec2(0.5, 0.6), 0.08);  // arrow up
    vec2 q = p - vec2(0.5, 0.62);
    float head = max(abs(q.x) * 0.9 + q.y * 0.6 - 0.2, -q.y - 0.02);
    return min(d, head);
}

void main() {
    if (vMode == 0) {
        float d = texture(uAtlas, vUv).r;
        float w = max(fwidth(d) * 0.75, 0.01);
        float fill = smoothstep(0.5 - w, 0.5 + w, d);
        float edge = smoothstep(0.28 - w, 0.28 + w, d);
        vec4 c = mix(vec4(vOutline.rgb, vOutline.a * edge), vec4(vColor.rgb, vColor.a), fill);
        if (c.a < 0.003) discard;
        fragColor = c;
    } else {
        float d = shape(vUv, vMode);
        float w = max(fwidth(d), 0.002);
        float fill = 1.0 - smoothstep(-w, w, d);
        float edge = 1.0 - smoothstep(0.035 - w, 0.035 + w, d);
        vec4 c = mix(vec4(vOutline.rgb, vOutline.a * edge), vColor, fill);
        if (c.a < 0.003) discard;
        fragColor = c;
    }
}
)";

}  // namespace rs::shaders

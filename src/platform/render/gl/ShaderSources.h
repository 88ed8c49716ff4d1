#pragma once

namespace rs::shaders {

// GLSL ES 3.00 sources (WebGL2 too). The surface fragment shader is
// specialised per material kind with a #define line after the version.
extern const char* const kSurfaceVertex;
extern const char* const kSurfaceFragment;
extern const char* const kBillboardVertex;
extern const char* const kBillboardFragment;
extern const char* const kBackdropVertex;
extern const char* const kBackdropFragment;
extern const char* const kScreenVertex;
extern const char* const kScreenFragment;

}  // namespace rs::shaders

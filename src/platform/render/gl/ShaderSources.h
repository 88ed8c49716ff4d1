#pragma once
#include <string>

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

// The source with the version line (and a #define after it when given).
std::string withHeader(const char* source, const char* define = nullptr);

}  // namespace rs::shaders
